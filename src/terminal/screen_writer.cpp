#include "terminal/screen_writer.h"

#include <algorithm>

namespace ziruda {

std::string ScreenWriter::frame(const Screen& next) {
  if (!page_fits(terminal_.options())) {
    if (notice_shown_) return {};
    std::string out;
    terminal_.notice(shown_, out);
    notice_shown_ = true;
    last_screen_valid_ = false;
    return out;
  }
  notice_shown_ = false;
  if (shown_.known && last_screen_valid_ && next.bytes == last_screen_.bytes &&
      next.cursor_row == last_screen_.cursor_row &&
      next.cursor_column == last_screen_.cursor_column)
    return {};
  last_screen_ = next;
  last_screen_valid_ = true;
  return planner_.frame(terminal_, shown_, next);
}

std::string ScreenWriter::last_frame(const Screen& screen, int terminal_rows) {
  Screen last = screen;
  if (!last.cursor_on_screen()) {
    // Parked below the page: the row under it where the terminal has one, else the last row.
    last.cursor_row = terminal_.shown_rows();
    last.cursor_column = 1;
  } else {
    last.cursor_row = std::min(last.cursor_row, terminal_.shown_rows());  // a row it has
  }
  shown_.cursor_visible = -1;  // shown in any case: the terminal's user needs it now
  last_screen_valid_ = false;
  std::string out;
  if (shown_.known) terminal_.whole_screen_region(shown_, out);
  out += planner_.frame(terminal_, shown_, last);
  terminal_.hand_back(shown_, !screen.cursor_on_screen() && terminal_rows > screen_rows, out);
  return out;
}

}  // namespace ziruda
