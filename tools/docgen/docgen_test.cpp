#include "docgen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "docgen_test_support.h"

namespace ziruda::docgen {
namespace {

TEST(Docgen, WritesCodePage437BytesCodesAndCrLf) {
  struct Case {
    std::string source;
    std::string document;
  } cases[] = {
      {"plain\n", "plain\r\n"},
      {"no final line feed", "no final line feed\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a{1}b{1}c\n",
       "a\x01"
       "b\x01"
       "c\r\n"},
      {"{1}x{2}y{2}{1}\n", "\x01x\x02y\x02\x01\r\n"},
      {"{ff}\nnext\n", "\x0c\r\nnext\r\n"},
      {"{ff}{si} Title\nnext\n", "\x0c\x0f Title\r\nnext\r\n"},
      {"{vt}an author's note\nshown\n",
       "\x0b"
       "an author's note\r\nshown\r\n"},
      {"{{braces}} {{1}\n", "{braces}} {1}\r\n"},
      {"a{9}b {27}\n",
       "a\x09"
       "b \x1b\r\n"},
      {"%% a comment of the source\nkept\n", "kept\r\n"},
      {"\xc3\xa9\xe2\x95\x94\xe2\x96\x91\xc2\xa0\xe2\x8c\x82\n", "\x82\xc9\xb0\xff\x7f\r\n"},
      {"{wide}" + std::string(100, 'w') + "\n", std::string(100, 'w') + "\r\n"},
      {std::string(80, 'x') + "\n", std::string(80, 'x') + "\r\n"},
      {"{ff}" + std::string(79, 'r') + "\nnext\n", "\x0c" + std::string(79, 'r') + "\r\nnext\r\n"},
  };
  for (const auto& c : cases) {
    const auto result = convert(c.source);
    EXPECT_EQ(problems_of(result.problems), "") << c.source;
    EXPECT_EQ(result.document, c.document) << c.source;
  }
}

// Each fault is reported once, at the line and column where the author must look.
TEST(Docgen, RefusesFaultsWithLineAndColumn) {
  struct Case {
    std::string source;
    const char* problem;  // the start of the one report
  } cases[] = {
      // characters outside code page 437, or only there as a control code's glyph
      {"price 5\xe2\x82\xac\n", "line 1, column 8: U+20AC"},
      {"ok\nsmile \xe2\x98\xba\n",
       "line 2, column 7: U+263A (\xe2\x98\xba) is code page 437 byte 1"},
      {"bad \xff byte\n", "line 1, column 5: the bytes here are not UTF-8"},
      // codes that do not close as they open
      {"{1}yellow to the end\n", "line 1, column 1: {1} is not closed"},
      {"a{1}b{2}c{1}d{2}\n", "line 1, column 10: {1} closes out of order: {2} opened at column 6"},
      {"{ff}{si} rule {3}open\nnext\n", "line 1, column 15: {3} is not closed"},
      // too long for the row
      {std::string(81, 'x') + "\n", "line 1, column 81: the line is longer than 80"},
      {"\xc3\xa9" + std::string(80, 'x') + "\n", "line 1, column 81: the line is longer"},
      {std::string(80, 'x') + "{1}{1}\n", "line 1, column 81: a code after the 80th character"},
      {"{ff}" + std::string(80, 'r') + "\nnext\n",
       "line 1, column 84: a rule line shows at most 79"},
      {"x{wide}" + std::string(90, 'x') + "\n", "line 1, column 2: {wide} must open the line"},
      {"{wide}" + std::string(16383, 'w') + "\n",
       "line 1, column 16389: the line is longer than 16382 bytes"},
      // raw control characters and codes the author may not write
      {"a\tb\n", "line 1, column 2: stray control character U+0009"},
      {"dos line end\r\n", "line 1, column 13: stray control character U+000D"},
      {"{13}\n", "line 1, column 1: {13} cannot be written"},
      {"x{10}\n", "line 1, column 2: {10} cannot be written"},
      {"{0}\n", "line 1, column 1: {0} (NUL) is never written"},
      {"{32}\n", "line 1, column 1: unknown token {32}"},
      {"{yellow}\n", "line 1, column 1: unknown token {yellow}"},
      {"half {1 open\n", "line 1, column 6: a \"{\" without its closing \"}\""},
      // codes that only work at the start of a line
      {"text{vt}hidden\n", "line 1, column 5: {vt} stands only at the start"},
      {"text {ff}\nnext\n", "line 1, column 6: {ff} stands only at the start"},
      {"{wide}{ff}" + std::string(90, '-') + "\nnext\n", "line 1, column 7: a rule line cannot be"},
      {"first\n{vt}a note at the very end\n", "line 2, column 1: the last line begins with"},
      // the line numbers count the source's own comment lines
      {"%% note\n%% note\nfine\n\xe2\x82\xac\n", "line 4, column 1: U+20AC"},
      {"%% only a comment\n", "line 1, column 1: the source holds no line"},
  };
  for (const auto& c : cases) {
    const auto result = convert(c.source);
    ASSERT_EQ(result.problems.size(), 1u) << c.source << "\n" << problems_of(result.problems);
    EXPECT_EQ(describe(result.problems[0]).rfind(c.problem, 0), 0u)
        << "got:  " << describe(result.problems[0]) << "\nwant: " << c.problem;
  }
}

// A rule takes a row besides its line: on a page with one rule only 22 lines fit, and PgDn
// from line 1 passes over the 23rd.
TEST(Docgen, PgDnFromLineOnePassesOnlyOverBlankLines) {
  std::string page;
  for (int i = 0; i < 21; ++i) page += "line\n";
  struct Case {
    std::string source;
    const char* problem;  // "" for none
  } cases[] = {
      {"{ff}\nfirst\n" + page + "passed over\nnext page\n",
       "line 24, column 1: PgDn from line 1 passes over this line"},
      {"{ff}{si} Title\nfirst\n" + page + "\nnext page\n", ""},
      {"{vt}a hidden note takes no row\nfirst\n" + page + "shown\nnext page\n", ""},
      {"first\n" + page + "last of page 1\n{ff}\nnext page\n", ""},
  };
  for (const auto& c : cases) {
    const auto result = convert(c.source);
    const std::string all = problems_of(result.problems);
    if (*c.problem == 0)
      EXPECT_EQ(all, "") << c.source;
    else
      EXPECT_EQ(all.rfind(c.problem, 0), 0u) << all;
  }
}

TEST(Docgen, ReportsEveryFaultyLine) {
  const auto result = convert("\xe2\x82\xac\nfine\n{1}\n" + std::string(81, 'x') + "\n");
  ASSERT_EQ(result.problems.size(), 3u) << problems_of(result.problems);
  EXPECT_EQ(result.problems[0].line, 1);
  EXPECT_EQ(result.problems[1].line, 3);
  EXPECT_EQ(result.problems[2].line, 4);
}

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// ZIRUDA.TXT is committed beside its source; the two must never drift apart.
TEST(ShippedDocument, IsExactlyWhatItsSourceGives) {
  const auto result = convert(file_bytes(ZIRUDA_DOCUMENT_SOURCE));
  ASSERT_EQ(problems_of(result.problems), "");
  const std::string shipped = file_bytes(ZIRUDA_DOCUMENT);
  size_t at = 0;
  while (at < shipped.size() && at < result.document.size() && shipped[at] == result.document[at])
    ++at;
  EXPECT_EQ(at, shipped.size()) << "doc/ZIRUDA.TXT differs from its source from byte " << at
                                << "; write it again with the ziruda-document target";
  EXPECT_EQ(shipped.size(), result.document.size());
}

// Larger than one window plus one step, so that paging through it takes the window from the
// start of the document through the middle to the end.
TEST(ShippedDocument, IsLargeEnoughToMoveTheWindow) {
  EXPECT_GE(file_bytes(ZIRUDA_DOCUMENT).size(), 65536u);
}

}  // namespace
}  // namespace ziruda::docgen
