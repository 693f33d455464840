#pragma once
// The viewer: the frame, the page at its position in the document window, and the cycle of
// steps that carries out one command after another.
//
// Steps that "continue with" another return the step to take next; run() takes them one after
// another in a single loop, so a long session of keys grows no stack.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "console/colours.h"
#include "console/console.h"
#include "document/file_watch.h"
#include "document/window.h"
#include "viewer/attribute_sets.h"

namespace ziruda {

// How read_window chooses the top line.
enum class Reposition : int16_t {
  keep = 0,   // the line at top_offset, moved by line_delta
  start = 1,  // the document's first line (Home)
  end = 2,    // the last full page (End)
};

// The page's position in the document: where the page stands between two commands.
struct Position {
  int16_t top_index = 1;        // the line table entry of the top line
  int32_t top_line_number = 1;  // its number in the document
  int32_t top_offset = 0;       // its file offset, kept across a window step
  int16_t column_offset = 0;    // the sideways scroll, 0 to 32767
  bool operator==(const Position&) const = default;
};

// The steps, each with what the step before hands it.
namespace step {
// Loads the window as placed and chooses the top line: by `reposition_mode`, and for keep the
// line at top_offset moved by `line_delta`.
struct ReadWindow {
  Reposition reposition_mode = Reposition::keep;
  int16_t line_delta = 0;
  bool operator==(const ReadWindow&) const = default;
};
// One window step toward `move_direction`, for a command that asks for entry
// `requested_index`, `line_delta` lines from the top line; top_line_number already counts them.
struct MoveWindow {
  int16_t requested_index = 0;
  int16_t line_delta = 0;
  Direction move_direction = Direction::back;
  bool operator==(const MoveWindow&) const = default;
};
// Makes entry `requested_index` (which may lie outside the window) the top line.
struct MoveTopTo {
  int16_t requested_index = 0;
  bool operator==(const MoveTopTo&) const = default;
};
struct RedrawPage {
  bool operator==(const RedrawPage&) const = default;
};
struct CommandLoop {
  bool operator==(const CommandLoop&) const = default;
};
// Waits for a command with the keys already typed kept.
struct AwaitCommand {
  bool operator==(const AwaitCommand&) const = default;
};
// Reads the followed file again.
struct ReloadDocument {
  bool operator==(const ReloadDocument&) const = default;
};
}  // namespace step

using Step = std::variant<step::ReadWindow, step::MoveWindow, step::MoveTopTo, step::RedrawPage,
                          step::CommandLoop, step::AwaitCommand, step::ReloadDocument>;

class Viewer {
 public:
  // Over `window`, placed at the document's start; the frame names `document_name`.
  Viewer(Console& console, Window& window, ColourScheme colour_scheme, const AttributeSet& set,
         std::string_view document_name);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // Takes one step; returns the next.
  Step take_step(Step step);
  // Takes steps from `first` until the program ends (ProgramEnd) or an error is raised.
  [[noreturn]] void run(Step first);

  // The steps.
  // Reads and indexes the window, chooses the top line; continues with redraw_page.
  Step read_window(const step::ReadWindow& read);
  // Takes one window step; continues with read_window.
  Step move_window(const step::MoveWindow& move);
  // Makes the requested entry the top line, moving the window when needed; continues with
  // move_window or redraw_page.
  Step move_top_to(const step::MoveTopTo& move);
  // Hides the cursor, draws the page, shows the position; continues with command_loop.
  Step redraw_page();
  // Discards pending keys, then await_command.
  Step command_loop();
  // Waits for one command and carries it out: continues with move_top_to or read_window, or
  // ends the program (Esc). With a followed file, a change of it seen while waiting continues
  // with reload_document.
  Step await_command();
  // The followed file read again as a whole: the top line's number (or the last full page of a
  // shorter document) and the sideways scroll kept, the status line saying so; continues with
  // read_window, move_top_to or redraw_page. A file caught while written is looked at again a
  // moment later; one gone or unreadable keeps the page, with a word on the status line. Both
  // continue with await_command: a key typed meanwhile was typed at a page that stayed.
  Step reload_document();

  // The status line (row 1) and the key legend (row 25); leaves the bar colours set and the
  // cursor at row 25, column 80.
  void draw_frame();
  // The line number and the left, up and down markers.
  void show_position();
  // The label and the line number in row 1, ending in column 78.
  void show_line_number();
  // Called by the window during a long read: once the key's work has taken working_delay, the
  // status line says "Working" until the page is drawn.
  void show_work();
  // Takes "Working" away again (drawing the page does).
  void clear_work();
  // The notice of the followed file on the status line, or the frame's own cells there.
  void show_notice();

  // The page follows `watch`'s file (a preview): it is read again when the file changes.
  void follow(FileWatch& watch) { watch_ = &watch; }
  // What the status line tells of the followed file.
  enum class Notice { none, read_again, gone, unreadable };
  Notice notice() const { return notice_; }

  const Position& position() const { return position_; }
  // The page is shown from `position` by the next redraw_page; the viewer starts at the
  // document's first line (tests place the page directly).
  void set_position(const Position& position) { position_ = position; }

  Console& console;
  Window& window;

  // The page's colours as the document's codes take them, and the name the status line shows.
  const PageAttributes& attributes() const { return attributes_; }
  std::string_view document_name() const { return document_name_; }
  // The work text of the bars, 78 characters, kept in one storage from frame to frame.
  const std::string& bar_text() const { return bar_text_; }
  // The clock the work indicator goes by, in seconds: the system's steady clock unless a test
  // gives a virtual one.
  void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }
  static constexpr double working_delay = 0.5;

 private:
  Step go_home();
  Step go_end();
  // Lines longer than the window step (navigation.cpp).
  Step move_to_line(int32_t start, int64_t number);
  Step jump_forward(int64_t number);
  Step jump_back(int64_t number);
  bool progress_blocked(const Window::Found& found, int16_t line_delta) const;
  // read_window with the top kept: the window loaded around the top line and the line
  // `line_delta` lines from it found (`found`), or, where a line longer than the window step is
  // in the way, the step that moves to a line instead.
  std::optional<Step> reread_at_top(Window::Found& found, int16_t line_delta);
  [[noreturn]] void leave();

  Position position_;

  // How the page and the frame look.
  ColourScheme colour_scheme_;
  PageAttributes attributes_;
  std::string document_name_;  // as the status line shows it
  std::string bar_text_;

  std::function<double()> clock_;
  double key_time_ = 0;      // when the command being carried out was read
  bool work_shown_ = false;  // "Working" stands on the status line

  FileWatch* watch_ = nullptr;  // the followed file; nullptr: the document is read as opened
  Notice notice_ = Notice::none;
};

}  // namespace ziruda
