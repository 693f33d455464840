#include "console/cp437.h"
#include "console/cursor.h"
#include "viewer/frame.h"
#include "viewer/render.h"
#include "viewer/viewer.h"

namespace ziruda {

namespace {

// A marker that applies, and the blank of one that does not.
void show_marker(Console& console, int row, int column, bool shown, char marker) {
  console.position_cursor(row, column);
  if (shown) {
    use_colours(console, colours::marker_shown);
    console.print(std::string_view(&marker, 1));
  } else {
    use_colours(console, colours::marker_hidden);
    console.print(" ");
  }
}

}  // namespace

Step Viewer::redraw_page() {
  hide_cursor(console);
  render_page(window.window_buffer, window.line_starts, top_index, column_offset, attributes,
              console.screen());
  clear_work();
  show_position();
  // The markers were printed through the cursor; park it again so that none shows while the
  // viewer waits for a key.
  hide_cursor(console);
  return Step::command_loop;
}

void Viewer::show_position() {
  // Printed in the bar colours, which every show_position leaves set.
  console.position_cursor(1, 73);
  console.print(Console::format_number(top_line_number));

  show_marker(console, 1, 1, column_offset > 0, cp437::left_arrow);
  show_marker(console, 25, 1, top_line_number > 1, cp437::up_arrow);

  // Until the lines are counted only the window can tell: "?" at its last full page.
  if (window.total_lines == 0) {
    show_marker(console, 25, 80, true,
                window.last_page_top() > top_index ? cp437::down_arrow : '?');
  } else {
    const int64_t last_top = int64_t{window.last_line_form_feed} + window.total_lines - 22;
    show_marker(console, 25, 80, last_top > top_line_number, cp437::down_arrow);
  }

  set_bar_colours(console, colour_scheme);
}

}  // namespace ziruda
