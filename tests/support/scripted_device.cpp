/*
 * Plays a scripted user on a virtual clock that moves only in the two waits. Keys go from script_
 * to pending_, one per wait, and take_key reads them from there.
 */
#include "support/scripted_device.h"

#include <algorithm>

namespace ziruda {

std::optional<Key> ScriptedDevice::take_key() {
  if (pending_.empty()) return std::nullopt;
  const Key key = pending_.front();
  pending_.pop_front();
  return key;
}

void ScriptedDevice::wait_for_key(const Screen&) {
  if (!pending_.empty()) return;
  if (script_.empty()) throw ScriptExhausted{};
  now_ += key_interval;
  pending_.push_back(script_.front());
  script_.pop_front();
}

void ScriptedDevice::queue_tone(int hz, double ticks) {
  // Tones queue end to end: at time 5 with tones ending at 8, a 2-tick tone runs from 8 to 10.
  const double start = std::max(now_, tones_end_);
  tones_.push_back({hz, ticks, start});
  tones_end_ = start + ticks;
}

void ScriptedDevice::wait_for_tones() {
  // A break exactly when the last tone ends comes too late to interrupt.
  if (break_tick_ && *break_tick_ >= now_ && *break_tick_ < tones_end_) {
    now_ = *break_tick_;
    break_ = true;
    return;
  }
  now_ = std::max(now_, tones_end_);
}

int ScriptedDevice::fault_before_operation() {
  ++operations_;
  if (break_at_ > 0 && operations_ >= break_at_) break_ = true;
  for (const Fault& f : faults_)
    if (f.operation == operations_) return f.number;
  return 0;
}

void ScriptedDevice::finish(const Screen& screen, ExitStatus status) {
  shown_ = screen;
  finished_ = status;
  finished_at_ = now_;
}

}  // namespace ziruda
