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

#include "console/colours.h"
#include "console/console.h"
#include "document/file_watch.h"
#include "document/window.h"
#include "viewer/attribute_sets.h"

namespace ziruda {

enum class Step {
  read_window,
  move_window,
  move_top_to,
  redraw_page,
  command_loop,
  await_command,
  reload_document
};

// How read_window chooses the top line.
enum class Reposition : int16_t {
  keep = 0,   // the line at top_offset, moved by line_delta
  start = 1,  // the document's first line (Home)
  end = 2,    // the last full page (End)
};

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
  // Reads and indexes the window, chooses the top line by reposition_mode; continues with
  // redraw_page.
  Step read_window();
  // Takes one window step toward move_direction; continues with read_window.
  Step move_window();
  // Makes requested_index the top line, moving the window when needed; continues with
  // move_window or redraw_page.
  Step move_top_to();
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

  Console& console;
  Window& window;

  // The page's position in the document.
  int16_t top_index = 1;        // the line table entry of the top line
  int32_t top_line_number = 1;  // its number in the document
  int32_t top_offset = 0;       // its file offset, kept across a window step
  int16_t requested_index = 0;  // the entry a command asks for as the top line
  int16_t line_delta = 0;       // how far the command moves the top line
  Direction move_direction = Direction::back;
  Reposition reposition_mode = Reposition::keep;
  int16_t column_offset = 0;  // the sideways scroll, 0 to 32767

  // How the page and the frame look.
  ColourScheme colour_scheme;
  PageAttributes attributes;
  std::string document_name;  // as the status line shows it
  std::string bar_text;       // the work text of the bars, 78 characters

  // The clock the work indicator goes by, in seconds (tests give a virtual one).
  std::function<double()> clock;
  static constexpr double working_delay = 0.5;
  double key_time = 0;      // when the command being carried out was read
  bool work_shown = false;  // "Working" stands on the status line

  // The file a preview follows (nullptr: the document is read as it was opened), and what the
  // status line tells of it.
  FileWatch* watch = nullptr;
  enum class Notice { none, read_again, gone, unreadable };
  Notice notice = Notice::none;

 private:
  Step go_home();
  Step go_end();
  // Lines longer than the window step (navigation.cpp).
  Step move_to_line(int32_t start, int64_t number);
  Step jump_forward(int64_t number);
  Step jump_back(int64_t number);
  bool top_follows_line_feed() const;
  bool progress_blocked(const Window::Found& found) const;
  // read_window with the top kept: the window loaded around the top line and the line asked
  // for found in it (`found`), or, where a line longer than the window step is in the way, the
  // step that moves to a line instead.
  std::optional<Step> reread_at_top(Window::Found& found);
  [[noreturn]] void leave();
};

}  // namespace ziruda
