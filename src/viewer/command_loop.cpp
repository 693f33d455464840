#include <algorithm>

#include "base/checked_int.h"
#include "console/keys.h"
#include "viewer/viewer.h"

namespace ziruda {

namespace {

constexpr int max_column_offset = 32767;

// The tone of a key that is not a command.
constexpr int refusal_hz = 40;
constexpr double refusal_ticks = 2;

// What a command moves: lines for the vertical ones, columns for the sideways ones.
struct Move {
  int lines = 0;
  int columns = 0;
};

constexpr Move move_of(Command command) {
  switch (command) {
    case Command::page_up:
      return {-page_rows, 0};
    case Command::page_down:
      return {page_rows, 0};
    case Command::line_up:
      return {-1, 0};
    case Command::line_down:
      return {1, 0};
    case Command::column_left:
      return {0, -1};
    case Command::column_right:
      return {0, 1};
    case Command::ten_left:
      return {0, -10};
    case Command::ten_right:
      return {0, 10};
    case Command::home:
    case Command::end:
      break;
  }
  return {};
}

}  // namespace

void Viewer::leave() {
  window.file().close();
  use_colours(console, colours::screen);
  console.clear_screen();
  console.end(exit_status::ok);
}

Step Viewer::go_home() {
  if (window.window_at_start) {
    reposition_mode = Reposition::keep;
    requested_index = 1;
    return Step::move_top_to;
  }
  window.place_at_start();
  top_line_number = 1;
  return Step::read_window;
}

Step Viewer::go_end() {
  if (window.window_at_end) {
    reposition_mode = Reposition::keep;
    requested_index = to_i16(window.last_page_top());
    return Step::move_top_to;
  }
  if (!window.lines_counted) window.count_lines();
  window.place_at_end();
  return Step::read_window;
}

Step Viewer::command_loop() {
  // Keys typed while the page was drawn are lost: a held key queues one command per drawing.
  while (console.key_waiting()) console.read_key();
  return await_command();
}

Step Viewer::await_command() {
  reposition_mode = Reposition::keep;
  Command command;
  for (;;) {
    if (watch != nullptr) {
      if (watch->changed()) return Step::reload_document;
      if (!console.wait_key_or({watch->descriptor(), watch->wait_ms()})) continue;
    } else {
      console.wait_key();
    }
    const KeyText key_text = console.read_key();
    if (key_text.size() == 1 && key_text[0] == esc_character) leave();
    if (key_text.size() == 2 && key_text[0] == '\0') {
      if (const auto found = command_of_scan_code(static_cast<unsigned char>(key_text[1]))) {
        command = *found;
        break;
      }
    }
    // Not a command: the tone (left out while earlier ones still play on), and the next key;
    // the page is not drawn again.
    console.sound_if_soon(refusal_hz, refusal_ticks);
  }
  key_time = clock();
  if (notice == Notice::read_again) notice = Notice::none;

  switch (command) {
    case Command::home:
      reposition_mode = Reposition::start;
      column_offset = 0;
      return go_home();
    case Command::end:
      reposition_mode = Reposition::end;
      column_offset = 0;
      return go_end();
    default:
      break;
  }
  const Move move = move_of(command);
  requested_index = to_i16(top_index + move.lines);
  // Bounded in int, so that 32767 + 10 never reaches a 16-bit variable.
  column_offset =
      static_cast<int16_t>(std::clamp(column_offset + move.columns, 0, max_column_offset));
  return Step::move_top_to;
}

}  // namespace ziruda
