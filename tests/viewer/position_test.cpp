#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "page_fixture.h"
#include "support/position_edit.h"
#include "support/screen_text.h"
#include "viewer/viewer.h"

namespace ziruda {
namespace {

using test::row_bytes;

constexpr Cell marker(uint8_t ch) {
  return {ch, 0x5F};
}
constexpr Cell no_marker{' ', 0x00};

std::string lines(int n) {
  std::string doc;
  for (int i = 1; i <= n; ++i) doc += "line " + std::to_string(i) + "\r\n";
  return doc;
}

TEST(Position, FirstPageShowsOneInColumnSeventyEight) {
  test::ViewerFixture v(3);
  v.draw_frame();
  v.load_document(lines(30));
  v.redraw();
  const Screen& screen = v.screen();
  EXPECT_EQ(row_bytes(screen, 1, 73, 78), "     1");
  for (int c = 73; c <= 78; ++c) EXPECT_EQ(screen.cell(1, c).attribute, 0x57) << c;
  EXPECT_EQ(screen.cell(1, 1), no_marker);
  EXPECT_EQ(screen.cell(25, 1), no_marker);
  EXPECT_EQ(screen.cell(25, 80), marker(25));
  EXPECT_EQ(row_bytes(screen, 2, 1, 6), "line 1");
  EXPECT_EQ(row_bytes(screen, 25, 2, 7), " KEYS:");  // the down marker scrolled nothing
  EXPECT_EQ(row_bytes(screen, 24, 1, 7), "line 23");
  // No cursor shows while the viewer waits for a key.
  EXPECT_FALSE(screen.cursor_on_screen());
}

TEST(Position, LeftMarkerFollowsTheScroll) {
  test::ViewerFixture v(3);
  v.draw_frame();
  v.load_document(lines(30));
  test::edit_position(v.s)->column_offset = 1;
  v.redraw();
  EXPECT_EQ(v.screen().cell(1, 1), marker(27));
  test::edit_position(v.s)->column_offset = 0;
  v.redraw();
  EXPECT_EQ(v.screen().cell(1, 1), no_marker);
}

TEST(Position, UpMarkerBelowTheFirstLine) {
  test::ViewerFixture v(3);
  v.draw_frame();
  v.load_document(lines(30));
  test::edit_position(v.s)->top_index = 2;
  test::edit_position(v.s)->top_line_number = 2;
  v.redraw();
  EXPECT_EQ(v.screen().cell(25, 1), marker(24));
  EXPECT_EQ(row_bytes(v.screen(), 1, 73, 78), "     2");
}

// A document whose first window has `complete_lines` complete lines, the last of them a
// form-feed rule joined with the line after it when `last_line_form_feed`, and `total_lines`
// line ends: the whole document when the two are equal; else, after the window's lines, a line
// longer than the window and the rest of the lines (0: a document whose lines are not counted).
std::string window_of(int complete_lines, bool last_line_form_feed, int32_t total_lines) {
  const int n = complete_lines;
  std::string doc =
      lines(n - 1) + (last_line_form_feed ? "\f\r\n" : "") + "line " + std::to_string(n) + "\r\n";
  if (total_lines == complete_lines) return doc;
  doc += std::string(window_size + 100, 'x') + "\r\n";
  if (total_lines > 0) doc += lines(total_lines - complete_lines - 1);
  return doc;
}

struct DownCase {
  const char* name;
  int complete_lines;
  int last_line_form_feed;
  int32_t total_lines;  // 0: not counted yet
  int top_index;
  int32_t top_line_number;
  Cell expected;
};

TEST(Position, DownMarker) {
  const DownCase cases[] = {
      // A whole window, counted at its first read: never "?".
      {"counted, above the last full page", 30, 0, 30, 7, 7, marker(25)},
      {"counted, at the last full page", 30, 0, 30, 8, 8, no_marker},
      {"counted, past the last full page", 30, 0, 30, 12, 12, no_marker},
      {"23 lines fill the first page", 23, 0, 23, 1, 1, no_marker},
      {"22 lines ending in a form feed line fill it too", 22, 1, 22, 1, 1, no_marker},
      {"24 lines do not", 24, 0, 24, 1, 1, marker(25)},
      // A larger document before its lines are counted: window indices decide.
      {"uncounted, above the window's last full page", 500, 0, 0, 477, 9000, marker(25)},
      {"uncounted, at the window's last full page", 500, 0, 0, 478, 9001, marker('?')},
      {"uncounted, past it at the document's end", 500, 0, 0, 490, 9013, marker('?')},
      // Counted by End: line numbers decide.
      {"after End, above the last page", 500, 0, 20000, 477, 19977, marker(25)},
      {"after End, at the last page", 500, 0, 20000, 478, 19978, no_marker},
      {"after End, past the last page", 500, 0, 20000, 490, 19990, no_marker},
      {"after End, a form feed last line moves the last page", 500, 1, 20000, 478, 19978,
       marker(25)},
  };
  for (const DownCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ViewerFixture v(3);
    Viewer& s = v.s;
    v.load_document(window_of(c.complete_lines, c.last_line_form_feed != 0, c.total_lines),
                    c.total_lines != 0);
    ASSERT_EQ(s.window.complete_lines(), c.complete_lines);
    ASSERT_EQ(s.window.last_line_form_feed(), c.last_line_form_feed != 0);
    ASSERT_EQ(s.window.total_lines(), c.total_lines);
    test::edit_position(s)->top_index = static_cast<int16_t>(c.top_index);
    test::edit_position(s)->top_line_number = c.top_line_number;
    s.show_position();
    EXPECT_EQ(v.screen().cell(25, 80), c.expected);
  }
}

// A document without a single line feed: "?" only until its lines are counted, at the first
// read of a document the window holds whole or by End's counting pass. Counted, 0 lines is a
// count like any other (mended: the marker tested the count for 0 and kept "?" for ever).
TEST(Position, DownMarkerOfADocumentWithoutLineFeeds) {
  struct Case {
    const char* name;
    std::size_t size;
    bool count_lines;
    Cell expected;
  } cases[] = {
      {"held whole by the first window: counted at once", 1000, false, no_marker},
      {"larger than the window, not counted yet", window_size + 100, false, marker('?')},
      {"larger than the window, counted", window_size + 100, true, no_marker},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ViewerFixture v(3);
    v.load_document(std::string(c.size, 'x'), c.count_lines);
    ASSERT_EQ(v.s.window.total_lines(), 0);
    v.s.show_position();
    EXPECT_EQ(v.screen().cell(25, 80), c.expected);
  }
}

// Every width a line number can have, widening and then narrowing again: six digits or fewer
// in their six positions after "Line:" as ever; a wider number after its "%" still ends in
// column 78 and takes its label left with it, over the bar's blanks, which come back as it
// narrows. The rest of row 1 (the name, the indicator in column 80), row 2 and the legend stay.
TEST(Position, LineNumbersOfEveryWidthEndInColumnSeventyEight) {
  test::ViewerFixture v(3);
  v.draw_frame();
  v.load_document(lines(30) + std::string(100, 'x') + "\r\n");  // a cut line: the indicator shows
  test::edit_position(v.s)->top_index = 9;
  test::edit_position(v.s)->top_line_number = 9;
  v.redraw();
  const Screen before = v.screen();
  ASSERT_EQ(row_bytes(before, 1, 62, 79), "     Line:      9 ");
  ASSERT_EQ(before.cell(1, 80).character, 26);  // the right arrow of a cut line
  struct Case {
    int32_t number;
    const char* field;  // row 1, columns 62 to 78
  };
  const Case cases[] = {
      {2, "     Line:      2"},         {21, "     Line:     21"},
      {214, "     Line:    214"},       {2147, "     Line:   2147"},
      {21474, "     Line:  21474"},     {214748, "     Line: 214748"},
      {2147483, "   Line: %2147483"},   {21474836, "  Line: %21474836"},
      {214748364, " Line: %214748364"}, {2147483647, "Line: %2147483647"},
  };
  std::vector<Case> widening_then_narrowing(std::begin(cases), std::end(cases));
  widening_then_narrowing.insert(widening_then_narrowing.end(), std::rbegin(cases),
                                 std::rend(cases));
  for (const Case& c : widening_then_narrowing) {
    SCOPED_TRACE(c.number);
    test::edit_position(v.s)->top_line_number = c.number;
    v.s.show_position();
    const Screen& screen = v.screen();
    EXPECT_EQ(row_bytes(screen, 1, 2, 61), row_bytes(before, 1, 2, 61));
    EXPECT_EQ(row_bytes(screen, 1, 62, 78), c.field);
    for (int column = 62; column <= 79; ++column)
      EXPECT_EQ(screen.cell(1, column).attribute, 0x57) << column;
    EXPECT_EQ(screen.cell(1, 79), before.cell(1, 79));
    EXPECT_EQ(screen.cell(1, 80), before.cell(1, 80));
    for (int column = 1; column <= 80; ++column)
      EXPECT_EQ(screen.cell(2, column), before.cell(2, column)) << column;
    EXPECT_EQ(row_bytes(screen, 25, 2, 79), row_bytes(before, 25, 2, 79));
  }
}

TEST(Position, MarkerColoursInEveryModeAndTheBarColoursRestored) {
  for (const int mode : {2, 3, 7}) {
    SCOPED_TRACE(mode);
    test::ViewerFixture v(mode);
    v.draw_frame();
    v.load_document(lines(40));
    test::edit_position(v.s)->column_offset = 3;
    test::edit_position(v.s)->top_index = 5;
    test::edit_position(v.s)->top_line_number = 5;
    v.redraw();
    const uint8_t bar = mode == 3 ? 0x57 : 0x70;
    EXPECT_EQ(v.screen().cell(1, 1), marker(27));
    EXPECT_EQ(v.screen().cell(25, 1), marker(24));
    EXPECT_EQ(v.screen().cell(25, 80), marker(25));
    EXPECT_EQ(v.screen().cell(1, 78), (Cell{'5', bar}));
    EXPECT_EQ(v.console.attribute(), bar);
    test::edit_position(v.s)->top_index = 1;
    test::edit_position(v.s)->top_line_number = 1;
    test::edit_position(v.s)->column_offset = 0;
    v.redraw();
    EXPECT_EQ(v.screen().cell(1, 1), no_marker);
    EXPECT_EQ(v.screen().cell(25, 1), no_marker);
    EXPECT_EQ(v.console.attribute(), bar);
  }
}

}  // namespace
}  // namespace ziruda
