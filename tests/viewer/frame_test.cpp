/*
 * Draws the frame through a fixture and reads rows 1 and 25 back, byte by byte and with their
 * attributes. Both bars fill columns 2 to 79, which is where the 78 characters in these tests come
 * from. The buffer behind bar_text() is checked too, as it must keep its length and its place in
 * memory.
 */
#include "viewer/frame.h"

#include <gtest/gtest.h>

#include "page_fixture.h"
#include "support/screen_text.h"

namespace ziruda {
namespace {

using test::row_bytes;

// Bytes 0x18, 0x19, 0x1b and 0x1a are the up, down, left and right arrows of the PC character set.
std::string legend_bytes() {
  std::string s = " KEYS:  Home, End, PgUp, PgDn, ";
  s += "\x18, \x19, \x1b, \x1a, Ctrl\x1b(\x1bx10), Ctrl\x1a(\x1ax10), Esc=exit ";
  return s;
}

TEST(Frame, LegendIsItsSeventeenPiecesInSeventyEightCharacters) {
  EXPECT_EQ(key_legend().size(), 78u);
  EXPECT_EQ(std::string(key_legend()), legend_bytes());
}

struct Scheme {
  int mode;
  uint8_t bar;
};

// Printed by name: the padding bytes of Scheme are never read.
void PrintTo(const Scheme& s, std::ostream* os) {
  *os << "mode " << s.mode;
}

class FrameBars : public ::testing::TestWithParam<Scheme> {};

TEST_P(FrameBars, CellMapsOfRowsOneAndTwentyFive) {
  test::ViewerFixture v(GetParam().mode);
  v.draw_frame();
  const Screen& screen = v.screen();
  const uint8_t bar = GetParam().bar;

  // 11 characters of name, a NUL, 53 spaces, "Line:" and 8 spaces make 78, which puts "Line:" at
  // column 67.
  std::string status = " ZIRUDA.TXT";
  status += '\0';
  status += std::string(53, ' ') + "Line:" + std::string(8, ' ');
  EXPECT_EQ(row_bytes(screen, 1, 2, 79), status);
  EXPECT_EQ(row_bytes(screen, 25, 2, 79), legend_bytes());
  for (int c = 2; c <= 79; ++c) {
    EXPECT_EQ(screen.cell(1, c).attribute, bar) << c;
    EXPECT_EQ(screen.cell(25, c).attribute, bar) << c;
  }
  // Columns 1 and 80 stay as the start-up clearing left them.
  for (int row : {1, 25})
    for (int c : {1, 80}) EXPECT_EQ(screen.cell(row, c), (Cell{' ', 0x07})) << row << "," << c;
  // No scrolling: the rows between are still blank.
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(row_bytes(screen, r), std::string(80, ' ')) << r;
  EXPECT_EQ(screen.cursor_row, 25);
  EXPECT_EQ(screen.cursor_column, 80);
  EXPECT_EQ(v.console.attribute(), bar);
}

INSTANTIATE_TEST_SUITE_P(ByColourScheme, FrameBars,
                         ::testing::Values(Scheme{3, 0x57}, Scheme{2, 0x70}, Scheme{7, 0x70}),
                         [](const auto& info) { return "mode" + std::to_string(info.param.mode); });

TEST(Frame, BarTextKeepsItsStorageAndEndsAsTheLegend) {
  test::ViewerFixture v(3);
  const char* storage = v.s.bar_text().data();
  v.draw_frame();
  EXPECT_EQ(v.s.bar_text(), legend_bytes());
  // The same address shows that the text was overwritten in place, not reallocated.
  EXPECT_EQ(v.s.bar_text().data(), storage);
}

TEST(Frame, BarTextIsCutOrPaddedToSeventyEight) {
  std::string bar(78, 'x');
  overwrite_bar_text(bar, "abc");
  EXPECT_EQ(bar, "abc" + std::string(75, ' '));
  overwrite_bar_text(bar, std::string(90, 'y'));
  EXPECT_EQ(bar, std::string(78, 'y'));
}

TEST(Frame, ALongNameShowsItsLastSixtyFourCharacters) {
  std::string name;
  for (int i = 0; i < 69; ++i) name += static_cast<char>('a' + i % 26);
  // The NUL counts as part of the name: 70 characters in all, of which the last 64 are 63 letters
  // and the NUL.
  name += '\0';
  test::ViewerFixture v(3, name);
  v.draw_frame();
  EXPECT_EQ(row_bytes(v.screen(), 1, 2, 66), " " + name.substr(name.size() - 64));
  EXPECT_EQ(row_bytes(v.screen(), 1, 67, 71), "Line:");
}

}  // namespace
}  // namespace ziruda
