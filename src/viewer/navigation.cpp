// The steps that move the page through the document: the window is placed, loaded and searched
// by the document layer; the page's position is the viewer's own.
#include "base/checked_int.h"
#include "viewer/viewer.h"

namespace ziruda {

Step Viewer::read_window() {
  int64_t index = 1;
  int64_t number = top_line_number;
  switch (reposition_mode) {
    case Reposition::keep: {
      window.load_around(top_offset);
      const Window::Found found =
          window.find_line(top_offset, int64_t{top_line_number} - line_delta, line_delta);
      index = found.index;
      number = found.number;
      break;
    }
    case Reposition::start:
      window.load();
      break;
    case Reposition::end:
      window.load_end();
      index = window.last_page_top();
      number = int64_t{window.total_lines} - 22 + window.last_line_form_feed;
      break;
  }

  // Bound the top; the number moves with it, so that it names the top line.
  const int top = window.last_page_top();
  int64_t bounded = index;
  if (bounded > top) bounded = top;
  if (bounded < 1) bounded = 1;
  top_index = to_i16(bounded);
  top_line_number = to_i32(number + (bounded - index));
  return Step::redraw_page;
}

Step Viewer::move_window() {
  top_offset = to_i32(int64_t{window.window_start} + window.line_starts.at(top_index));
  window.step(move_direction, top_offset);
  return Step::read_window;
}

Step Viewer::move_top_to() {
  const int top = window.last_page_top();
  int requested = requested_index;
  bool forward = false;
  bool backward = false;
  if (requested > top) {
    if (!window.window_at_end)
      forward = true;
    else if (requested > window.complete_lines)
      requested = window.complete_lines;
  }
  // Made second, so it decides when both apply (only when top is below 0).
  if (requested < 1) {
    if (window.window_at_start) {
      requested = 1;
    } else {
      backward = true;
      forward = false;
    }
  }
  requested_index = to_i16(requested);
  line_delta = to_i16(requested - top_index);
  top_line_number = to_i32(int64_t{top_line_number} + line_delta);
  if (forward || backward) {
    move_direction = forward ? Direction::forward : Direction::back;
    return Step::move_window;
  }
  top_index = to_i16(requested);
  return Step::redraw_page;
}

}  // namespace ziruda
