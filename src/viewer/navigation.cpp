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
  position_.top_index = window.load_at_line(start);
  position_.top_offset = start;
  position_.top_line_number = to_i32(number);
  return step::RedrawPage{};
}

Step Viewer::jump_forward(int64_t number) {
  const int32_t top_offset = position_.top_offset;
  // A top inside a line (a window with no line start at all) is searched from its line's start,
  // where the line rule's flag is known.
  const int32_t start = top_offset > 0 && !window.follows_line_feed(top_offset)
                            ? window.line_holding(top_offset - 1).start
                            : top_offset;
  const int32_t end = window.end_of_line(start);
  // The top line is the document's last: nothing follows, and it stays on top (the window
  // placed at it again, as the search may have followed a step).
  if (end >= window.document_size()) return move_to_line(start, number);
  return move_to_line(end, number + 1);
}

Step Viewer::jump_back(int64_t number) {
  const Window::LineHolding before = window.line_before(position_.top_offset);
  // A top that only seemed a line start (the window began inside a joined line) moves to the
  // start of its own line, which has its number.
  return move_to_line(before.start, before.ends_the_line ? number - 1 : number);
}

std::optional<Step> Viewer::reread_at_top(Window::Found& found, int16_t line_delta) {
  const int32_t top_offset = position_.top_offset;
  window.load_around(top_offset);
  const int64_t before = int64_t{position_.top_line_number} - line_delta;
  found = window.find_line(top_offset, before, line_delta);
  if (line_delta != 0 && progress_blocked(found, line_delta)) {
    if (line_delta < 0) return jump_back(before);
    // The window step gained no line: the window ends inside a line longer than the step.
    const int64_t top_now = found.index - line_delta;
    if (top_now > window.complete_lines()) return jump_forward(before);
    const int64_t wanted = std::min<int64_t>(found.index, window.complete_lines() + 1);
    return move_to_line(window.offset_of(to_i16(wanted)), before + (wanted - top_now));
  }
  if (line_delta < 0 && !window.window_at_end() && found.index > window.last_page_top() &&
      found.index >= 1 && found.index <= window.complete_lines() + 1) {
    // Going back into a window that ends inside a long line: a page from the line asked for
    // would run into that line, so the window moves to the line asked for.
    return move_to_line(window.offset_of(to_i16(found.index)), found.number);
  }
  return std::nullopt;
}

Step Viewer::read_window(const step::ReadWindow& read) {
  int64_t index = 1;
  int64_t number = position_.top_line_number;
  switch (read.reposition_mode) {
    case Reposition::keep: {
      Window::Found found{};
      if (const std::optional<Step> moved = reread_at_top(found, read.line_delta)) return *moved;
      index = found.index;
      number = found.number;
      break;
    }
    case Reposition::start:
      window.load();
      break;
    case Reposition::end:
      window.load_end();
      if (window.starts_no_line()) {
        // The document's last line is longer than the window: the page shows that line's
        // start.
        const Window::LineHolding last = window.last_line();
        return move_to_line(last.start,
                            int64_t{window.total_lines()} + (last.ends_the_line ? 0 : 1));
      }
      index = window.last_page_top();
      number = window.last_page_top_number();
      break;
  }

  // Bound the top; the number moves with it, so that it names the top line.
  const int top = window.last_page_top();
  int64_t bounded = index;
  if (bounded > top) bounded = top;
  if (bounded < 1) bounded = 1;
  // A step forward into the end window whose last page stands at the top line: the top goes on
  // toward the last line, as it does within the end window, rather than stay.
  const int64_t top_before = index - read.line_delta;
  if (read.reposition_mode == Reposition::keep && read.line_delta > 0 && window.window_at_end() &&
      bounded <= top_before && top_before >= 1 && top_before < window.complete_lines())
    bounded = std::min<int64_t>(index, window.complete_lines());
  position_.top_index = to_i16(bounded);
  position_.top_line_number = to_i32(number + (bounded - index));
  return step::RedrawPage{};
}

Step Viewer::move_window(const step::MoveWindow& move) {
  const int16_t top_index = position_.top_index;
  const int32_t top_offset = window.offset_of(top_index);
  position_.top_offset = top_offset;
  const int64_t number = int64_t{position_.top_line_number} - move.line_delta;  // the top line's
  const int32_t next_start = window.step_start(move.move_direction, top_offset);
  if (move.move_direction == Direction::forward) {
    // The top line runs on past the window: the next line is after its end.
    if (top_index > window.complete_lines()) return jump_forward(number);
    const int last_start = window.complete_lines() + 1;  // the line the window ends in
    if (next_start > top_offset || window.tail_length() >= window_step) {
      const int wanted = std::min(int{move.requested_index}, last_start);
      return move_to_line(window.offset_of(wanted), number + (wanted - top_index));
    }
  } else {
    const int32_t next_end =
        next_start + std::min<int32_t>(window_size, window.document_size() - next_start);
    if (top_offset >= next_end) {
      // The step back would lose the top line: the line before it, or the window's first line,
      // is longer than the step.
      if (top_index > 1) return move_to_line(window.offset_of(1), number - (top_index - 1));
      return jump_back(number);
    }
  }
  window.step(move.move_direction, top_offset);
  return step::ReadWindow{Reposition::keep, move.line_delta};
}

// After a window step: the top line did not move although a line lies in the direction of the
// move (the page is bounded at the window's end or start, not at the document's).
bool Viewer::progress_blocked(const Window::Found& found, int16_t line_delta) const {
  const int64_t top_now = found.index - line_delta;  // the top line's entry in the new window
  if (line_delta > 0) return !window.window_at_end() && window.last_page_top() <= top_now;
  // Back: no line start before the top in the window (the top is its first line, or lies before
  // it, inside a joined line that the window's first line feed seems to end).
  return !window.window_at_start() && top_now <= 1;
}

Step Viewer::move_top_to(const step::MoveTopTo& move) {
  const int top = window.last_page_top();
  const int top_index = position_.top_index;
  int requested = move.requested_index;
  bool forward = false;
  bool backward = false;
  // Below the window's last page, moving down (a window that ends in a long line may have its
  // last page above the top line).
  if (requested > top && requested > top_index) {
    if (!window.window_at_end())
      forward = true;
    else if (requested > window.complete_lines())
      // Never above the top: a window at the end that holds only the top line keeps it.
      requested = std::max<int>(window.complete_lines(), top_index);
  }
  // Made second, so it decides when both apply (only when top is below 0).
  if (requested < 1) {
    if (window.window_at_start()) {
      // The first line: no move, even where the window's last page lies above its start (a
      // line longer than the window follows).
      requested = 1;
      forward = false;
    } else {
      backward = true;
      forward = false;
    }
  }
  const int16_t line_delta = to_i16(requested - top_index);
  position_.top_line_number = to_i32(int64_t{position_.top_line_number} + line_delta);
  if (forward || backward)
    return step::MoveWindow{to_i16(requested), line_delta,
                            forward ? Direction::forward : Direction::back};
  position_.top_index = to_i16(requested);
  return step::RedrawPage{};
}

}  // namespace ziruda
