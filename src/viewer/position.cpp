#include <algorithm>
#include <string>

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

// The widest number: "%" and the ten digits of 2 147 483 647.
constexpr int widest_number = 11;
constexpr int number_positions = 6;  // a number up to six digits, right-aligned in them
// Where the label starts with the widest number after it.
constexpr int leftmost_label_column = line_label_column - (widest_number - number_positions);

}  // namespace

// A number wider than its six positions still ends in column 78: it and its label move left
// over the blanks of the bar, and the bar's own cells come back as it narrows again.
void Viewer::show_line_number() {
  const std::string number = Console::format_number(position_.top_line_number);
  const int widening = std::clamp(static_cast<int>(number.size()) - number_positions, 0,
                                  widest_number - number_positions);
  const int label_column = line_label_column - widening;
  status_text(bar_text_, document_name_);
  std::string field =
      bar_text_.substr(static_cast<std::size_t>(leftmost_label_column - 2),
                       static_cast<std::size_t>(label_column - leftmost_label_column));
  field += line_label;
  field += ' ';
  field += number;
  console.position_cursor(1, leftmost_label_column);
  console.print(field);
}

Step Viewer::redraw_page() {
  hide_cursor(console);
  render_page(window.window_buffer(), window.line_starts(), position_.top_index,
              position_.column_offset, attributes_, console.screen());
  clear_work();
  show_notice();
  show_position();
  // The markers were printed through the cursor; park it again so that none shows while the
  // viewer waits for a key.
  hide_cursor(console);
  return step::CommandLoop{};
}

void Viewer::show_position() {
  // Printed in the bar colours, which every show_position leaves set.
  show_line_number();

  show_marker(console, 1, 1, position_.column_offset > 0, cp437::left_arrow);
  show_marker(console, 25, 1, position_.top_line_number > 1, cp437::up_arrow);

  // Until the lines are counted only the window can tell: "?" at its last full page. Once they
  // are, the count decides, also for a document without a line feed: never "?" again.
  if (!window.lines_counted()) {
    show_marker(console, 25, 80, true,
                window.last_page_top() > position_.top_index ? cp437::down_arrow : '?');
  } else {
    show_marker(console, 25, 80, window.last_page_top_number() > position_.top_line_number,
                cp437::down_arrow);
  }

  set_bar_colours(console, colour_scheme_);
}

}  // namespace ziruda
