#pragma once
// The thin, replaceable part of the console: where the screen is shown, where keys come from,
// where tones play. The console (console.h) holds all the rules; a device only moves cells,
// keys and tones.
#include <stdexcept>
#include <string>

#include "console/screen.h"

namespace ziruda {

// A key as the PC keyboard gives it: one character, or character 0 followed by the scan code.
using KeyText = std::string;

// Scan codes of the keys the viewer knows.
namespace scan {
constexpr unsigned char home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79,
                        down = 80, page_down = 81, ctrl_left = 115, ctrl_right = 116;
}
inline KeyText extended_key(unsigned char scan_code) {
  return KeyText{'\0', char(scan_code)};
}
inline const KeyText esc_key{"\x1b"};

// Thrown by a device whose terminal has gone away (hangup, closed terminal): nothing can be
// drawn any more and the program ends quietly.
struct TerminalGone {};

class Device {
 public:
  virtual ~Device() = default;

  // The display mode as the PC would report it: 3 (80-column colour), 7 (monochrome), 2 (black
  // and white), 1 (40 columns), or any other number for a display the viewer cannot use.
  virtual int video_mode() = 0;
  // Columns of the text screen: 80, or 40 in the 40-column modes.
  virtual int columns() = 0;

  // Show the screen: its cells and its cursor (hidden while the cursor stands off the screen).
  virtual void present(const Screen& screen) = 0;

  // Is a key waiting? Never blocks; the key stays waiting.
  virtual bool key_waiting() = 0;
  // Take the waiting key, or "" when none waits. Never blocks.
  virtual KeyText take_key() = 0;
  // Block until a key is waiting. `screen` is shown again if the terminal needs a repaint
  // meanwhile (a resize, a resume).
  virtual void wait_for_key(const Screen& screen) = 0;

  // Queue a tone of `hz` for `ticks` clock ticks (18.2 a second); it plays in the background,
  // after the tones queued before it.
  virtual void queue_tone(int hz, double ticks) = 0;
  // Block until every queued tone has played.
  virtual void wait_for_tones() = 0;

  // True once the keyboard interrupt key (Ctrl+Break, Ctrl+C on a terminal) has been pressed.
  virtual bool break_requested() = 0;

  // Called before every console operation; a test device returns an error number to raise there
  // (0 for none).
  virtual int fault_before_operation() { return 0; }

  // The last call: show `screen` as the program leaves it, with the cursor visible at its
  // position, and give the terminal back as it was found.
  virtual void finish(const Screen& screen, int status) = 0;
};

}  // namespace ziruda
