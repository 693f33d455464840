#include <algorithm>

#include "base/checked_int.h"
#include "viewer/keys.h"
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
    case Command::leave:
      break;
  }
  return {};
}

}  // namespace

void Viewer::leave() {
  window.file().close();
  use_colours(console, colours::screen);
  console.clear_screen();
  console.end(ExitStatus::ok);
}

// Home and End have column_offset at 0. With the line they ask for in the window, they move
// the top within it; otherwise the window is placed anew and read_window finds the line.
Step Viewer::go_home() {
  if (window.window_at_start()) return step::MoveTopTo{1};
  window.place_at_start();
  position_.top_line_number = 1;
  return step::ReadWindow{Reposition::start};
}

Step Viewer::go_end() {
  if (window.window_at_end()) return step::MoveTopTo{to_i16(window.last_page_top())};
  if (!window.lines_counted()) window.count_lines();
  window.place_at_end();
  return step::ReadWindow{Reposition::end};
}

Step Viewer::command_loop() {
  // Keys typed while the page was drawn are lost: a held key queues one command per drawing.
  while (console.key_waiting()) console.read_key();
  return await_command();
}

Step Viewer::await_command() {
  Command command;
  for (;;) {
    if (watch_ != nullptr) {
      if (watch_->changed()) return step::ReloadDocument{};
      if (!console.wait_key_or({watch_->descriptor(), watch_->wait_ms()})) continue;
    } else {
      console.wait_key();
    }
    if (const std::optional<Key> key_text = console.read_key()) {
      if (const std::optional<Command> found = command_of(*key_text)) {
        command = *found;
        break;
      }
    }
    // Not a command: the tone (left out while earlier ones still play on), and the next key;
    // the page is not drawn again.
    console.sound_if_soon(refusal_hz, refusal_ticks);
  }
  if (command == Command::leave) leave();
  key_time_ = clock_();
  if (notice_ == Notice::read_again) notice_ = Notice::none;

  switch (command) {
    case Command::home:
      position_.column_offset = 0;
      return go_home();
    case Command::end:
      position_.column_offset = 0;
      return go_end();
    default:
      break;
  }
  const Move move = move_of(command);
  const int16_t requested_index = to_i16(position_.top_index + move.lines);
  // Bounded in int, so that 32767 + 10 never reaches a 16-bit variable.
  position_.column_offset = static_cast<int16_t>(
      std::clamp(position_.column_offset + move.columns, 0, max_column_offset));
  return step::MoveTopTo{requested_index};
}

}  // namespace ziruda
