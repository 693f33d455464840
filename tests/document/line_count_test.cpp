#include "document/line_count.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/document_fixture.h"

namespace ziruda {
namespace {

struct Counted {
  int32_t lines = 0;
  bool join = false;
};

bool operator==(const Counted& a, const Counted& b) {
  return a.lines == b.lines && a.join == b.join;
}

std::ostream& operator<<(std::ostream& os, const Counted& c) {
  return os << c.lines << " lines, join " << c.join;
}

// What the whole file says: the line ends of `text` after a join flag of `join_in`, and the
// flag after it (set exactly when a line feed appended to the text would end no line).
Counted truth(const std::string& text, bool join_in) {
  const std::string before = join_in ? "\v" : "";
  const int32_t lines = test::DocumentTruth(before + text).total_lines();
  return {lines, test::DocumentTruth(before + text + "\n").total_lines() == lines};
}

Counted count_in_pieces(LineEndCounter count, const std::string& text, bool join_in,
                        std::size_t piece) {
  Counted c{0, join_in};
  for (std::size_t at = 0; at < text.size(); at += piece) {
    const std::string part = text.substr(at, piece);
    c.lines +=
        count(reinterpret_cast<const uint8_t*>(part.data()), static_cast<int>(part.size()), c.join);
  }
  return c;
}

// Every way of counting this processor runs, and count_line_ends itself.
std::vector<LineEndCounter> every_counter() {
  std::vector<LineEndCounter> counters = line_end_counters();
#if defined(__SSE2__)
  EXPECT_GE(counters.size(), 2u) << "the vector counting is missing";
#endif
  counters.push_back(count_line_ends);
  return counters;
}

// Checks `text` whole, from an odd start, and in pieces, with the flag clear and set before it.
void expect_counted_as_the_file(const std::string& text, std::mt19937& random) {
  const std::vector<LineEndCounter> counters = every_counter();
  for (const bool join_in : {false, true}) {
    SCOPED_TRACE(join_in ? "join flag set before" : "join flag clear before");
    for (const std::size_t from : {0u, 1u, 37u}) {
      if (from > text.size()) continue;
      const std::string part = text.substr(from);
      const Counted expected = truth(part, join_in);
      const std::size_t piece = 1 + random() % 300;
      for (std::size_t way = 0; way < counters.size(); ++way) {
        ASSERT_EQ(count_in_pieces(counters[way], part, join_in, part.size() + 1), expected)
            << "way of counting " << way << ", from " << from;
        ASSERT_EQ(count_in_pieces(counters[way], part, join_in, piece), expected)
            << "way of counting " << way << ", from " << from << " in pieces of " << piece;
      }
    }
  }
}

// A VT or FF and the line feed it joins on either side of the borders of the 64- and 128-byte
// blocks that the vector counting takes, among plain lines of 10 bytes.
TEST(CountLineEnds, JoinsAtBlockBordersAgreeWithTheFile) {
  std::mt19937 random(3);
  std::string plain;
  while (plain.size() < 400) plain += "aaaaaaaaa\n";
  for (const std::size_t border : {64u, 128u, 192u, 256u, 384u}) {
    for (const std::size_t mark : {border - 2, border - 1, border}) {
      for (const char join : {'\v', '\f'}) {
        SCOPED_TRACE("mark at " + std::to_string(mark));
        std::string text = plain;
        text[mark] = join;
        text[mark + 1] = '\n';
        expect_counted_as_the_file(text, random);
        // And the mark with no line feed after it up to the end: the flag leaves set.
        text = plain.substr(0, mark) + join + std::string(border + 64 - mark, 'b');
        expect_counted_as_the_file(text, random);
      }
    }
  }
  // A whole block of marks and then line feeds; a mark right after a line feed in one block.
  expect_counted_as_the_file(std::string(64, '\f') + std::string(200, '\n'), random);
  expect_counted_as_the_file(plain.substr(0, 120) + "\n\v\n\n\f\fxx\n" + plain, random);
}

// Long texts where most blocks hold no VT or FF (counted in bulk) and some are all line feeds
// (every lane's counter as full as it gets); and texts of every byte value between them, for
// the compares that pick out VT and FF by a range of byte values.
TEST(CountLineEnds, RandomTextsAgreeWithTheFile) {
  std::mt19937 random(11);
  struct Case {
    const char* what;
    int size;
    unsigned line_feed_in, join_in;  // one in N bytes
    bool any_byte = false;           // the other bytes: any value, else 'a'
  } cases[] = {{"only line feeds", 40000, 1, 0},    {"short lines", 30000, 3, 5000},
               {"typical lines", 140000, 50, 3000}, {"dense joins", 9000, 4, 40},
               {"no line feed", 10000, 0, 700},     {"tiny", 7, 2, 3},
               {"small dense", 400, 12, 12},        {"any byte", 30000, 60, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 3; ++round) {
      std::string text;
      for (int i = 0; i < c.size; ++i) {
        if (c.line_feed_in != 0 && random() % c.line_feed_in == 0)
          text += '\n';
        else if (c.join_in != 0 && random() % c.join_in == 0)
          text += random() % 2 ? '\v' : '\f';
        else
          text += c.any_byte ? static_cast<char>(random() % 256) : 'a';
      }
      expect_counted_as_the_file(text, random);
    }
  }
}

}  // namespace
}  // namespace ziruda
