/*
 * Builds a viewer over a real file in a temporary folder and takes it as far as a drawn page. The
 * window and the viewer are set up once, over an empty document. Loading a document rewrites that
 * file, reopens it into the same member and refills the same window, so the viewer needs no
 * rebuilding.
 */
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

// The initialisers rely on the order in which the members are declared: dir must exist before file
// is written, and file before window.
ViewerFixture::ViewerFixture(int mode, std::string_view document_name)
    : console(device),
      file(open_file(dir.write("ZIRUDA.TXT", ""))),
      window(file),
      viewer(console, window, mode == 3 ? ColourScheme::colour : ColourScheme::plain,
             mode == 7 ? mono_attribute_set : colour_attribute_set, document_name),
      s(viewer) {
  attributes.load(mode == 7 ? mono_attribute_set : colour_attribute_set);
}

void ViewerFixture::draw_frame() {
  use_colours(console, colours::screen);
  console.clear_screen();
  viewer.draw_frame();
}

void ViewerFixture::load_document(std::string_view bytes, bool count_lines) {
  file = open_file(dir.write("ZIRUDA.TXT", bytes));
  window.place_at_start();
  window.load();
  if (count_lines && !window.lines_counted()) {
    window.count_lines();
    window.load();  // counting used the window's buffer
  }
  s.set_position(Position{});
}

void ViewerFixture::redraw() {
  EXPECT_EQ(s.redraw_page(), Step{step::CommandLoop{}});
}

}  // namespace ziruda::test
