#pragma once
// The text page turned into the bytes a terminal needs to show it: only the cells that differ
// from what the terminal shows already, with the fewest cursor moves and colour changes, a
// vertical shift of the page done by scrolling rows 2 to 24 where that is shorter. A blank
// looks the same in any foreground colour: blanks that differ only there count as shown.
//
// The frame planner chooses how each frame is drawn (console/frame_planner.h); the terminal
// writer turns that into the terminal's bytes (console/terminal_writer.h).
//
// On a terminal larger than the page the page is drawn centred. On one smaller than the page a
// short notice takes its place ("needs 80 x 25; now W x H"): the screen goes on changing
// unseen, and the first frame once the terminal is large enough again draws all of it.
#include <string>

#include "console/screen.h"
#include "terminal/frame_planner.h"
#include "terminal/terminal_writer.h"

namespace ziruda {

class ScreenWriter {
 public:
  explicit ScreenWriter(const WriterOptions& options) : terminal_(options) {}

  // The bytes that turn what the terminal shows into `next`. The first frame, and the first after
  // repaint_all(), clears the terminal and draws every cell; on a terminal too small for the
  // page, the notice once.
  std::string frame(const Screen& next);
  // The terminal's contents can no longer be trusted (a resize, a resume).
  void repaint_all() {
    shown_.known = false;
    notice_shown_ = false;
  }
  // The page's last row, as the terminal counts its rows.
  int last_page_row_on_terminal() const {
    return terminal_.shown_rows() + terminal_.origin().rows_before;
  }
  // The terminal has a new size: everything is drawn again, centred where it is larger.
  void resize_terminal(int rows, int columns) {
    terminal_.resize(rows, columns);
    repaint_all();
  }
  // The last frame: `screen` with the cursor shown at its position (below the page when it is
  // parked there), colours and scrolling region back to the terminal's own. On a terminal too
  // small for the page, as much of it as fits, which stays to be read.
  std::string last_frame(const Screen& screen, int terminal_rows);

 private:
  TerminalWriter terminal_;
  TerminalState shown_;  // what the terminal shows
  FramePlanner planner_;
  // The screen the last frame brought the terminal to: the same screen again needs nothing
  // (the key loop presents the screen before every key test).
  Screen last_screen_;
  bool last_screen_valid_ = false;
  bool notice_shown_ = false;  // the terminal shows the notice of its size
};

}  // namespace ziruda
