// Lines longer than the window: every key reads a few windows, except the one press that crosses
// such a line, which reads it once and lands on the line beside it; no key leaves the top line
// where it is while a line lies in its direction; the line numbers stay exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "document/window.h"
#include "support/document_fixture.h"

namespace ziruda {
namespace {

using test::DocumentViewer;
using test::numbered_lines;
using test::SparseDocument;

using test::down;
using test::end;
using test::home;
using test::page_down;
using test::page_up;
using test::up;

// What any key other than a crossing of a long line (or End's counting pass) may read.
constexpr int64_t key_bound = 6 * int64_t{window_size};

// The line ends of a document made of runs of bytes and of NULs, by the rule written out once
// more: a line feed ends a line unless a VT or FF came since the line feed before it.
class LineEnds {
 public:
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      ++size_;
      if (c == '\v' || c == '\f') join_ = true;
      if (c != '\n') continue;
      if (!join_) ends_.push_back(size_);
      join_ = false;
    }
  }
  void add_nuls(int64_t n) { size_ += n; }
  int64_t number_at(int64_t offset) const {
    return 1 + (std::upper_bound(ends_.begin(), ends_.end(), offset) - ends_.begin());
  }
  bool line_start(int64_t offset) const {
    return offset == 0 || std::binary_search(ends_.begin(), ends_.end(), offset);
  }
  int64_t total() const { return std::ssize(ends_); }
  // The number of the line that starts at `offset`... and the length of line `number`.
  int64_t length_of(int64_t number) const {
    const int64_t start = number == 1 ? 0 : ends_[static_cast<std::size_t>(number - 2)];
    const int64_t end = number <= total() ? ends_[static_cast<std::size_t>(number - 1)] : size_;
    return end - start;
  }

 private:
  std::vector<int64_t> ends_;  // just after each line feed that ends a line
  int64_t size_ = 0;
  bool join_ = false;
};

struct LongLineDocument {
  const char* name;
  std::string head;  // short lines before the long one
  std::string long_start;
  int64_t nuls;      // NULs in the long line, after long_start: a hole in the file
  std::string tail;  // the long line's end and the short lines after it
};

std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

const std::string forty = numbered_lines(40, 30);
const std::string two_gib_tail = "\r\n" + numbered_lines(40, 30);

const LongLineDocument documents[] = {
    {"line of 100 KB", forty, letters(100000), 0, "\r\n" + forty},
    {"line of 2 MB", forty, letters(2000000), 0, "\r\n" + forty},
    {"line of 20 KB, between the step and the window", forty, letters(20000), 0, "\r\n" + forty},
    // Its first line feed is a joined line break: the line goes on to the second.
    {"line of 100 KB joined by a VT", forty, "x\v" + letters(50000) + "\r\n" + letters(50000), 0,
     "\r\n" + forty},
    {"two long lines in a row", forty, letters(70000) + "\r\n" + letters(90000), 0, "\r\n" + forty},
    {"long last line without a line feed", forty, letters(100000), 0, ""},
    {"long last line with its line feed", forty, letters(100000), 0, "\r\n"},
    {"long first line", "", letters(100000), 0, "\r\n" + forty},
    // The long line starts at offset 1, where no window can start before it: the window at the
    // document's start holds it as its second line.
    {"long second line after a bare line feed", "\n", letters(100000), 0, "\r\n" + forty},
    {"no line feed at all", "", letters(100000), 0, ""},
    {"2 GiB - 1 with a line of NULs", forty, "",
     2147483647 - std::ssize(forty) - 2 - std::ssize(forty), two_gib_tail},
};

class LongLineWalk {
 public:
  explicit LongLineWalk(const LongLineDocument& d)
      : viewer_(SparseDocument{d.head + d.long_start, d.nuls, d.tail}) {
    truth_.add(d.head + d.long_start);
    truth_.add_nuls(d.nuls);
    truth_.add(d.tail);
    viewer_.start();
    check_top("start");
  }

  Viewer& s() { return viewer_.viewer(); }
  const LineEnds& truth() const { return truth_; }
  int64_t number() { return s().position().top_line_number; }

  // Presses `key`; the bytes it read.
  int64_t press(Key key, const std::string& where) {
    const int64_t before = s().window.bytes_read();
    viewer_.press(key);
    check_top(where);
    return s().window.bytes_read() - before;
  }

  // The top line is a line start and its number is the file's.
  void check_top(const std::string& where) {
    const int64_t top = s().window.offset_of(s().position().top_index);
    EXPECT_TRUE(truth_.line_start(top)) << where << ": top at offset " << top;
    EXPECT_EQ(s().position().top_line_number, truth_.number_at(top)) << where;
    if (s().window.lines_counted()) {
      EXPECT_EQ(s().window.total_lines(), truth_.total()) << where;
    }
  }

 private:
  DocumentViewer viewer_;
  LineEnds truth_;
};

// Presses `key` until the top stops moving; each press moves it one way by at most `most` lines,
// reads at most key_bound bytes, or, when it crosses a line longer than the window, lands on
// the line beside it having read that line once.
void walk(LongLineWalk& w, Key key, int direction, int most, const std::string& name) {
  for (int press = 0; press < 400; ++press) {
    const int64_t from = w.number();
    const std::string where =
        name + " press " + std::to_string(press) + " from line " + std::to_string(from);
    const int64_t read = w.press(key, where);
    const int64_t moved = (w.number() - from) * direction;
    if (::testing::Test::HasFailure()) return;
    if (moved == 0) return;
    ASSERT_GE(moved, 1) << where;
    ASSERT_LE(moved, most) << where;
    // The line crossed: the top line going forward, the new top line going back.
    const int64_t crossed = w.truth().length_of(direction > 0 ? from : w.number());
    if (crossed > window_size) {
      EXPECT_EQ(moved, 1) << where << ": a long line is crossed to the line beside it";
      // Read once, in pieces: the last one may run past the line's end.
      EXPECT_LE(read, crossed + Window::counting_piece + key_bound) << where;
    } else {
      EXPECT_LE(read, key_bound) << where;
    }
  }
  FAIL() << name << ": the top never stopped";
}

TEST(LongLines, EveryKeyReadsLittleAndCrossesALongLineInOnePress) {
  for (const LongLineDocument& d : documents) {
    SCOPED_TRACE(d.name);
    LongLineWalk w(d);
    const int64_t total = w.truth().total();
    walk(w, down, 1, 1, "Down");
    // At the end: the last page, whose top is the last line that ends with a line feed.
    EXPECT_GE(w.number(), std::max<int64_t>(1, total - 22));
    walk(w, up, -1, 1, "Up");
    EXPECT_EQ(w.number(), 1);
    walk(w, page_down, 1, page_rows, "PgDn");
    EXPECT_GE(w.number(), std::max<int64_t>(1, total - 22));
    w.press(home, "Home");
    EXPECT_EQ(w.number(), 1);
    const int64_t counting = w.press(end, "End");
    EXPECT_LE(counting, 2 * int64_t{w.s().window.document_size()} + key_bound);
    EXPECT_TRUE(w.s().window.lines_counted());
    const int64_t last_page = w.number();
    walk(w, page_up, -1, page_rows, "PgUp");
    EXPECT_EQ(w.number(), 1);
    // The lines are counted once: End again reads at most the jump to the last line.
    const int64_t again = w.press(end, "End again");
    EXPECT_EQ(w.number(), last_page);
    EXPECT_LE(again, w.truth().length_of(last_page) + key_bound);
    if (::testing::Test::HasFailure()) return;
  }
}

// A document without any line feed is one line: End counts it once, and every End after that
// reads a window. Once counted, its down marker is blank: the one line is the last page.
TEST(LongLines, ADocumentWithoutLineFeedsIsCountedOnce) {
  const int64_t sizes[] = {300000, 2147483647};
  for (const int64_t size : sizes) {
    SCOPED_TRACE(size);
    DocumentViewer v(SparseDocument{"no line feed", size - 12, ""});
    Viewer& s = v.viewer();
    v.start();
    EXPECT_EQ(v.console.screen().cell(25, 80).character, '?') << "not counted yet";
    const int64_t before = s.window.bytes_read();
    v.press(end);
    EXPECT_TRUE(s.window.lines_counted());
    EXPECT_EQ(s.window.total_lines(), 0);
    EXPECT_EQ(v.console.screen().cell(25, 80), (Cell{' ', 0})) << "counted: no \"?\" any more";
    EXPECT_EQ(s.position().top_line_number, 1);
    EXPECT_EQ(s.window.window_start(), 0);
    // The count, and a window: the one line starts at the document's start.
    EXPECT_LE(s.window.bytes_read() - before, size + key_bound);
    for (int i = 0; i < 3; ++i) {
      v.press(home);
      const int64_t read = s.window.bytes_read();
      v.press(end);
      EXPECT_LE(s.window.bytes_read() - read, key_bound) << "End " << i + 2;
      EXPECT_EQ(s.position().top_line_number, 1);
    }
  }
}

// The first End on a document whose last line is longer than the window shows that line's start
// at the top, with its number, having read the document once: the counting pass found where the
// line starts.
TEST(LongLines, TheFirstEndOnALongLastLineReadsTheDocumentOnce) {
  const int64_t piece = Window::counting_piece;
  const LongLineDocument cases[] = {
      {"with its line feed", forty, letters(300000), 0, "\r\n"},
      {"without a line feed", forty, letters(300000), 0, ""},
      {"ending on a bare line feed", forty, letters(300000), 0, "\n"},
      // The line feed before the line is a joined line break: the line starts a line earlier.
      {"after a line joined by a VT", forty + "joined\v\r\n", letters(300000), 0, "\r\n"},
      {"after a line joined by an FF, without a line feed", forty + "\f\r\n", letters(300000), 0,
       ""},
      // The line end before it lies several counting pieces back.
      {"of five counting pieces", forty, letters(static_cast<int>(5 * piece + 7)), 0, "\r\n"},
      // The line end before it is the last byte of a counting piece, or the first of the next.
      {"starting just after a piece", letters(static_cast<int>(piece - 2)) + "\r\n",
       letters(200000), 0, "\r\n"},
      {"starting a byte into a piece", letters(static_cast<int>(piece - 1)) + "\r\n",
       letters(200000), 0, ""},
      {"after a line joined at the last byte of a piece",
       letters(static_cast<int>(piece - 3)) + "\v\r\n" + "x\r\n", letters(200000), 0, "\r\n"},
      {"of 2 GiB - 1 less a short first line", "first line\r\n", "", 2147483647 - 12 - 2, "\r\n"},
  };
  for (const LongLineDocument& d : cases) {
    SCOPED_TRACE(d.name);
    LongLineWalk w(d);
    const int64_t size = w.s().window.document_size();
    const int64_t read = w.press(end, "End");
    EXPECT_TRUE(w.s().window.lines_counted());
    // The top is the start of the line that holds the last byte: a line feed that ends a line
    // closes it, or no line feed follows its start.
    const int64_t top = w.s().window.offset_of(w.s().position().top_index);
    const bool ended = w.truth().line_start(size);
    EXPECT_EQ(w.number(), w.truth().total() + (ended ? 0 : 1));
    EXPECT_EQ(w.truth().number_at(top), w.number());
    EXPECT_GT(w.truth().length_of(w.number()), window_size);
    // The count, the end window and the window at the line.
    EXPECT_LE(read, size + 3 * int64_t{window_size});
  }
}

// Back and forth across one long line: the line's start and end are searched for once.
TEST(LongLines, CrossingBackAndForthReadsTheLineOnce) {
  const LongLineDocument& d = documents[1];  // the 2 MB line, line 41
  LongLineWalk w(d);
  while (w.number() < 41) w.press(down, "Down to the long line");
  ASSERT_EQ(w.number(), 41);
  int64_t read = 0;
  for (int i = 0; i < 5; ++i) {
    read += w.press(down, "Down across");
    EXPECT_EQ(w.number(), 42);
    read += w.press(up, "Up across");
    EXPECT_EQ(w.number(), 41);
  }
  EXPECT_LE(read, 2000000 + 10 * key_bound);
}

// The counting pass finds the start of a long last line once: End finds it again without a
// search back, after another long line has been crossed meanwhile.
TEST(LongLines, EndAfterCrossingAnotherLongLineSearchesNoMore) {
  const LongLineDocument d{"a long line, then a long last line", forty, letters(2000000), 0,
                           "\r\n" + forty + letters(2000000)};
  LongLineWalk w(d);
  w.press(end, "End");
  const int64_t last_top = w.number();
  w.press(home, "Home");
  while (w.number() < 41) w.press(down, "Down to the long line");
  w.press(down, "Down across it");
  ASSERT_EQ(w.number(), 42);
  EXPECT_LE(w.press(end, "End again"), key_bound);
  EXPECT_EQ(w.number(), last_top);
}

}  // namespace
}  // namespace ziruda
