// The steps that move the page through the document: the window is placed, loaded and searched
// by the document layer; the page's position is the viewer's own.
//
// Lines longer than the window step. A window step moves 16384 bytes, so it cannot go past a
// line longer than that, nor find the line before one. Where a step would lose the top line or
// gain no line, the window moves to a line instead: forward, to the line asked for or to the
// long line the window ends in, whichever comes first; from a long line on top, to the line
// after it (its end searched for once); back from a line with a long line before it, to that
// line's start (searched for once, back from the top). The page then shows the long line's first
// bytes on its first row and the rest of the window below it.
#include <algorithm>

#include "base/checked_int.h"
#include "document/line_rule.h"
#include "viewer/viewer.h"

namespace ziruda {

Step Viewer::move_to_line(int32_t start, int64_t number) {
  top_index = window.load_at_line(start);
  top_offset = start;
  top_line_number = to_i32(number);
  return Step::redraw_page;
}

Step Viewer::jump_forward(int64_t number) {
  // A top inside a line (a window with no line start at all) is searched from its line's start,
  // where the line rule's flag is known.
  const int32_t start = top_offset > 0 && !top_follows_line_feed()
                            ? window.line_holding(top_offset - 1).start
                            : top_offset;
  const int32_t end = window.end_of_line(start);
  // The top line is the document's last: nothing follows, and it stays on top (the window
  // placed at it again, as the search may have followed a step).
  if (end >= window.document_size()) return move_to_line(start, number);
  return move_to_line(end, number + 1);
}

Step Viewer::jump_back(int64_t number) {
  const Window::LineHolding before = window.line_before(top_offset);
  // A top that only seemed a line start (the window began inside a joined line) moves to the
  // start of its own line, which has its number.
  return move_to_line(before.start, before.ends_the_line ? number - 1 : number);
}

bool Viewer::top_follows_line_feed() const {
  const int64_t before = int64_t{top_offset} - 1 - window.window_start;
  // Outside the window the top came from a line table entry, which follows a line feed.
  if (before < 0 || before >= window.window_length) return true;
  return window.window_buffer[static_cast<std::size_t>(before)] == line_feed;
}

std::optional<Step> Viewer::reread_at_top(Window::Found& found) {
  window.load_around(top_offset);
  const int64_t before = int64_t{top_line_number} - line_delta;
  found = window.find_line(top_offset, before, line_delta);
  if (line_delta != 0 && progress_blocked(found)) {
    if (line_delta < 0) return jump_back(before);
    // The window step gained no line: the window ends inside a line longer than the step.
    const int64_t top_now = found.index - line_delta;
    if (top_now > window.complete_lines) return jump_forward(before);
    const int64_t wanted = std::min<int64_t>(found.index, window.complete_lines + 1);
    return move_to_line(window.window_start + window.line_starts.at(to_i16(wanted)),
                        before + (wanted - top_now));
  }
  if (line_delta < 0 && !window.window_at_end && found.index > window.last_page_top() &&
      found.index >= 1 && found.index <= window.complete_lines + 1) {
    // Going back into a window that ends inside a long line: a page from the line asked for
    // would run into that line, so the window moves to the line asked for.
    return move_to_line(window.window_start + window.line_starts.at(to_i16(found.index)),
                        found.number);
  }
  return std::nullopt;
}

Step Viewer::read_window() {
  int64_t index = 1;
  int64_t number = top_line_number;
  switch (reposition_mode) {
    case Reposition::keep: {
      Window::Found found{};
      if (const std::optional<Step> moved = reread_at_top(found)) return *moved;
      index = found.index;
      number = found.number;
      break;
    }
    case Reposition::start:
      window.load();
      break;
    case Reposition::end:
      window.load_end();
      if (!window.window_at_start && window.line_starts.at(1) == window.window_length) {
        // No line starts in the document's last window: its last line is longer than the
        // window. The page shows that line's start.
        const Window::LineHolding last = window.last_line();
        return move_to_line(last.start, int64_t{window.total_lines} + (last.ends_the_line ? 0 : 1));
      }
      index = window.last_page_top();
      number = int64_t{window.total_lines} - 22 + window.last_line_form_feed;
      break;
  }

  // Bound the top; the number moves with it, so that it names the top line.
  const int top = window.last_page_top();
  int64_t bounded = index;
  if (bounded > top) bounded = top;
  if (bounded < 1) bounded = 1;
  // A step forward into the end window whose last page stands at the top line: the top goes on
  // toward the last line, as it does within the end window, rather than stay.
  const int64_t top_before = index - line_delta;
  if (reposition_mode == Reposition::keep && line_delta > 0 && window.window_at_end &&
      bounded <= top_before && top_before >= 1 && top_before < window.complete_lines)
    bounded = std::min<int64_t>(index, window.complete_lines);
  top_index = to_i16(bounded);
  top_line_number = to_i32(number + (bounded - index));
  return Step::redraw_page;
}

Step Viewer::move_window() {
  top_offset = to_i32(int64_t{window.window_start} + window.line_starts.at(top_index));
  const int64_t number = int64_t{top_line_number} - line_delta;  // the top line's own
  const int32_t next_start = window.step_start(move_direction, top_offset);
  if (move_direction == Direction::forward) {
    // The top line runs on past the window: the next line is after its end.
    if (top_index > window.complete_lines) return jump_forward(number);
    const int last_start = window.complete_lines + 1;  // the line the window ends in
    const int tail = window.window_length - window.line_starts.at(to_i16(last_start));
    if (next_start > top_offset || tail >= window_step) {
      const int wanted = std::min(int{requested_index}, last_start);
      return move_to_line(window.window_start + window.line_starts.at(to_i16(wanted)),
                          number + (wanted - top_index));
    }
  } else {
    const int32_t next_end =
        next_start + std::min<int32_t>(window_size, window.document_size() - next_start);
    if (top_offset >= next_end) {
      // The step back would lose the top line: the line before it, or the window's first line,
      // is longer than the step.
      if (top_index > 1)
        return move_to_line(window.window_start + window.line_starts.at(1),
                            number - (top_index - 1));
      return jump_back(number);
    }
  }
  window.step(move_direction, top_offset);
  return Step::read_window;
}

// After a window step: the top line did not move although a line lies in the direction of the
// move (the page is bounded at the window's end or start, not at the document's).
bool Viewer::progress_blocked(const Window::Found& found) const {
  const int64_t top_now = found.index - line_delta;  // the top line's entry in the new window
  if (line_delta > 0) return !window.window_at_end && window.last_page_top() <= top_now;
  // Back: no line start before the top in the window (the top is its first line, or lies before
  // it, inside a joined line that the window's first line feed seems to end).
  return !window.window_at_start && top_now <= 1;
}

Step Viewer::move_top_to() {
  const int top = window.last_page_top();
  int requested = requested_index;
  bool forward = false;
  bool backward = false;
  // Below the window's last page, moving down (a window that ends in a long line may have its
  // last page above the top line).
  if (requested > top && requested > top_index) {
    if (!window.window_at_end)
      forward = true;
    else if (requested > window.complete_lines)
      // Never above the top: a window at the end that holds only the top line keeps it.
      requested = std::max<int>(window.complete_lines, top_index);
  }
  // Made second, so it decides when both apply (only when top is below 0).
  if (requested < 1) {
    if (window.window_at_start) {
      // The first line: no move, even where the window's last page lies above its start (a
      // line longer than the window follows).
      requested = 1;
      forward = false;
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
