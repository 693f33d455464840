/*
 * Checks the page renderer cell by cell against expected rows written by hand, then against
 * properties that must hold for random input. A test loads a document into a viewer fixture, sets
 * the scroll position or changes the attribute table, and only then draws, because drawing reads
 * all of these from the fixture. The table of cases describes a row as runs of text with an
 * attribute entry, which are expanded to cells and compared with the screen in both attribute
 * sets. Single tests cover the attribute stack's limit and its pointer, and the cells that drawing
 * must leave alone.
 */
#include "viewer/render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/cursor.h"
#include "document/line_index.h"
#include "page_fixture.h"
#include "support/position_edit.h"
#include "support/screen_text.h"

namespace ziruda {
namespace {

// A stretch of cells of one row: the text, drawn in the attribute of table entry `entry`.
struct Run {
  std::string text;
  // An index into the attribute table, not an attribute, so one case serves both display modes.
  int entry;
};
// Entry 32 is the attribute of text with no code open. A text inside a code names that code
// instead, as in text("ab", 1).
Run text(std::string t, int entry = 32) {
  return {std::move(t), entry};
}
// The cells after a line's end take entry 33 even if a code is still open there: a line of code 3
// and "ab" is expected as two cells in entry 3 and 78 in entry 33.
Run blanks(int n) {
  return {std::string(static_cast<std::size_t>(n), ' '), 33};
}
// A rule takes the attribute of the innermost open code at the line break: 12 after FF, 15 after
// FF SI, but 3 when code 3 was opened after the FF.
Run rule(char ch, int n, int entry) {
  return {std::string(static_cast<std::size_t>(n), ch), entry};
}

using Row = std::vector<Run>;

struct Case {
  const char* name;
  std::string document;
  // Counts printable characters only. At offset 1 the line "a", TAB, code 2, TAB, "bcd" loses just
  // the "a", and "bcd" still appears in entry 2. An FF ends the skipping, so its text and rule are
  // not shifted.
  int column_offset;
  // Counts from 1, so 2 puts the document's second line on screen row 2.
  int top_index;
  std::vector<Row> rows;  // from row 2 on; the rows after them are 80 blanks
  // Whether a row had something left after its 80th cell, be it a character or only a control
  // code.
  bool cut;
};

// The letters run on from A to Z and start again, so a row shifted by one cell differs from the
// expected one, which a row of equal characters would not show.
std::string printable(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

// Some literals are split, as in "\x01" "abcdef", because a hex escape takes in all hex digits
// that follow it. The document with a NUL passes its length, 7, since a plain literal would end at
// the NUL.
std::vector<Case> cases() {
  const std::string eighty = printable(80);
  // clang-format off
  return {
      {"empty line is 80 blanks in the fill attribute",
       "\r\n", 0, 1, {{blanks(80)}}, false},
      {"text then blanks",
       "Hello\r\nworld\r\n", 0, 1, {{text("Hello"), blanks(75)}, {text("world"), blanks(75)}}, false},
      {"exactly 80 printable characters is not cut",
       eighty + "\r\n", 0, 1, {{text(eighty)}}, false},
      {"an 81st printable character cuts the line",
       eighty + "x\r\n", 0, 1, {{text(eighty)}}, true},
      {"a control code after 80 characters cuts the line",
       eighty + "\t\r\n", 0, 1, {{text(eighty)}}, true},
      {"offset at the line's length gives blanks",
       "abc\r\n", 3, 1, {{blanks(80)}}, false},
      {"offset beyond the line's length gives blanks",
       "abc\r\n", 9, 1, {{blanks(80)}}, false},
      {"offset 10 shows the 11th printable character in column 1",
       "0123456789xyz\r\n", 10, 1, {{text("xyz"), blanks(77)}}, false},
      {"codes in the skipped part still change the attribute",
       "\x01" "abcdef\r\n", 3, 1, {{text("def", 1), blanks(77)}}, false},
      {"control codes are not counted as skipped",
       "a\t\x02\tbcd\r\n", 1, 1, {{text("bcd", 2), blanks(77)}}, false},
      {"FF alone is a rule of '-' in entry 12",
       "\f\r\nnext\r\n", 0, 1, {{rule('-', 80, 12)}, {text("next"), blanks(76)}}, false},
      {"FF SI alone is a rule of '=' in entry 15",
       "\f\x0f\r\nnext\r\n", 0, 1, {{rule('=', 80, 15)}, {text("next"), blanks(76)}}, false},
      {"the rule ignores the scroll",
       "\f\x0f\r\nnext\r\n", 2, 1, {{rule('=', 80, 15)}, {text("xt"), blanks(78)}}, false},
      {"FF with text: unshifted text in entry 12, the rest '-'",
       "\fTitle\r\nbody\r\n", 3, 1, {{text("Title", 12), rule('-', 75, 12)}, {text("y"), blanks(79)}}, false},
      {"only the next rule after FF SI is double",
       "\f\x0f\r\n\f\r\n", 0, 1, {{rule('=', 80, 15)}, {rule('-', 80, 12)}, {blanks(80)}, {blanks(80)}}, false},
      {"a line that begins with VT takes no row",
       "\vhidden\r\nshown\r\nafter\r\n", 0, 1, {{text("shown"), blanks(75)}, {text("after"), blanks(75)}}, false},
      {"a hidden line under the scroll takes no row either",
       "\vhidden\r\nshown\r\n", 2, 1, {{text("own"), blanks(77)}}, false},
      {"TAB takes no cell",
       "a\tb\r\n", 0, 1, {{text("ab"), blanks(78)}}, false},
      {"code 1, text, code 1 closes",
       "\x01" "ab\x01" "cd\r\n", 0, 1, {{text("ab", 1), text("cd"), blanks(76)}}, false},
      {"toggles nest: only the innermost open code closes",
       "\x01\x02" "ab\x01" "cd\x01\x02" "ef\r\n", 0, 1,
       {{text("ab", 2), text("cd", 1), text("ef", 1), blanks(74)}}, false},
      {"toggles never carry over to the next row",
       "\x03" "ab\r\ncd\r\n", 0, 1, {{text("ab", 3), blanks(78)}, {text("cd"), blanks(78)}}, false},
      {"a joined line starts again with the text attribute",
       "\f\x03" "ab\r\ncd\r\n", 0, 1, {{text("ab", 3), rule('-', 78, 3)}, {text("cd"), blanks(78)}}, false},
      {"a lone CR inside a line toggles entry 13",
       "ab\rcd\r\n", 0, 1, {{text("ab"), text("cd", 13), blanks(76)}}, false},
      {"codes without an attribute are dropped",
       "a\x08\x0e\x11\x14\x1a\x1b\x1d" "b\r\n", 0, 1, {{text("ab"), blanks(78)}}, false},
      {"a top line near the window's end leaves blank rows below",
       "one\r\ntwo\r\nthree\r\n", 0, 2, {{text("two"), blanks(77)}, {text("three"), blanks(75)}}, false},
      {"the last line without CR LF is shown whole",
       "one\r\nlast", 0, 1, {{text("one"), blanks(77)}, {text("last"), blanks(76)}}, false},
      {"a bare LF costs only the LF",
       "abc\ndef\n", 0, 1, {{text("abc"), blanks(77)}, {text("def"), blanks(77)}}, false},
      {"VT after shown text ends the row's output; the next line keeps its row",
       "abc\vhidden\r\nnext\r\nafter\r\n", 0, 1,
       {{text("abc"), blanks(77)}, {text("next"), blanks(76)}, {text("after"), blanks(75)}}, false},
      {"FF after shown text writes on in the cells the row has left",
       "ab\fcd\r\nnext\r\n", 0, 1,
       {{text("ab"), text("cd", 12), rule('-', 76, 12)}, {text("next"), blanks(76)}}, false},
      {"a lone NUL breaks the row like a joined line break and takes nothing after it",
       std::string("ab\0cd\r\n", 7), 0, 1, {{text("ab"), rule('-', 78, 32)}, {text("cd"), blanks(78)}}, false},
      {"a cut FF line keeps the line joined to it",
       "\f" + eighty + "xyz\r\nbody\r\n", 0, 1, {{text(eighty, 12)}, {text("body"), blanks(76)}}, true},
  };
  // clang-format on
}

// The expected cells of one row in the attribute set of `table`.
std::vector<Cell> cells_of(const Row& row, const Table<int16_t, 0, 33>& table) {
  // The cast keeps the low byte of the table's word, the part that reaches the screen.
  std::vector<Cell> out;
  for (const Run& run : row)
    for (const char ch : run.text)
      out.push_back({static_cast<uint8_t>(ch), static_cast<uint8_t>(table.at(run.entry))});
  return out;
}

std::vector<Cell> cells_of(const Screen& screen, int row) {
  std::vector<Cell> out;
  for (int c = 1; c <= screen_columns; ++c) out.push_back(screen.cell(row, c));
  return out;
}

// Cells as their characters, then their attributes in hex, for readable failures.
std::string describe(const std::vector<Cell>& cells) {
  std::string chars, attributes;
  for (const Cell& cell : cells) {
    chars += cell.character >= 32 ? static_cast<char>(cell.character) : '.';
    // Two hex digits and the closing NUL.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", cell.attribute);
    attributes += hex;
  }
  return chars + "\n" + attributes;
}

// The page from the window's bytes and `line_starts` (the window's own table unless given).
void render(test::ViewerFixture& v, const LineTable* line_starts = nullptr) {
  Viewer& s = v.s;
  // The position and attributes are read here, at the call, so a test must change them before it.
  // The call also writes the stack in v.attributes, which some tests examine afterwards.
  render_page(s.window.window_buffer(), line_starts ? *line_starts : s.window.line_starts(),
              s.position().top_index, s.position().column_offset, v.attributes, v.screen());
}

class RenderCases : public ::testing::TestWithParam<int> {};  // the display mode: 3 or 7

TEST_P(RenderCases, RowsCellsAndIndicator) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case keeps the screen and the attribute stack of one case out of the
    // next.
    test::ViewerFixture v(GetParam());
    v.load_document(c.document);
    test::edit_position(v.s)->column_offset = static_cast<int16_t>(c.column_offset);
    test::edit_position(v.s)->top_index = static_cast<int16_t>(c.top_index);
    render(v);
    const Screen& screen = v.screen();
    for (int r = 0; r < page_rows; ++r) {
      // Rows a case does not list must be blank, so each case checks the whole page and catches
      // output that spills into lower rows.
      const Row expected = r < static_cast<int>(c.rows.size()) ? c.rows[r] : Row{blanks(80)};
      const std::vector<Cell> want = cells_of(expected, v.attributes.attribute_table);
      // Guards the table itself: the runs of a row must add up to 80 cells, as 5 for "Hello" and
      // 75 blanks do. A miscounted case stops here instead of looking like a drawing fault.
      ASSERT_EQ(want.size(), 80u) << "bad case row " << r + 2;
      EXPECT_EQ(describe(cells_of(screen, r + 2)), describe(want)) << "row " << r + 2;
    }
    // Cell 80 of row 1 is the cut indicator: character 26 if a row was cut, otherwise a blank in
    // its own attribute.
    EXPECT_EQ(screen.cell(1, 80), (c.cut ? Cell{26, 0x1F} : Cell{' ', 0x17}));
  }
}

INSTANTIATE_TEST_SUITE_P(BothAttributeSets, RenderCases, ::testing::Values(3, 7),
                         [](const auto& info) { return info.param == 7 ? "mono" : "colour"; });

TEST(Render, FullStackDropsFurtherPushes) {
  // 79 codes alternating 1 and 2 fill elements 2 to 80 (the top is code 1); code 3 finds no
  // room; closing code 1 pops back to code 2.
  std::string line;
  // The codes must alternate, because a code equal to the innermost open one closes it. Index 78,
  // the last, is even and so leaves code 1 on top.
  for (int i = 0; i < 79; ++i) line += static_cast<char>(i % 2 == 0 ? 1 : 2);
  // Were code 3 pushed, "z" would show in entry 3, and the second code 1 would open a level
  // instead of closing one, leaving "y" in entry 1.
  line += "\x03z\x01y\r\n";
  test::ViewerFixture v(3);
  v.load_document(line);
  render(v);
  const auto& table = v.attributes.attribute_table;
  EXPECT_EQ(v.screen().cell(2, 1), (Cell{'z', static_cast<uint8_t>(table.at(1))}));
  EXPECT_EQ(v.screen().cell(2, 2), (Cell{'y', static_cast<uint8_t>(table.at(2))}));
  // Element 1 is the bottom of the stack and must still hold the text entry after the overflow and
  // the pop.
  EXPECT_EQ(v.attributes.attribute_stack.at(1), 32);
}

TEST(Render, AnEntryWithOnlyAHighByteIsStillAnAttributeCode) {
  // Only the low byte reaches the screen, but the whole entry says whether the code toggles:
  // entry 100h opens attribute 00h, which stays open for the rest of the row.
  test::ViewerFixture v(3);
  v.load_document(
      "a\x05"
      "b\r\n");
  v.attributes.attribute_table.at(5) = 0x100;
  render(v);
  // Code 5 takes no cell, so "b" stands in column 2. A test of the low byte alone would drop the
  // code and leave "b" in entry 32.
  EXPECT_EQ(v.screen().cell(2, 2), (Cell{'b', 0x00}));
}

TEST(Render, StackPointerIsAByteOffsetLeftAtTheLastRow) {
  test::ViewerFixture v(3);
  v.load_document("a\r\n");
  // An odd value can't be an offset into two-byte elements, so finding 2 afterwards shows that
  // drawing set it.
  v.attributes.attribute_stack.at(0) = 77;
  render(v);
  EXPECT_EQ(v.attributes.attribute_stack.at(0), 2);  // the last row had no open code
}

TEST(Render, OnlyThePageRowsAndTheIndicatorAreWritten) {
  test::ViewerFixture v(7);
  v.load_document("x\r\n");
  Screen& screen = v.screen();
  // Marks the screen with an attribute the page is not expected to use, so that a cell written by
  // mistake shows.
  screen.clear(0xEE);
  screen.cursor_row = 26;
  render(v);
  // Column 80 is left out because the indicator is drawn there.
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(screen.cell(1, c), (Cell{' ', 0xEE})) << c;
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen.cell(25, c), (Cell{' ', 0xEE})) << c;
  EXPECT_EQ(screen.cursor_row, 26);
}

TEST(Render, EveryByteSoupDrawsExactlyTheTwentyThreeRows) {
  // The fixed seed gives the same documents on each run, so a failing round can be repeated.
  std::mt19937 random(20261222);
  // NUL, LF and CR are listed twice and so come up twice as often, which gives many line ends and
  // breaks. The elements are single bytes, so sizeof is also their number.
  const uint8_t soup[] = {0, 0, 9, 10, 10, 11, 12,  13,  13,  15,
                          1, 2, 3, 7,  31, 26, 'a', 'b', ' ', 200};
  for (int round = 0; round < 400; ++round) {
    test::ViewerFixture v(round % 2 == 0 ? 3 : 7);
    std::string doc(1 + random() % 3000, ' ');
    for (char& ch : doc) ch = static_cast<char>(soup[random() % sizeof soup]);
    if (round % 5 == 0) doc.assign(1 + random() % 3000, 'w');  // one very long line
    v.load_document(doc);
    Viewer& s = v.s;
    // One more than the complete lines, so the top can also be the entry after the last complete
    // line.
    const int entries = s.window.complete_lines() + 1;
    test::edit_position(s)->top_index = static_cast<int16_t>(1 + random() % entries);
    test::edit_position(s)->column_offset =
        static_cast<int16_t>(random() % 4 == 0 ? 0 : random() % 200);
    // The largest int16_t value, far beyond any line here; it must come after the random offset it
    // replaces.
    if (round % 7 == 0) test::edit_position(s)->column_offset = 32767;
    // A copy, so the wild values below do not reach the window's own table.
    LineTable line_starts = s.window.line_starts();
    // The values span all 16 bits in no order, so a line may start after its end or beyond the
    // window, and the page must still be filled.
    if (round % 11 == 0)  // line starts that no indexing would give
      for (int i = 1; i <= 40; ++i) line_starts.at(i) = static_cast<uint16_t>(random());
    Screen& screen = v.screen();
    screen.clear(0xEE);
    render(v, &line_starts);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    for (int c = 1; c <= 79; ++c) ASSERT_EQ(screen.cell(1, c), (Cell{' ', 0xEE}));
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(screen.cell(25, c), (Cell{' ', 0xEE}));
    // A cell still in EEh was never drawn.
    for (int r = 2; r <= 24; ++r)
      for (int c = 1; c <= 80; ++c) ASSERT_NE(screen.cell(r, c).attribute, 0xEE) << r << "," << c;
    // The offset is 2 for the text entry alone and grows by 2 for each open code, up to 160 for
    // the full 80 elements.
    const int pointer = v.attributes.attribute_stack.at(0);
    ASSERT_TRUE(pointer >= 2 && pointer <= 160 && pointer % 2 == 0) << pointer;
  }
}

TEST(HideCursor, ParksBelowTheScreen) {
  ScriptedDevice device;
  Console console(device);
  hide_cursor(console);
  // Row 26 is just below the 25 rows of the screen.
  EXPECT_EQ(console.screen().cursor_row, 26);
  EXPECT_EQ(console.screen().cursor_column, 1);
}

}  // namespace
}  // namespace ziruda
