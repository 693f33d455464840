// --source: the notation written from a document. The source reads as an author would write
// it, and convert() of it gives the document's bytes again.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "docgen.h"
#include "docgen_test_support.h"
#include "support/temp_dir.h"

namespace ziruda::docgen {
namespace {

using namespace std::string_literals;

TEST(Source, WritesEachByteAsTheNotationDoes) {
  struct Case {
    std::string document;
    std::string source;
  } cases[] = {
      {"plain\r\n\r\n", "plain\n\n"},
      {"a\x01"
       "b\x01\x09\x1b\r\n",
       "a{1}b{1}{9}{27}\n"},
      {"\x0c\r\nnext\r\n", "{ff}\nnext\n"},
      {"\x0c\x0f Title\r\nnext\r\n", "{ff}{si} Title\nnext\n"},
      {"a\x0f"
       "b\x0f\r\n",
       "a{15}b{15}\n"},  // SI is a colour code elsewhere
      {"\x0bnote\r\nshown\r\n", "{vt}note\nshown\n"},
      {"{x} }\r\n", "{{x} }\n"},
      {"%% not a comment\r\n% one\r\n", "{%}% not a comment\n% one\n"},
      {"\x82\xc9\xb0\xff\x7f\xe1\r\n", "é╔░\u00a0⌂ß\n"},
      {std::string(80, 'x') + "\r\n", std::string(80, 'x') + "\n"},
      {std::string(81, 'x') + "\r\n", "{wide}" + std::string(81, 'x') + "\n"},
      // A code after the 80th character cuts the line: it is wide. A hidden line shows nothing.
      {std::string(80, 'x') + "\x01\r\n", "{wide}" + std::string(80, 'x') + "{1}\n"},
      {"\x0b" + std::string(80, 'x') + "\x01\r\nn\r\n", "{vt}" + std::string(80, 'x') + "{1}\nn\n"},
      // A rule line is never wide: the tool then names its length.
      {"\x0c" + std::string(90, 'r') + "\r\nn\r\n", "{ff}" + std::string(90, 'r') + "\nn\n"},
  };
  for (const auto& c : cases) {
    const Reversal reversal = source_of(c.document);
    EXPECT_EQ(problems_of(reversal.problems), "") << c.document;
    EXPECT_EQ(reversal.source, c.source) << c.document;
    EXPECT_EQ(convert(reversal.source).document, c.document) << c.source;
  }
}

TEST(Source, NamesWhatTheNotationCannotHold) {
  struct Case {
    std::string document;
    std::string problems;
  } cases[] = {
      {"one\r\ntwo\nthree\r\n", "line 2, column 4: a line feed without its CR before it\n"},
      {"\n", "line 1, column 1: a line feed without its CR before it\n"},
      {"a\rb\r\n", "line 1, column 2: a CR without its line feed after it\n"},
      {"ok\r\nx\0y\r\n"s,
       "line 2, column 2: a NUL byte (the viewer's own mark of a joined line)\n"},
      {"ok\r\nno end", "line 2, column 7: the last line has no line end (CR LF)\n"},
      {"ok\r\nend\r",
       "line 2, column 5: the last line has no line end (CR LF)\n"
       "line 2, column 4: a CR without its line feed after it\n"},
      {"", "line 1, column 1: the document is empty; a source holds at least one line\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(problems_of(source_of(c.document).problems), c.problems);
}

// Any document made of what the notation holds comes back byte for byte, whether or not the tool
// would accept its layout.
TEST(Source, EveryHoldableDocumentComesBack) {
  std::mt19937 random(24);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 3000; ++round) {
    std::string document;
    const int lines = 1 + pick(6);
    for (int l = 0; l < lines; ++l) {
      const int length = pick(4) == 0 ? 75 + pick(12) : pick(12);
      for (int i = 0; i < length; ++i) {
        int byte;
        do byte = pick(4) == 0 ? pick(32) : (pick(3) == 0 ? "{}%"[pick(3)] : 32 + pick(224));
        while (byte == 0 || byte == '\r' || byte == '\n');
        document += static_cast<char>(byte);
      }
      document += "\r\n";
    }
    const Reversal reversal = source_of(document);
    ASSERT_EQ(problems_of(reversal.problems), "");
    ASSERT_EQ(convert(reversal.source).document, document) << reversal.source;
  }
}

// A source in the notation, of the pieces authors write: text, paired colour codes, rules,
// hidden lines, wide lines, braces, comments, lines of 79 to 81 characters.
std::string random_source(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* words[] = {"text", "{{brace}", "%%", "é╔", "x}", "⌂", " "};
  const int colours[] = {1, 2, 3, 4, 5, 6, 7, 13, 16, 18, 19, 21, 22, 23, 24, 25, 28, 30, 31};
  std::string source;
  const int lines = 1 + pick(30);
  for (int l = 0; l < lines; ++l) {
    switch (pick(8)) {
      case 0:
        source += pick(2) ? "{ff}" : "{ff}{si}";
        if (pick(2)) source += " Title";
        source += "\n";
        continue;
      case 1:
        source += "{vt}hidden {9} note\n";
        continue;
      case 2:
        source += "%% a comment\n";
        continue;
      case 3:
        source += "{wide}" + std::string(static_cast<std::size_t>(70 + pick(40)), 'w') + "\n";
        continue;
      case 4:
        source += std::string(static_cast<std::size_t>(79 + pick(2)), 'n') + "\n";
        continue;
      default:
        break;
    }
    const int pieces = pick(6);
    for (int p = 0; p < pieces; ++p) {
      if (pick(3) == 0) {
        const std::string code = "{" + std::to_string(colours[pick(19)]) + "}";
        source += code + words[pick(7)] + code;
      } else {
        source += words[pick(7)];
      }
    }
    source += "\n";
  }
  return source + "end\n";
}

// For every document the tool writes, the source written back from it gives the same bytes.
TEST(Source, EveryDocumentTheToolWritesComesBackExactly) {
  std::mt19937 random(2024);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string source = random_source(random);
    const Conversion written = convert(source);
    if (!written.problems.empty()) continue;
    ++accepted;
    const Reversal reversal = source_of(written.document);
    ASSERT_EQ(problems_of(reversal.problems), "") << source;
    const Conversion again = convert(reversal.source);
    ASSERT_EQ(problems_of(again.problems), "") << reversal.source;
    ASSERT_EQ(again.document, written.document) << source;
  }
  // The generator must give the property something to hold for.
  EXPECT_GT(accepted, 1000);
}

TEST(Source, OfTheShippedManualGivesTheManualAgain) {
  const std::string manual = test::shipped_document();
  ASSERT_FALSE(manual.empty());
  const Reversal reversal = source_of(manual);
  ASSERT_EQ(problems_of(reversal.problems), "");
  const Conversion again = convert(reversal.source);
  EXPECT_EQ(problems_of(again.problems), "");
  EXPECT_TRUE(again.document == manual);
}

}  // namespace
}  // namespace ziruda::docgen
