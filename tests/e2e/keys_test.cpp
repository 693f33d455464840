// The real program in a pseudo-terminal over a document of numbered lines: the key sequences of
// each terminal family reach the right command, the page moves with few bytes, and no byte of
// the document reaches the terminal as a control of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

// Lines "line 00001 ...", "line 00002 ..." of 80 bytes each (number, letters, CR LF) filling
// exactly the size the program accepts; the last line takes the odd bytes as trailing blanks.
// Neighbouring lines differ in every column, so that moving the page changes every cell.
constexpr std::size_t line_bytes = 80;

std::string numbered_document(std::size_t size = ZIRUDA_EXPECTED_DOCUMENT_SIZE) {
  std::string doc;
  const std::size_t lines = size / line_bytes;
  for (std::size_t n = 1; n <= lines; ++n) {
    char number[32];
    std::snprintf(number, sizeof number, "line %05zu ", n);
    std::string line = number;
    while (line.size() < line_bytes - 2) line += char('a' + (n * 7 + line.size() * 13) % 26);
    if (n == lines) line += std::string(size % line_bytes, ' ');
    doc += line + "\r\n";
  }
  return doc;
}

constexpr int numbered_lines = int(ZIRUDA_EXPECTED_DOCUMENT_SIZE / line_bytes);

// Characters of row `row`, columns `first` to `last`, as ASCII ('?' for anything else).
std::string ascii_cells(const PtyProgram& p, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) {
    const char32_t ch = p.cell(row, c).character;
    out += ch < 0x80 ? char(ch) : '?';
  }
  return out;
}

// The line number on the status line.
int top_line_number(const PtyProgram& p) {
  try {
    return std::stoi(ascii_cells(p, 1, 73, 78));
  } catch (const std::exception&) {
    return -1;
  }
}

struct NumberedDocument : ::testing::Test {
  TempDir dir;
  NumberedDocument() { dir.write("ZIRUDA.TXT", numbered_document()); }

  PtyOptions options(const std::string& term = "xterm-256color") const {
    PtyOptions o;
    o.directory = dir.path();
    o.term = term;
    return o;
  }
  // Started and showing line 1.
  static bool ready(PtyProgram& p) {
    p.wait_for_raw_mode();
    p.wait_until([&] { return p.output().find("\x1b[2J") != std::string::npos; });
    p.settle();
    return ascii_cells(p, 2, 1, 10) == "line 00001";
  }
  static void type(PtyProgram& p, const std::string& keys) { p.press(keys); }
};

struct KeyCase {
  const char* family;
  const char* term;
  std::vector<const char*> before;  // keys that set the scene, typed one after the other
  const char* key;
  int top_line;  // the line number the status line shows after the key
  int shift;     // the columns the page is shifted by
};

const int last_page_top = numbered_lines - 22;

const KeyCase key_cases[] = {
    {"xterm", "xterm-256color", {}, "\x1b[B", 2, 0},
    {"xterm", "xterm-256color", {"\x1b[B", "\x1b[B"}, "\x1b[A", 2, 0},
    {"xterm", "xterm-256color", {}, "\x1b[6~", 24, 0},
    {"xterm", "xterm-256color", {"\x1b[6~", "\x1b[6~"}, "\x1b[5~", 24, 0},
    {"xterm", "xterm-256color", {}, "\x1b[F", last_page_top, 0},
    {"xterm", "xterm-256color", {"\x1b[6~"}, "\x1b[H", 1, 0},
    {"xterm", "xterm-256color", {}, "\x1b[C", 1, 1},
    {"xterm", "xterm-256color", {"\x1b[C", "\x1b[C"}, "\x1b[D", 1, 1},
    {"xterm", "xterm-256color", {}, "\x1b[1;5C", 1, 10},
    {"xterm", "xterm-256color", {"\x1b[1;5C", "\x1b[1;5C"}, "\x1b[1;5D", 1, 10},
    {"xterm application mode", "xterm-256color", {}, "\x1bOB", 2, 0},
    {"xterm application mode", "xterm-256color", {"\x1bOB"}, "\x1bOA", 1, 0},
    {"xterm application mode", "xterm-256color", {}, "\x1bOF", last_page_top, 0},
    {"xterm application mode", "xterm-256color", {"\x1bOB"}, "\x1bOH", 1, 0},
    // PuTTY's defaults: TERM=xterm, SS3 for Ctrl+Right/Left, CSI for the plain arrows.
    {"PuTTY", "xterm", {}, "\x1bOC", 1, 10},
    {"PuTTY", "xterm", {"\x1bOC", "\x1bOC"}, "\x1bOD", 1, 10},
    {"PuTTY", "xterm", {}, "\x1b[C", 1, 1},
    {"PuTTY", "xterm", {"\x1b[C", "\x1b[C"}, "\x1b[D", 1, 1},
    {"PuTTY", "putty-256color", {}, "\x1bOC", 1, 10},
    {"rxvt", "rxvt-unicode-256color", {}, "\x1b[8~", last_page_top, 0},
    {"rxvt", "rxvt-unicode-256color", {"\x1b[B"}, "\x1b[7~", 1, 0},
    {"rxvt", "rxvt-unicode-256color", {}, "\x1bOc", 1, 10},
    {"rxvt", "rxvt-unicode-256color", {"\x1bOc", "\x1bOc"}, "\x1bOd", 1, 10},
    {"Linux console", "linux", {}, "\x1b[4~", last_page_top, 0},
    {"Linux console", "linux", {"\x1b[B"}, "\x1b[1~", 1, 0},
    {"Linux console", "linux", {}, "\x1b[B", 2, 0},
    {"tmux", "tmux-256color", {}, "\x1b[4~", last_page_top, 0},
    {"tmux", "tmux-256color", {}, "\x1bOB", 2, 0},
    {"tmux", "tmux-256color", {}, "\x1b[1;5C", 1, 10},
    {"GNU screen", "screen-256color", {}, "\x1b[6~", 24, 0},
    {"GNU screen", "screen-256color", {"\x1b[B"}, "\x1b[1~", 1, 0},
    {"older xterm", "xterm-256color", {}, "\x1b[5C", 1, 10},
};

TEST_F(NumberedDocument, TheSequencesOfEachTerminalFamilyReachTheirCommand) {
  for (const KeyCase& c : key_cases) {
    PtyProgram p(options(c.term));
    ASSERT_TRUE(ready(p)) << p.dump();
    // Each key waits for the page it brings: a key typed while the page is drawn is dropped.
    for (const char* key : c.before) type(p, key);
    type(p, c.key);
    const std::string want = "line " + std::string(5 - std::to_string(c.top_line).size(), '0') +
                             std::to_string(c.top_line);
    const std::string row = want.substr(std::size_t(c.shift));
    EXPECT_EQ(top_line_number(p), c.top_line) << c.family << p.dump();
    EXPECT_EQ(ascii_cells(p, 2, 1, int(row.size())), row) << c.family << p.dump();
    EXPECT_TRUE(p.running()) << c.family;
  }
}

// The pieces within the escape timeout of each other; a try the harness was too slow for (a
// loaded machine) is made again.
TEST_F(NumberedDocument, ASequenceSplitAcrossWritesIsOneKey) {
  bool proved = false;
  for (int attempt = 0; attempt < 10 && !proved; ++attempt) {
    PtyProgram p(options());
    ASSERT_TRUE(ready(p)) << p.dump();
    if (!p.press_in_pieces({"\x1b[", "6", "~"})) continue;
    proved = true;
    EXPECT_EQ(top_line_number(p), 24) << p.dump();
    EXPECT_TRUE(p.running()) << "the ESC of the sequence was no Esc";
  }
  EXPECT_TRUE(proved) << "never sent within the escape timeout";
}

TEST_F(NumberedDocument, EscAloneEndsAfterTheTimeout) {
  PtyProgram p(options());
  ASSERT_TRUE(ready(p)) << p.dump();
  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
}

TEST_F(NumberedDocument, OneDownSendsAFifthOfTheBytesOfOnePageDown) {
  PtyProgram p(options());
  ASSERT_TRUE(ready(p)) << p.dump();
  type(p, "\x1b[6~");  // away from the first page, so that both moves change the markers alike
  std::size_t before = p.output().size();
  type(p, "\x1b[B");
  const std::size_t down = p.output().size() - before;
  before = p.output().size();
  type(p, "\x1b[6~");
  const std::size_t page_down = p.output().size() - before;
  EXPECT_EQ(top_line_number(p), 48) << p.dump();
  EXPECT_LE(down * 5, page_down) << down << " bytes for Down, " << page_down << " for PgDn";
}

TEST_F(NumberedDocument, DocumentBytesNeverReachTheTerminalAsControls) {
  std::string doc =
      "ESC: \x1b[2J\x1b]0;title\x07 CSI: \x9b"
      "31m C1: \x84\x85\x8d\x90\x9d BEL \x07 BS \x08 DEL \x7f end\r\n";
  const std::string rest = numbered_document(ZIRUDA_EXPECTED_DOCUMENT_SIZE - doc.size());
  doc += rest;
  dir.write("ZIRUDA.TXT", doc);
  PtyProgram p(options());
  p.wait_for_raw_mode();
  p.wait_until([&] { return p.output().find("\x1b[2J") != std::string::npos; });
  p.settle();
  ASSERT_EQ(ascii_cells(p, 2, 1, 4), "ESC:") << p.dump();
  // ESC is a control code of the page's markup (dropped); 9Bh is a glyph.
  EXPECT_NE(p.row_text(2).find("CSI: \u00a231m"), std::string::npos) << p.dump();
  EXPECT_EQ(first_foreign_control(p.output()), "");
  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_EQ(first_foreign_control(p.output()), "");
}

}  // namespace
}  // namespace ziruda::test
