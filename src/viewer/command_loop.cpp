#include "viewer/command_loop.h"

#include <algorithm>

#include "base/checked_int.h"
#include "document/file_routines.h"
#include "document/window.h"

namespace ziruda {

namespace {

constexpr int esc = 27;
constexpr int max_column_offset = 32767;

// The tone of a key that is not a command.
constexpr int refusal_hz = 40;
constexpr double refusal_ticks = 2;

enum class Effect { home, end, vertical, horizontal };

struct Command {
  unsigned char scan_code;
  Effect effect;
  int amount;  // lines for the vertical keys, columns for the horizontal ones
};

constexpr Command key_table[] = {
    {scan::home, Effect::home, 0},
    {scan::end, Effect::end, 0},
    {scan::page_up, Effect::vertical, -23},
    {scan::page_down, Effect::vertical, 23},
    {scan::up, Effect::vertical, -1},
    {scan::down, Effect::vertical, 1},
    {scan::left, Effect::horizontal, -1},
    {scan::right, Effect::horizontal, 1},
    {scan::ctrl_left, Effect::horizontal, -10},
    {scan::ctrl_right, Effect::horizontal, 10},
};

// Looks a two-character key up in the key table and applies its effect.
void apply_key(State& s) {
  for (const Command& c : key_table) {
    if (c.scan_code != s.key_code) continue;
    s.key_accepted = 1;
    switch (c.effect) {
      case Effect::home:
        s.reposition_mode = 1;
        s.column_offset = 0;
        break;
      case Effect::end:
        s.reposition_mode = 2;
        s.column_offset = 0;
        break;
      case Effect::vertical:
        s.requested_index = to_i16(s.top_index + c.amount);
        break;
      case Effect::horizontal:
        s.requested_index = s.top_index;
        // Bounded in int, so that 32767 + 10 never reaches a 16-bit variable.
        s.column_offset =
            static_cast<int16_t>(std::clamp(s.column_offset + c.amount, 0, max_column_offset));
        break;
    }
    return;
  }
}

[[noreturn]] void leave(State& s) {
  close_document(s.document_handle);
  s.console.set_colours(7, 0);
  s.console.clear_screen();
  s.console.end(exit_status::ok);
}

Step go_home(State& s) {
  if (s.window_at_start == 1) {
    s.reposition_mode = 0;
    s.requested_index = 1;
    return Step::move_top_to;
  }
  place_window_at_start(s);
  s.top_line_number = 1;
  return Step::read_window;
}

Step go_end(State& s) {
  if (s.window_at_end == 1) {
    s.reposition_mode = 0;
    s.requested_index = to_i16(last_page_top(s));
    return Step::move_top_to;
  }
  if (s.total_lines == 0) count_lines(s);
  // Only a document that fits one window but holds more line ends than the table takes comes
  // here with fewer than 32767 bytes: its end window starts at 0.
  s.window_at_end = 1;
  s.window_start = std::max<int32_t>(0, s.document_size - window_size);
  s.window_length = static_cast<int16_t>(std::min<int32_t>(window_size, s.document_size));
  s.window_at_start = s.window_start == 0 ? 1 : 0;
  return Step::read_window;
}

}  // namespace

Step command_loop(State& s) {
  // Keys typed while the page was drawn are lost: a held key queues one command per drawing.
  while (s.console.key_waiting()) s.console.read_key();
  s.key_accepted = 0;
  s.reposition_mode = 0;
  for (;;) {
    s.console.wait_key();
    s.key_text = s.console.read_key();
    s.key_code = s.key_text.empty() ? 0 : static_cast<unsigned char>(s.key_text.back());
    if (s.key_text.size() == 1) {
      if (s.key_code == esc) leave(s);
    } else if (s.key_text.size() == 2 && s.key_text[0] == '\0') {
      apply_key(s);
    }
    if (s.key_accepted == 1) break;
    // Not a command: the tone, and the next key; the page is not drawn again.
    s.console.sound(refusal_hz, refusal_ticks);
  }
  if (s.reposition_mode == 1) return go_home(s);
  if (s.reposition_mode == 2) return go_end(s);
  return Step::move_top_to;
}

}  // namespace ziruda
