#pragma once
// The text console, keyboard and tone operations that every screen of the program uses.
// Rows and columns count from 1. Every operation takes the place of its call, so that an error
// it raises names the caller's line.
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "console/device.h"
#include "console/screen.h"

namespace ziruda {

class Console {
 public:
  explicit Console(Device& device) : device_(device) {}

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  uint8_t attribute() const { return attribute_; }

  // Columns of the text screen: 80, or 40 in the 40-column modes. The display check sets it
  // once it knows the mode.
  int text_columns() const { return columns_; }
  void set_text_columns(int columns) { columns_ = columns; }

  // f 0..31 (16..31 blink), b 0..15; anything else raises 5.
  void set_colours(int foreground, int background, const Site& site = Site::current());
  // All 25 rows blank in the current attribute; cursor to row 1, column 1.
  void clear_screen(const Site& site = Site::current());
  // Row 1..25, column 1..width; anything else raises 5.
  void position_cursor(int row, int column, const Site& site = Site::current());
  // Row 1..26 (row 26, below the screen, is where hide_cursor parks it), column 1..80.
  void bios_set_cursor(int row, int column, const Site& site = Site::current());
  // Bytes at the cursor in the current attribute; wraps after the last column. A text whose
  // last character lands in the last cell of row 24 or 25 does not scroll.
  void print(std::string_view text, const Site& site = Site::current());
  // As print, then the cursor to column 1 of the next row; only rows 1 to 24 scroll.
  void print_line(std::string_view text, const Site& site = Site::current());
  // A number right-aligned in six positions; a wider one whole, after "%".
  static std::string format_number(int32_t value);

  // The waiting key (one character, or 0 and the scan code), or nothing when none waits.
  std::optional<Key> read_key(const Site& site = Site::current());
  // True when a key waits; the key stays waiting.
  bool key_waiting(const Site& site = Site::current());
  // Block until a key waits (the key stays waiting).
  void wait_key(const Site& site = Site::current());
  // As wait_key, and returns false when `wake` comes first, with no key waiting.
  bool wait_key_or(const Wake& wake, const Site& site = Site::current());
  // Shows the screen now, as it stands, for a program that works a while before it next reads
  // a key (the screen is otherwise shown when keys are read).
  void show_now(const Site& site = Site::current());

  // 800 Hz for 4.5 ticks, in the background.
  void beep(const Site& site = Site::current());
  // Frequency 37..32767 Hz (else 5), duration in clock ticks, in the background.
  void sound(int hz, double ticks, const Site& site = Site::current());
  // As sound, for a tone that only answers a key: left out while the tones already queued play
  // on for more than `max_tone_wait` ticks, so that a held or pasted key cannot pile tones up
  // (each tone that is left out never sounds). The end then waits at most that long plus the
  // tone itself.
  void sound_if_soon(int hz, double ticks, const Site& site = Site::current());
  static constexpr double max_tone_wait = 9;  // clock ticks: about half a second

  // What the display can show, as the device reports it.
  DisplayReport read_display(const Site& site = Site::current());

  // Ctrl+Break: when it has been pressed, the program ends here as it does at any console
  // operation (status 130, the screen left as it is). For long work between two operations (a
  // count through the whole document), asked between its pieces.
  void check_break();

  // Waits for queued tones, leaves the screen as it is, shows the cursor at the print position
  // and ends the program with `status`; `error` is the raised error that ends it, if one does.
  // Never returns. Ctrl+Break during the wait ends it at once, as Ctrl+Break does.
  [[noreturn]] void end(ExitStatus status, const std::optional<RaisedError>& error = std::nullopt);
  // The console's own report of an error that no handler takes: "Error N at L" on a new line in
  // light grey on black, then the end with status 70.
  [[noreturn]] void short_report(const RaisedError& error);

 private:
  void check(const Site& site);  // Ctrl+Break and injected faults, before every operation
  // check, then a frequency 37..32767 Hz and a duration 0..65535 ticks, else 5.
  void check_tone(int hz, double ticks, const Site& site);
  void put_byte(uint8_t byte);
  bool print_bytes(std::string_view text);  // true when it ended on a wrap to the next row
  void new_line();
  [[noreturn]] void stop_at_break();

  Device& device_;
  Screen screen_;
  uint8_t attribute_ = 0x07;
  int columns_ = screen_columns;
  bool pending_wrap_ = false;  // the last cell of a row was written; the next byte wraps
};

}  // namespace ziruda
