#include "viewer/position.h"

#include "document/window.h"
#include "viewer/frame.h"
#include "viewer/render.h"

namespace ziruda {

namespace {

constexpr char up_arrow = 24, down_arrow = 25, left_arrow = 27;

// A marker that applies: bright white on magenta; one that does not: a blank, black on black.
void show_marker(Console& console, int row, int column, bool shown, char marker) {
  console.position_cursor(row, column);
  if (shown) {
    console.set_colours(15, 5);
    console.print(std::string_view(&marker, 1));
  } else {
    console.set_colours(0, 0);
    console.print(" ");
  }
}

}  // namespace

Step redraw_page(State& s) {
  hide_cursor(s.console);
  render_page(s.attribute_stack, s.attribute_table, s.line_starts, s.top_index, s.window_buffer,
              s.column_offset, s.video_segment, s.console.screen());
  show_position(s);
  // The markers were printed through the cursor; park it again so that none shows while the
  // viewer waits for a key.
  hide_cursor(s.console);
  return Step::command_loop;
}

void show_position(State& s) {
  Console& console = s.console;
  // Printed in the bar colours, which every show_position leaves set.
  console.position_cursor(1, 73);
  console.print(Console::format_number(s.top_line_number));

  show_marker(console, 1, 1, s.column_offset > 0, left_arrow);
  show_marker(console, 25, 1, s.top_line_number > 1, up_arrow);

  // Until the lines are counted only the window can tell: "?" at its last full page.
  if (s.total_lines == 0) {
    show_marker(console, 25, 80, true, last_page_top(s) > s.top_index ? down_arrow : '?');
  } else {
    const int64_t last_top = int64_t{s.last_line_form_feed} + s.total_lines - 22;
    show_marker(console, 25, 80, last_top > s.top_line_number, down_arrow);
  }

  set_bar_colours(s);
}

}  // namespace ziruda
