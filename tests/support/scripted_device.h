#pragma once
// A device for tests: keys from a script, a virtual clock, recorded tones, a chosen display,
// and faults injected at a chosen console operation. Tests read the Screen cell by cell.
#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "console/device.h"

namespace ziruda {

// Thrown when the program waits for a key and the script has none left: ends a test run.
struct ScriptExhausted {};

struct RecordedTone {
  int hz;
  double ticks;
  double start;  // virtual clock, in ticks
};

class ScriptedDevice : public Device {
 public:
  // A display of `report`: by default an 80 x 25 colour terminal.
  explicit ScriptedDevice(const DisplayReport& report = {}) : report_(report) {}

  // A key the user types while the program waits: each arrives at one wait for a key.
  void queue_key(Key key) { script_.push_back(key); }
  void queue_keys(const std::vector<Key>& keys) {
    for (const auto& k : keys) queue_key(k);
  }
  // A key already typed: it waits now.
  void type_ahead(Key key) { pending_.push_back(key); }
  // Ctrl+Break pressed before console operation number `operation` (counted from 1).
  void break_at_operation(long operation) { break_at_ = operation; }
  // Ctrl+Break pressed now (as during long work between two console operations).
  void press_break() { break_ = true; }
  // Ctrl+Break pressed at virtual time `tick`, while the end waits for tones.
  void break_at_tick(double tick) { break_tick_ = tick; }
  // Error `number` raised by console operation number `operation` (counted from 1).
  void fault_at_operation(long operation, int number) { faults_.push_back({operation, number}); }

  // What the test reads back.
  const std::vector<RecordedTone>& tones() const { return tones_; }
  double now() const { return now_; }
  long operations() const { return operations_; }
  long presents() const { return presents_; }
  // The screen as last presented (or as the program left it at the end).
  const Screen& shown() const { return shown_; }
  bool finished() const { return finished_.has_value(); }
  std::optional<ExitStatus> finished_status() const { return finished_; }
  double finished_at() const { return finished_at_; }
  std::size_t keys_left() const { return script_.size() + pending_.size(); }
  std::size_t pending_keys() const { return pending_.size(); }

  // Device.
  DisplayReport display() override { return report_; }
  void present(const Screen& screen) override {
    ++presents_;
    shown_ = screen;
  }
  bool key_waiting() override { return !pending_.empty(); }
  std::optional<Key> take_key() override;
  void wait_for_key(const Screen&) override;
  void queue_tone(int hz, double ticks) override;
  double queued_tone_ticks() override { return std::max(0.0, tones_end_ - now_); }
  void wait_for_tones() override;
  bool break_requested() override { return break_; }
  int fault_before_operation() override;
  void finish(const Screen& screen, ExitStatus status) override;

  // Virtual time one wait for a key takes, in ticks.
  double key_interval = 1.0;

 private:
  struct Fault {
    long operation;
    int number;
  };
  DisplayReport report_;
  Screen shown_;
  std::deque<Key> script_;
  std::deque<Key> pending_;
  std::vector<RecordedTone> tones_;
  std::vector<Fault> faults_;
  double now_ = 0;
  double tones_end_ = 0;
  long operations_ = 0;
  long presents_ = 0;
  long break_at_ = -1;
  std::optional<double> break_tick_;
  bool break_ = false;
  std::optional<ExitStatus> finished_;
  double finished_at_ = 0;
};

}  // namespace ziruda
