// Whole screens, every cell's character and attribute, against the files in golden/.
#include <gtest/gtest.h>

#include <string>

#include "page_fixture.h"
#include "support/position_edit.h"
#include "support/screen_text.h"

namespace ziruda {
namespace {

// A sample document of 30 lines with a little markup.
std::string sample_document() {
  // The literal breaks before End because E is a hex digit: without the break, the \x03 escape
  // would read on and swallow it.
  std::string doc =
      "\x01ZIRUDA\x01 - how to read this document\r\n"
      "\f\x0f\r\n"
      "\r\n"
      "Page through the text with \x19PgDn\x19 and \x19PgUp\x19, line by line with the\r\n"
      "arrows, and to the start or the end with \x03Home\x03 and \x03"
      "End\x03.\r\n"
      "\r\n";
  // Six line breaks come before this, so starting at 7 makes each label match its line number.
  for (int i = 7; i <= 30; ++i) doc += "Line " + std::to_string(i) + " of the sample.\r\n";
  return doc;
}

void expect_first_page(int mode, const std::string& golden) {
  test::ViewerFixture v(mode);
  v.draw_frame();
  v.load_document(sample_document());
  v.redraw();
  test::expect_golden_screen(v.screen(), "viewer/golden/" + golden);
}

TEST(GoldenScreen, FrameAndFirstPageInModeThree) {
  expect_first_page(3, "first_page_mode3.txt");
}
TEST(GoldenScreen, FrameAndFirstPageInModeSeven) {
  expect_first_page(7, "first_page_mode7.txt");
}
// Mode two pairs the plain colour scheme with the colour attribute set, a combination that modes
// three and seven do not cover.
TEST(GoldenScreen, FrameAndFirstPageInModeTwo) {
  expect_first_page(2, "first_page_mode2.txt");
}

TEST(GoldenScreen, ScrolledRightWithACutLine) {
  test::ViewerFixture v(3);
  v.draw_frame();
  std::string doc = "short\r\n";
  // Row i grows five characters at a time until it has at least 60 + 12 * i, giving 76, 86, 96 and
  // 111. With five columns scrolled off, row 1 keeps 71 and fits in 80, while row 2 keeps 81 and
  // is cut by a single character.
  for (int i = 1; i <= 4; ++i) {
    std::string line = "Row " + std::to_string(i) + ":";
    while (line.size() < 60 + 12 * static_cast<std::size_t>(i)) line += " word";
    doc += line + "\r\n";
  }
  doc +=
      "\x03"
      "Green codes count no column\x03, so this text shifts as the rest.\r\n";
  doc += "\fRule title, never shifted\r\n";
  doc += "after the rule\r\n";
  v.load_document(doc);
  // This must follow load_document, which puts the position back to its default.
  test::edit_position(v.s)->column_offset = 5;
  v.redraw();
  test::expect_golden_screen(v.screen(), "viewer/golden/scrolled_right_cut.txt");
}

TEST(GoldenScreen, PageWithMarkup) {
  test::ViewerFixture v(3);
  v.draw_frame();
  std::string doc;
  doc += "\x01Yellow\x01, \x02light red\x02, \x03white on green\x03, \x1cwhite on blue\x1c.\r\n";
  doc += "Nested: \x01one \x04two\x04 one again\x01 plain.\r\n";
  doc += "\vThis comment line is hidden\r\n";
  doc += "The line after the hidden one takes its row.\r\n";
  // Here \v comes after visible text, so the line keeps its row and loses just the remainder; a
  // line that starts with \v, as above, takes no row.
  doc += "Shown part\vhidden remainder\r\n";
  doc += "Next line, on its own row.\r\n";
  doc += "\f\r\n";
  doc += "Under a single rule.\r\n";
  doc += "\f\x0f\r\n";
  doc += "Under a double rule.\r\n";
  doc += "\f Chapter title \r\n";
  doc += "Tabs\tare\tdropped.\r\n";
  doc += "A bare line feed ends this line\n";
  // The document stops mid-line, so the page has to draw text that no line feed closes.
  doc += "The last line has no line break";
  v.load_document(doc);
  v.redraw();
  test::expect_golden_screen(v.screen(), "viewer/golden/markup.txt");
}

}  // namespace
}  // namespace ziruda
