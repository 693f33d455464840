#include "page_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "document/line_index.h"
#include "driver/attribute_sets.h"
#include "viewer/frame.h"
#include "viewer/position.h"

namespace ziruda::test {

Viewer::Viewer(int mode) : console(device), state(std::make_unique<State>(console)), s(*state) {
  s.video_mode = static_cast<int16_t>(mode);
  s.video_segment = mode == 7 ? mono_segment : colour_segment;
  s.colour_scheme = mode == 3 ? 2 : 0;
  const AttributeSet& set = mode == 7 ? mono_attribute_set : colour_attribute_set;
  for (int i = 0; i <= 33; ++i) s.attribute_table.at(i) = set[static_cast<std::size_t>(i)];
  s.attribute_stack.at(1) = 32;
  s.window_buffer.fill(' ');
  s.document_name = std::string("ZIRUDA.TXT") + '\0';
  s.bar_text.assign(78, ' ');
  s.top_index = 1;
  s.top_line_number = 1;
}

void Viewer::draw_frame() {
  console.set_colours(7, 0);
  console.clear_screen();
  ziruda::draw_frame(s);
}

void Viewer::load_document(std::string_view bytes, bool counted) {
  ASSERT_LE(bytes.size(), std::size_t{window_size});
  std::copy(bytes.begin(), bytes.end(), s.window_buffer.begin());
  s.document_size = static_cast<int32_t>(bytes.size());
  s.window_start = 0;
  s.window_length = static_cast<int16_t>(bytes.size());
  s.window_at_start = 1;
  s.window_at_end = 1;
  s.line_starts.at(1) = 0;
  index_lines(s.window_length, s.complete_lines, s.line_starts, 2, s.window_buffer);
  s.last_line_form_feed =
      s.complete_lines > 0 && s.window_buffer[s.line_starts.at(s.complete_lines)] == 12 ? 1 : 0;
  s.total_lines = counted ? s.complete_lines : 0;
  s.top_index = 1;
  s.top_line_number = 1;
  s.column_offset = 0;
}

void Viewer::redraw() {
  EXPECT_EQ(redraw_page(s), Step::command_loop);
}

}  // namespace ziruda::test
