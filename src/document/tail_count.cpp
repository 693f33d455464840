/*
 * Counts the line ends of a stretch on a second thread while the caller counts the bytes before
 * it. The thread cannot know the join flag at its start, so it sets its first line feed aside and
 * counts only what follows. Once wait_for gives true, the caller reads counted(), and add_to
 * settles that line feed with the flag then known.
 */
#include "document/tail_count.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "document/line_count.h"
#include "document/line_index.h"
#include "document/line_rule.h"

namespace ziruda {

TailCount::TailCount(CachedRead read, int32_t from, int32_t to, uint8_t* buffer, int32_t piece)
    : read_(std::move(read)), from_(from), to_(to), buffer_(buffer), piece_(piece) {
  counted_.stop = from;
  // Every signal blocked while the thread starts, which inherits that mask: a signal's handler
  // then runs on the main thread, as it does while no second thread runs.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // Marks the count ended with stop still at `from`, so that a waiting caller returns at once
    // and counts the whole tail itself.
    finish();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TailCount::~TailCount() {
  stop_requested_.store(true, std::memory_order_relaxed);
  // The thread uses the members and the caller's buffer, so it must end before either goes.
  if (thread_.joinable()) thread_.join();
}

bool TailCount::wait_for(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_signal_.wait_for(lock, wait, [this] { return ended_; });
}

bool TailCount::worthwhile() {
  static const bool cores = std::thread::hardware_concurrency() >= 2;
  return cores;
}

void TailCount::run() {
  Counted c;
  int32_t at = from_;
  while (at < to_ && !stop_requested_.load(std::memory_order_relaxed)) {
    const auto wanted = static_cast<std::size_t>(std::min(to_ - at, piece_));
    const std::size_t got = std::min(read_(at, buffer_, wanted), wanted);
    if (got == 0) break;
    ++c.reads;
    c.bytes += static_cast<int64_t>(got);
    const auto length = static_cast<int32_t>(got);
    int32_t counted_from = 0;
    // With the first line feed at index 9 of a piece, bytes 0 to 8 are searched for marks and
    // counting starts at index 10, with the join flag clear.
    if (c.first_line_feed < 0) {
      const void* lf = std::memchr(buffer_, line_feed, got);
      counted_from = lf != nullptr
                         ? static_cast<int32_t>(static_cast<const uint8_t*>(lf) - buffer_) + 1
                         : length;
      const int32_t before = lf != nullptr ? counted_from - 1 : length;
      c.marked = c.marked || holds_join_mark(buffer_, static_cast<std::size_t>(before));
      if (lf != nullptr) c.first_line_feed = at + before;
    }
    if (counted_from < length) {
      const uint8_t* bytes = buffer_ + counted_from;
      const int32_t count = length - counted_from;
      const bool join_before = c.join;
      const int32_t here = count_line_ends(bytes, count, c.join);
      if (here > 0) note_last_line_ends(bytes, count, at + counted_from, join_before, here, c.ends);
      c.lines += here;
    }
    at += length;
    // The bytes of a short read are already counted, so stop lies just after them and the caller
    // goes on from there.
    if (got < wanted) break;
  }
  c.stop = at;
  // Stored before finish() sets ended_ under the mutex, so a caller that sees ended_ also sees the
  // whole count.
  counted_ = c;
  finish();
}

int32_t TailCount::Counted::add_to(bool& join_before, LastLineEnds* ends_before) const {
  const bool joined = join_before || marked;
  // Without a line feed the tail ends no line, but a mark on either side still carries on to the
  // bytes after it.
  if (first_line_feed < 0) {
    join_before = joined;
    return 0;
  }
  int32_t taken = 0;
  if (!joined) {
    taken = 1;
    if (ends_before != nullptr) add_later_ends(*ends_before, {first_line_feed, -1}, 1);
  }
  if (ends_before != nullptr) add_later_ends(*ends_before, ends, lines);
  join_before = join;
  return taken + lines;
}

void TailCount::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  ended_signal_.notify_all();
}

}  // namespace ziruda
