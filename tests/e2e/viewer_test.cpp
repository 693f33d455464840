// The real program in a pseudo-terminal over the shipped manual, as a user meets it: the frame,
// the first page as the document's first lines, paging there and back, the last page, and the
// terminal as it was after Esc. The expectations come from the document's bytes, so the test
// holds for any version of the manual.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"
#include "support/document_fixture.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

// One row of the page as the document's text gives it, or a rule, whose dashes the page draws.
struct PageRow {
  bool rule = false;
  std::string glyphs;  // UTF-8, 80 cells
};

// The rows the document's lines fill, from the first line, as the page lays them out in the
// plain case: a line starting with VT takes no row, an FF line is a rule row of its own, a VT
// inside a line hides its rest, the control codes take no cell, and a line is cut at 80 cells.
std::vector<PageRow> page_rows(const std::string& document) {
  std::vector<PageRow> rows;
  std::size_t from = 0;
  while (from < document.size()) {
    std::size_t to = document.find('\n', from);
    if (to == std::string::npos) to = document.size();
    std::string line = document.substr(from, to - from);
    from = to + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '\v') continue;
    PageRow row;
    row.rule = !line.empty() && line.front() == '\f';
    int cells = 0;
    for (const char ch : line) {
      const auto byte = static_cast<unsigned char>(ch);
      if (byte == '\v' || cells == 80) break;
      if (byte < 32) continue;
      row.glyphs += utf8_of(cp437_to_unicode[byte]);
      ++cells;
    }
    row.glyphs += std::string(std::size_t(80 - cells), ' ');
    rows.push_back(row);
  }
  return rows;
}

const std::string legend =
    " KEYS:  Home, End, PgUp, PgDn, \u2191, \u2193, \u2190, \u2192, Ctrl\u2190(\u2190x10), "
    "Ctrl\u2192(\u2192x10), Esc=exit ";

std::string number_field(int number) {
  const std::string digits = std::to_string(number);
  return std::string(6 - digits.size(), ' ') + digits;
}

struct ShippedManual : ::testing::Test {
  TempDir dir;  // the program's folder, holding a copy of the manual
  const std::string document = shipped_document();
  ShippedManual() { dir.write("ZIRUDA.TXT", document); }

  static void type(PtyProgram& p, const std::string& key) { p.press(key); }
};

TEST_F(ShippedManual, FramePagesEndAndEsc) {
  ASSERT_GT(document.size(), 32767u) << "the manual passes the viewer's window";
  PtyOptions options;
  options.directory = dir.path();
  PtyProgram p(options);
  p.wait_for_raw_mode();
  p.wait_until([&] { return p.row_text(1, 67, 71) == "Line:"; }, PtyProgram::default_deadline,
               "the frame");
  p.settle();

  // The frame.
  EXPECT_EQ(p.row_text(1, 2, 13), " ZIRUDA.TXT ") << p.dump();
  EXPECT_EQ(p.row_text(1, 67, 78), "Line:" + std::string(" ") + number_field(1)) << p.dump();
  EXPECT_EQ(p.row_text(25, 2, 79), legend) << p.dump();
  EXPECT_EQ(p.cell(25, 80).character, U'\u2193') << "more lines follow";
  EXPECT_EQ(p.cell(25, 1).character, U' ') << "the top line is line 1";

  // The first page: the document's first lines.
  const std::vector<PageRow> rows = page_rows(document);
  ASSERT_GE(rows.size(), 23u);
  for (int r = 0; r < 23; ++r) {
    if (rows[std::size_t(r)].rule) continue;
    EXPECT_EQ(p.row_text(r + 2), rows[std::size_t(r)].glyphs) << "row " << r + 2 << "\n"
                                                              << p.dump();
  }
  const Snapshot first_page = snapshot(p);

  // PgDn shows line 24 at the top; PgUp brings the first page back, cell for cell.
  type(p, "\x1b[6~");
  EXPECT_EQ(p.row_text(1, 73, 78), number_field(24)) << p.dump();
  EXPECT_NE(snapshot(p), first_page);
  type(p, "\x1b[5~");
  EXPECT_EQ(snapshot(p), first_page) << p.dump();

  // End: the last full page, its top line numbered from the count of the document's lines,
  // the last line on it and the down marker blank.
  type(p, "\x1b[F");
  const DocumentTruth truth(document);
  EXPECT_EQ(p.row_text(1, 73, 78), number_field(truth.total_lines() - 22)) << p.dump();
  const std::string last_line = rows.back().glyphs;
  ASSERT_NE(last_line.find_first_not_of(' '), std::string::npos) << "the manual ends in text";
  bool last_line_shown = false;
  for (int r = 2; r <= 24; ++r) last_line_shown |= p.row_text(r) == last_line;
  EXPECT_TRUE(last_line_shown) << last_line << "\n" << p.dump();
  EXPECT_EQ(p.cell(25, 80).character, U' ') << p.dump();
  EXPECT_EQ(p.cell(25, 1).character, U'\u2191');

  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  EXPECT_EQ(p.row_text(2), std::string(80, ' ')) << "the screen is cleared";
}

}  // namespace
}  // namespace ziruda::test
