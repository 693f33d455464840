// Placeholder until the terminal device lands: no usable display, the screen's text written as
// plain lines at the end.
#include "console/terminal_device.h"

#include <cstdio>
#include <string>

namespace ziruda {

namespace {

class PlainDevice : public Device {
 public:
  int video_mode() override { return 255; }
  int columns() override { return 80; }
  void present(const Screen&) override {}
  bool key_waiting() override { return false; }
  KeyText take_key() override { return {}; }
  void wait_for_key(const Screen&) override { throw TerminalGone{}; }
  void queue_tone(int, double) override {}
  void wait_for_tones() override {}
  bool break_requested() override { return false; }
  void finish(const Screen& screen, int) override {
    for (int r = 1; r <= screen_rows; ++r) {
      std::string line;
      for (int c = 1; c <= screen_columns; ++c) line += char(screen.cell(r, c).character);
      const auto first = line.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      line.erase(line.find_last_not_of(' ') + 1);
      std::printf("%s\n", line.substr(first).c_str());
    }
  }
};

}  // namespace

std::unique_ptr<Device> make_terminal_device() {
  return std::make_unique<PlainDevice>();
}

}  // namespace ziruda
