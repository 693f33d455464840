/*
 * Checks how a line is centred in 80 columns and that printing it touches no cell beside it.
 */
#include "reporting/centred.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"
#include "support/scripted_device.h"

namespace ziruda {
namespace {

TEST(CentredLine, FirstColumnByLength) {
  // The column is 41 minus half the length rounded up. Lengths 35 and 36 both give 41 - 18 = 23,
  // so the spare blank of an odd length falls on the right.
  struct Case {
    int length, column;
  } cases[] = {{0, 41},  {24, 29}, {35, 23}, {36, 23}, {39, 21}, {43, 19}, {44, 19},
               {49, 16}, {56, 13}, {66, 8},  {78, 2},  {79, 1},  {80, 1}};
  for (const auto& c : cases) EXPECT_EQ(centred_column(c.length), c.column) << c.length;
}

TEST(CentredLine, WritesOnlyItsOwnCellsInTheCurrentColour) {
  ScriptedDevice device;
  Console con(device);
  con.position_cursor(11, 1);
  con.set_colours(2, 1);
  con.print(std::string(80, '.'));
  con.set_colours(15, 5);
  const std::string text(35, 'm');
  print_centred(con, 11, text);
  const Screen& screen = con.screen();
  // 22 dots, 35 letters and 23 dots fill the row, so the text covers columns 23 to 57 and the
  // cursor stops in 58.
  EXPECT_EQ(test::row_bytes(screen, 11), std::string(22, '.') + text + std::string(23, '.'));
  EXPECT_EQ(screen.cell(11, 22).attribute, 0x12);
  EXPECT_EQ(screen.cell(11, 23).attribute, 0x5F);
  EXPECT_EQ(screen.cell(11, 57).attribute, 0x5F);
  EXPECT_EQ(screen.cell(11, 58).attribute, 0x12);
  EXPECT_EQ(screen.cursor_column, 58);
  EXPECT_EQ(con.attribute(), 0x5F);
}

TEST(CentredLine, EmptyTextOnlyMovesTheCursor) {
  ScriptedDevice device;
  Console con(device);
  print_centred(con, 5, "");
  EXPECT_EQ(con.screen().cursor_row, 5);
  EXPECT_EQ(con.screen().cursor_column, 41);
}

}  // namespace
}  // namespace ziruda
