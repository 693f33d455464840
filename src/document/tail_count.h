#pragma once
// The counting pass's second thread: the line ends of a long stretch's second half, counted
// beside the first half's from what the system already holds of the document in memory. Where it
// cannot read a piece at once (the document is not in memory, or a read fails), it stops there and
// leaves the rest to the pass itself, which then reads as it would alone.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "document/document_file.h"
#include "document/last_line_ends.h"

namespace ziruda {

class TailCount {
 public:
  struct Counted {
    // The count from the tail's first byte up to `stop`, where it stopped: the tail's end, or a
    // byte it could not read at once. Up to the tail's first line feed the join flag coming in
    // decides; after it the flag is clear whatever the bytes before the tail are.
    int32_t stop = 0;
    int32_t first_line_feed = -1;  // before stop (-1: none)
    bool marked = false;           // a VT or FF before it (or, with none, before stop)
    int32_t lines = 0;             // the line ends after it, up to stop
    LastLineEnds ends;             // the last two of them
    bool join = false;             // the join flag at stop, after a first line feed
    int64_t reads = 0;             // the reads it made, and their bytes
    int64_t bytes = 0;

    // Takes the count on after the bytes before the tail, whose join flag at their end is `join`
    // and whose last line ends are `ends` (when given); gives the count's line ends.
    int32_t add_to(bool& join_before, LastLineEnds* ends_before) const;
  };

  // Starts counting bytes [from, to) of the document on a thread of its own, in pieces of `piece`
  // bytes read by `read` into `buffer`. The thread takes no signal: they stay the main thread's.
  // Where no thread can be started, nothing is counted (stop is `from`).
  TailCount(CachedRead read, int32_t from, int32_t to, uint8_t* buffer, int32_t piece);
  // Stops the count at its next piece and waits for the thread.
  ~TailCount();
  TailCount(const TailCount&) = delete;
  TailCount& operator=(const TailCount&) = delete;

  // Waits at most `wait` for the count to end; true when it has ended.
  bool wait_for(std::chrono::milliseconds wait);
  // The count, once wait_for gave true.
  const Counted& counted() const { return counted_; }

  // Whether a second thread can count beside the first: the processor has two cores or more.
  static bool worthwhile();

 private:
  void run();
  void finish();

  CachedRead read_;
  int32_t from_;
  int32_t to_;
  uint8_t* buffer_;
  int32_t piece_;
  Counted counted_;
  std::atomic<bool> stop_requested_{false};
  std::mutex mutex_;
  std::condition_variable ended_signal_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace ziruda
