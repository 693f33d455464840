#pragma once
// The queue of tones: each starts when the one before it ends. No thread plays them; the device
// sounds each one when its start has come and waits for the last end when the program ends.
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

namespace ziruda {

class ToneQueue {
 public:
  using Clock = std::chrono::steady_clock;
  struct Tone {
    int hz;
    Clock::duration length;
    Clock::time_point start;
  };

  // A tone of `hz` for `ticks` clock ticks (18.2 a second), after the tones queued before it.
  void queue(int hz, double ticks, Clock::time_point now);
  // The tones whose start has come by `now`, in order; each is handed out once.
  std::vector<Tone> due(Clock::time_point now);
  // When the next tone not yet handed out starts.
  std::optional<Clock::time_point> next_start() const;
  // When the last queued tone ends (a time in the past when none plays).
  Clock::time_point end() const { return end_; }

 private:
  std::deque<Tone> waiting_;
  Clock::time_point end_{};
};

}  // namespace ziruda
