/*
 * Checks index_lines and find_line_index against hand-written results and a byte-by-byte model.
 * run_index puts a window of bytes through index_lines and hands back the count, the recorded
 * offsets with their end markers, and the bytes as they were left, because a joined line break is
 * blanked in the buffer itself. The edge cases compare that with literal values, the random
 * windows with reference_index, and a window of nothing but line feeds tries the limit of the
 * table. The lookup test fills its own table and needs none of these helpers.
 */
#include "document/line_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ziruda {
namespace {

struct Indexed {
  // Starts at a value no count can have, so a call that left it unset would not match.
  int16_t total = -1;
  std::vector<uint16_t> entries;  // from entry `first` to the last end marker
  std::string buffer;             // the first `count` bytes afterwards
};

Indexed run_index(const std::string& bytes, int first = 1) {
  // Both arrays outlive the call, so they are refilled each time: entries left from an earlier
  // case could otherwise pass for ones written now.
  static WindowBuffer buffer;
  static LineTable table;
  buffer.fill('#');
  table.fill(0xEEEE);
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  Indexed out;
  index_lines(static_cast<int16_t>(bytes.size()), out.total, table, first, buffer);
  for (int i = first; i < first + out.total + 23; ++i) out.entries.push_back(table.at(i));
  // When the table is full the markers end on its last entry and there is no entry behind them to
  // look at.
  if (first + out.total + 23 <= line_table_size) {
    EXPECT_EQ(table.at(first + out.total + 23), 0xEEEE) << "written past the end markers";
  }
  out.buffer.assign(buffer.begin(), buffer.begin() + static_cast<long>(bytes.size()));
  return out;
}

std::vector<uint16_t> with_markers(std::vector<uint16_t> starts, uint16_t end) {
  for (int i = 0; i < 23; ++i) starts.push_back(end);
  return starts;
}

TEST(IndexLines, EdgeCases) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string bytes;
    // Each is the offset just after a line feed that ends a line, so the window's own start at 0
    // is not among them.
    std::vector<uint16_t> starts;  // recorded entries
    std::string after;             // the buffer afterwards
  } cases[] = {
      {"window ending right after a line feed: the last entry and the markers equal count",
       "ab\r\ncd\r\n",
       {4, 8},
       "ab\r\ncd\r\n"},
      {"FF line joined to the next: its CR LF become NUL NUL, one entry after the second LF",
       "\f\r\nText\r\n",
       {9},
       "\f\0\0Text\r\n"s},
      {"VT inside a line joins it", "a\vb\r\nc\r\n", {8}, "a\vb\0\0c\r\n"s},
      {"VT or FF in a line without a line feed: nothing changed, nothing recorded",
       "ab\r\ncd\fe",
       {4},
       "ab\r\ncd\fe"},
      {"empty line: an entry 2 bytes after the previous one", "ab\r\n\r\nc", {4, 6}, "ab\r\n\r\nc"},
      {"a join ends at its line feed: the line after is plain",
       "\v\nx\ny\n",
       {4, 6},
       "\v\0x\ny\n"s},
      {"the join flag holds over several line feeds only once: VT, LF, LF",
       "\v\n\n",
       {3},
       "\v\0\n"s},
      {"a joined line ended by a bare LF keeps its last character",
       "ab\vc\nd\r\n",
       {8},
       "ab\vc\0d\r\n"s},
      {"line feed as the first byte of a joined line break: only itself becomes NUL",
       "\f",
       {},
       "\f"},
      {"a lone line feed", "\n", {1}, "\n"},
      {"bare line feeds without CR", "a\nb\n", {2, 4}, "a\nb\n"},
      {"NUL bytes and other controls are passed over",
       "\0\x01\r\n\x0e\n"s,
       {4, 6},
       "\0\x01\r\n\x0e\n"s},
      {"VT and FF bytes at 16-byte block edges",
       std::string(15, 'a') + "\v" + std::string(16, 'b') + "\r\n" + std::string(31, 'c') +
           "\f\r\nz\r\n",
       {71},
       std::string(15, 'a') + "\v" + std::string(16, 'b') + "\0\0"s + std::string(31, 'c') +
           "\f\0\0z\r\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Indexed got = run_index(c.bytes);
    EXPECT_EQ(got.total, static_cast<int16_t>(c.starts.size()));
    EXPECT_EQ(got.entries, with_markers(c.starts, static_cast<uint16_t>(c.bytes.size())));
    EXPECT_EQ(got.buffer, c.after);
  }
}

// The rule, one byte at a time.
Indexed reference_index(const std::string& bytes, int first) {
  Indexed out;
  out.buffer = bytes;
  bool join = false;
  // p counts from 1, which makes it the offset just after the current byte. In "a\vb\r\nc\r\n" the
  // VT sets the flag, the line feed at p = 5 blanks bytes 4 and 5 and clears it, and the one at p
  // = 8 is recorded as 8.
  for (std::size_t p = 1; p <= bytes.size(); ++p) {
    const auto b = static_cast<uint8_t>(bytes[p - 1]);
    if (b == 11 || b == 12) {
      join = true;
    } else if (b == 10 && join) {
      out.buffer[p - 1] = 0;
      // Only a CR directly before the line feed goes with it; in "\v\n" that byte is the VT, which
      // stays.
      if (p >= 2 && out.buffer[p - 2] == '\r') out.buffer[p - 2] = 0;
      join = false;
    } else if (b == 10) {
      out.entries.push_back(static_cast<uint16_t>(p));
    }
  }
  out.total = static_cast<int16_t>(out.entries.size());
  (void)first;
  out.entries = with_markers(out.entries, static_cast<uint16_t>(bytes.size()));
  return out;
}

TEST(IndexLines, AgreesWithTheByteRuleOnRandomWindows) {
  std::mt19937 random(42);
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\v', '\f', '\0', 'x', 'y', 'z', 'q'};
  for (int round = 0; round < 300; ++round) {
    const int size = 1 + static_cast<int>(random() % (round < 200 ? 300 : window_size));
    const int spread = 3 + static_cast<int>(random() % 60);  // line length scale
    std::string bytes;
    for (int i = 0; i < size; ++i) {
      const unsigned r = random() % static_cast<unsigned>(spread * 2);
      // About one byte in `spread` is a control: CR, LF, VT, FF or NUL with equal chance. The rest
      // are x, y or z. At a spread of 3, a third of the bytes are controls and one in 15 is a line
      // feed.
      bytes += r < 2 ? alphabet[3 + random() % 5] : alphabet[random() % 3 + 8];
    }
    const int first = 1 + static_cast<int>(random() % 2);
    const Indexed expected = reference_index(bytes, first);
    // reference_index has no table limit, so its result is comparable only while the lines fit
    // from `first` on.
    if (expected.total + first - 1 > last_line_entry) continue;  // cut; tested below
    const Indexed got = run_index(bytes, first);
    ASSERT_EQ(got.total, expected.total) << "round " << round;
    ASSERT_EQ(got.entries, expected.entries) << "round " << round;
    ASSERT_EQ(got.buffer, expected.buffer) << "round " << round;
  }
}

TEST(IndexLines, AFullTableCutsTheWindowAfterItsLastRecordedLine) {
  // 32767 line feeds: twice what the table takes. The table is never written past entry 16384.
  for (int first : {1, 2}) {
    SCOPED_TRACE(first);
    const std::string bytes(window_size, '\n');
    const Indexed got = run_index(bytes, first);
    EXPECT_EQ(got.total, last_line_entry - first + 1);
    // Recorded entries and 23 markers together fill the table to its end; starting at 2 leaves
    // room for one line fewer.
    EXPECT_EQ(static_cast<int>(got.entries.size()) + first - 1, line_table_size);
    // The end markers hold the cut: the offset after the last recorded line feed.
    EXPECT_EQ(got.entries.back(), got.total);
    // With line feeds only, the nth recorded offset is n, so the last one equals the count.
    EXPECT_EQ(got.entries[static_cast<std::size_t>(got.total - 1)], got.total);
  }
  // Exactly as many lines as fit: no cut.
  const Indexed full = run_index(std::string(last_line_entry, '\n') + "tail", 1);
  EXPECT_EQ(full.total, last_line_entry);
  // The markers hold the whole size, tail included: a full table alone cuts nothing when no
  // further line feed follows.
  EXPECT_EQ(full.entries.back(), last_line_entry + 4);
}

TEST(FindLineIndex, FindsTheLowestEqualEntryAndStopsAtTheLastEndMarker) {
  LineTable table;
  table.fill(0);
  // Lines at 0, 10, 20; tail at 30 = the end; 23 end markers at 30; a stale entry after them.
  const uint16_t window[] = {0, 10, 20, 30};
  for (int i = 0; i < 4; ++i) table.at(i + 1) = window[i];
  for (int i = 5; i <= 27; ++i) table.at(i) = 30;
  table.at(28) = 50;  // left from an earlier window
  struct Case {
    int32_t position;
    int16_t index;
  } cases[] = {{1000, 1}, {1010, 2}, {1020, 3}, {1030, 4}, {1005, 0}, {999, 0}, {1050, 0}};
  for (const Case& c : cases) {
    // Positions are in the document and the window starts at 1000, so 1030 is offset 30, held by
    // entries 4 to 27, and 4 must win. 1050 matches only the stale entry 28, beyond the last one
    // searched. Entries count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(find_line_index(c.position, table, 1000, 27).value_or(0), c.index)
        << "position " << c.position;
  }
  // Entries as unsigned 16-bit numbers: an offset of 40000 is found.
  table.at(2) = 40000;
  // Read as signed, the entry would be -25536 and never equal the offset.
  EXPECT_EQ(find_line_index(100000 + 40000, table, 100000, 3), int16_t{2});
}

}  // namespace
}  // namespace ziruda
