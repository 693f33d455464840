#include "page_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "console/colours.h"
#include "viewer/attribute_sets.h"

namespace ziruda::test {

namespace {

DocumentFile open_file(const std::string& path) {
  OpenOutcome opened = DocumentFile::open(path);
  if (!opened.file) throw std::runtime_error("cannot open " + path);
  return std::move(*opened.file);
}

}  // namespace

ViewerFixture::ViewerFixture(int mode)
    : console(device),
      file(open_file(dir.write("ZIRUDA.TXT", ""))),
      window(file),
      viewer(console, window, mode == 3 ? ColourScheme::colour : ColourScheme::plain,
             mode == 7 ? mono_attribute_set : colour_attribute_set,
             std::string("ZIRUDA.TXT") + '\0'),
      s(viewer) {}

void ViewerFixture::draw_frame() {
  use_colours(console, colours::screen);
  console.clear_screen();
  viewer.draw_frame();
}

void ViewerFixture::load_document(std::string_view bytes, bool counted) {
  ASSERT_LE(bytes.size(), std::size_t{window_size});
  file = open_file(dir.write("ZIRUDA.TXT", bytes));
  window.place_at_start();
  window.load();
  if (!counted) {
    window.total_lines = 0;
    window.lines_counted = false;
  }
  s.top_index = 1;
  s.top_line_number = 1;
  s.column_offset = 0;
}

void ViewerFixture::redraw() {
  EXPECT_EQ(s.redraw_page(), Step::command_loop);
}

}  // namespace ziruda::test
