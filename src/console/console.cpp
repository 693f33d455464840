#include "console/console.h"

#include <cstdio>
#include <cstring>

namespace ziruda {

void Console::check(const Site& site) {
  const int fault = device_.fault_before_operation();
  check_break();
  if (fault != 0) raise_error(fault, site);
}

void Console::check_tone(int hz, double ticks, const Site& site) {
  check(site);
  if (hz < 37 || hz > 32767 || ticks < 0 || ticks > 65535)
    raise_error(error_no::out_of_range, site);
}

void Console::stop_at_break() {
  // Ctrl+Break skips the clean-up of the other ends: the screen stays as it is, queued tones
  // are not waited for.
  device_.finish(screen_, ExitStatus::interrupted);
  throw ProgramEnd{ExitStatus::interrupted};
}

void Console::set_colours(int foreground, int background, const Site& site) {
  check(site);
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    raise_error(error_no::out_of_range, site);
  attribute_ =
      static_cast<uint8_t>((background % 8) * 16 + foreground % 16 + (foreground >= 16 ? 128 : 0));
}

void Console::clear_screen(const Site& site) {
  check(site);
  screen_.clear(attribute_);
  screen_.cursor_row = 1;
  screen_.cursor_column = 1;
  pending_wrap_ = false;
}

void Console::position_cursor(int row, int column, const Site& site) {
  check(site);
  if (row < 1 || row > screen_rows || column < 1 || column > columns_)
    raise_error(error_no::out_of_range, site);
  screen_.cursor_row = row;
  screen_.cursor_column = column;
  pending_wrap_ = false;
}

void Console::bios_set_cursor(int row, int column, const Site& site) {
  check(site);
  if (row < 1 || row > screen_rows + 1 || column < 1 || column > screen_columns)
    raise_error(error_no::out_of_range, site);
  screen_.cursor_row = row;
  screen_.cursor_column = column;
  pending_wrap_ = false;
}

void Console::new_line() {
  pending_wrap_ = false;
  screen_.cursor_column = 1;
  if (screen_.cursor_row < screen_rows - 1) {
    ++screen_.cursor_row;
    return;
  }
  // Rows 1 to 24 scroll; row 25 stays as it is.
  std::memmove(screen_.bytes.data(), screen_.bytes.data() + Screen::offset(2, 1),
               Screen::offset(25, 1) - Screen::offset(2, 1));
  for (int c = 1; c <= screen_columns; ++c) screen_.put(24, c, {' ', attribute_});
  screen_.cursor_row = screen_rows - 1;
}

void Console::put_byte(uint8_t byte) {
  if (pending_wrap_) new_line();
  if (!screen_.cursor_on_screen()) {  // parked below the screen: the text starts on row 25
    screen_.cursor_row = screen_rows;
    screen_.cursor_column = 1;
  }
  screen_.put(screen_.cursor_row, screen_.cursor_column, {byte, attribute_});
  if (screen_.cursor_column < columns_)
    ++screen_.cursor_column;
  else
    pending_wrap_ = true;
}

void Console::print(std::string_view text, const Site& site) {
  check(site);
  print_bytes(text);
}

bool Console::print_bytes(std::string_view text) {
  // On a screen narrower than 80 columns a text that fits in a line but not in the rest of
  // the current one starts on the next line.
  if (columns_ < screen_columns && static_cast<int>(text.size()) <= columns_ &&
      (pending_wrap_ || screen_.cursor_column + static_cast<int>(text.size()) - 1 > columns_))
    new_line();
  for (const char ch : text) put_byte(static_cast<uint8_t>(ch));
  // A text that ends in the last cell of a row leaves the cursor on the next row's first
  // column, except on rows 24 and 25, which never scroll for it.
  if (pending_wrap_ && screen_.cursor_row < screen_rows - 1) {
    new_line();
    return true;
  }
  return false;
}

void Console::print_line(std::string_view text, const Site& site) {
  check(site);
  if (!print_bytes(text)) new_line();
}

std::string Console::format_number(int32_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() > 6) return "%" + digits;
  return std::string(6 - digits.size(), ' ') + digits;
}

std::optional<Key> Console::read_key(const Site& site) {
  check(site);
  device_.present(screen_);
  return device_.take_key();
}

bool Console::key_waiting(const Site& site) {
  check(site);
  device_.present(screen_);
  return device_.key_waiting();
}

void Console::wait_key(const Site& site) {
  (void)wait_key_or(Wake{}, site);
}

bool Console::wait_key_or(const Wake& wake, const Site& site) {
  check(site);
  device_.present(screen_);
  while (!device_.key_waiting()) {
    const bool key = device_.wait_for_key_or(screen_, wake);
    if (device_.break_requested()) stop_at_break();
    if (!key) return false;
  }
  return true;
}

void Console::show_now(const Site& site) {
  check(site);
  device_.present(screen_);
}

void Console::beep(const Site& site) {
  sound(800, 4.5, site);
}

void Console::sound(int hz, double ticks, const Site& site) {
  check_tone(hz, ticks, site);
  device_.queue_tone(hz, ticks);
}

void Console::sound_if_soon(int hz, double ticks, const Site& site) {
  check_tone(hz, ticks, site);
  if (device_.queued_tone_ticks() <= max_tone_wait) device_.queue_tone(hz, ticks);
}

DisplayReport Console::read_display(const Site& site) {
  check(site);
  return device_.display();
}

void Console::check_break() {
  if (device_.break_requested()) stop_at_break();
}

void Console::end(ExitStatus status, const std::optional<RaisedError>& error) {
  device_.present(screen_);
  device_.wait_for_tones();
  check_break();
  device_.finish(screen_, status);
  throw ProgramEnd{status, error};
}

void Console::short_report(const RaisedError& error) {
  attribute_ = 0x07;
  if (screen_.cursor_column != 1 || pending_wrap_ || !screen_.cursor_on_screen()) {
    if (!screen_.cursor_on_screen()) screen_.cursor_row = screen_rows - 1;
    new_line();
  }
  // Built without the heap: this report is also the way out when memory is exhausted.
  char text[48];
  const int length = std::snprintf(text, sizeof text, "Error %d at %lu", error.error_number,
                                   static_cast<unsigned long>(error.error_location));
  for (int i = 0; i < length && i < static_cast<int>(sizeof text) - 1; ++i)
    put_byte(static_cast<uint8_t>(text[i]));
  end(ExitStatus::internal_error, error);
}

}  // namespace ziruda
