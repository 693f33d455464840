/*
 * Lays tones end to end on the steady clock: queue fixes each start when the tone is added, and
 * due hands over those whose start has come.
 */
#include "console/tones.h"

#include <algorithm>

namespace ziruda {

void ToneQueue::queue(int hz, double ticks, Clock::time_point now) {
  // Negative ticks count as zero; 9.1 ticks last half a second.
  const auto length = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::max(ticks, 0.0) / 18.2));
  // After a silence end_ lies in the past, and the tone starts at now.
  const Clock::time_point start = std::max(now, end_);
  waiting_.push_back({hz, length, start});
  end_ = start + length;
}

std::vector<ToneQueue::Tone> ToneQueue::due(Clock::time_point now) {
  std::vector<Tone> out;
  while (!waiting_.empty() && waiting_.front().start <= now) {
    out.push_back(waiting_.front());
    waiting_.pop_front();
  }
  return out;
}

std::optional<ToneQueue::Clock::time_point> ToneQueue::next_start() const {
  if (waiting_.empty()) return std::nullopt;
  return waiting_.front().start;
}

}  // namespace ziruda
