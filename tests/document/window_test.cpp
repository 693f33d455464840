#include "document/window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/document_fixture.h"
#include "support/position_edit.h"

namespace ziruda {
namespace {

using test::DocumentTruth;
using test::DocumentViewer;
using test::numbered_lines;

using test::down;
using test::end;
using test::home;
using test::page_down;
using test::page_up;
using test::up;

// Short numbered lines, the last one padded so that the document has exactly `size` bytes.
std::string document_of_size(int32_t size) {
  std::string text;
  for (int i = 1; static_cast<int32_t>(text.size()) + 40 < size; ++i)
    text += "Line " + std::to_string(i) + "\r\n";
  text += std::string(static_cast<std::size_t>(size) - text.size() - 2, '=') + "\r\n";
  return text;
}

int32_t top_offset_of(Viewer& s) {
  return s.window.offset_of(s.position().top_index);
}

// Presses `key` until the window moves; returns false if it never does within `limit` presses.
bool press_until_the_window_moves(DocumentViewer& v, Key key, int limit = 5000) {
  const int64_t reads = v.window().document_reads();
  for (int i = 0; i < limit; ++i) {
    v.press(key);
    if (v.window().document_reads() != reads) return true;
  }
  return false;
}

TEST(Window, SizesAtTheBorders) {
  struct Case {
    int32_t size;
    int16_t first_at_end;         // window_at_end of the first window
    int32_t first_forward_start;  // window_start after the first forward move; -1: never moves
    int16_t forward_at_end;
  } cases[] = {
      {window_size, 1, -1, 1},
      {window_size + 1, 0, 1, 1},  // 32768: the first move places it at the end
      {49151, 0, 49151 - window_size, 1},
      {49152, 0, window_step, 0},
      {16384 + 49151, 0, window_step, 0},
      {200000, 0, window_step, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string text = document_of_size(c.size);
    ASSERT_EQ(static_cast<int32_t>(text.size()), c.size);
    const DocumentTruth truth(text);
    DocumentViewer v(text);
    Viewer& s = v.viewer();
    v.start();
    EXPECT_EQ(s.window.document_reads(), 1);
    EXPECT_EQ(s.window.window_at_start(), 1);
    EXPECT_EQ(s.window.window_at_end(), c.first_at_end);
    EXPECT_EQ(s.window.window_length(), c.size > window_size ? window_size : c.size);
    EXPECT_EQ(s.position().top_index, 1);
    EXPECT_EQ(s.position().top_line_number, 1);
    if (c.first_forward_start < 0) {
      // The whole document: paging never reads it again, and its lines are counted at once.
      EXPECT_EQ(s.window.total_lines(), truth.total_lines());
      for (int i = 0; i < 200; ++i) v.press(page_down);
      EXPECT_EQ(s.window.document_reads(), 1);
      EXPECT_EQ(s.position().top_index,
                s.window.complete_lines());  // the top may go down to the last line
      EXPECT_EQ(s.position().top_line_number, truth.total_lines());
      continue;
    }
    EXPECT_EQ(s.window.total_lines(), 0);
    ASSERT_TRUE(press_until_the_window_moves(v, down));
    EXPECT_EQ(s.window.window_start(), c.first_forward_start);
    EXPECT_EQ(s.window.window_at_end(), c.forward_at_end);
    EXPECT_EQ(s.window.window_at_start(), 0);
    EXPECT_EQ(s.window.window_length(), window_size);
    EXPECT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s)));
    // And back: from offset 16384 or less the step lands on the start window.
    ASSERT_TRUE(press_until_the_window_moves(v, up));
    EXPECT_EQ(s.window.window_start(), 0);
    EXPECT_EQ(s.window.window_at_start(), 1);
    EXPECT_EQ(s.window.line_starts().at(1), 0);  // the document's first line is entry 1
    EXPECT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s)));
    for (int i = 0; i < 100; ++i) v.press(page_up);
    EXPECT_EQ(s.position().top_line_number, 1);
  }
}

TEST(Window, AForwardStepWithExactly49151BytesLeftGivesTheEndWindow) {
  const std::string text = document_of_size(window_step + 49151);
  DocumentViewer v(text);
  Viewer& s = v.viewer();
  v.start();
  ASSERT_TRUE(press_until_the_window_moves(v, page_down));
  ASSERT_EQ(s.window.window_start(), window_step);
  ASSERT_TRUE(press_until_the_window_moves(v, page_down));
  EXPECT_EQ(s.window.window_start(), 2 * window_step);
  EXPECT_EQ(s.window.window_at_end(), 1);
}

// PgDn from the start window's last full page, step by step: each step hands the next what it
// needs, and nothing else carries it. move_top_to asks for a window step forward of 23 lines,
// with the number already moved; move_window saves the top line's offset and asks read_window
// to keep it and move 23 on; read_window finds the line asked for in the new window.
TEST(Window, PageDownAcrossTheWindowHandsItsMoveFromStepToStep) {
  const std::string text = numbered_lines(20000);
  const DocumentTruth truth(text);
  DocumentViewer v(text);
  Viewer& s = v.viewer();
  v.start();
  const int16_t top = static_cast<int16_t>(s.window.last_page_top());
  test::edit_position(s)->top_index = top;
  test::edit_position(s)->top_line_number = top;  // the start window: the index is the number
  const int32_t old_top_offset = top_offset_of(s);
  const int16_t requested = static_cast<int16_t>(top + page_rows);

  Step next = s.move_top_to(step::MoveTopTo{requested});
  EXPECT_EQ(next, Step{(step::MoveWindow{requested, page_rows, Direction::forward})});
  EXPECT_EQ(s.position().top_line_number, top + page_rows);
  EXPECT_EQ(s.position().top_index, top) << "the top line is not moved yet";

  next = s.take_step(next);
  EXPECT_EQ(next, Step{(step::ReadWindow{Reposition::keep, page_rows})});
  EXPECT_EQ(s.position().top_offset, old_top_offset);
  EXPECT_EQ(s.window.window_start(), window_step);

  next = s.take_step(next);
  EXPECT_EQ(next, Step{step::RedrawPage{}});
  EXPECT_EQ(s.position().top_line_number, top + page_rows);
  EXPECT_EQ(truth.number_at(top_offset_of(s)), top + page_rows);
}

TEST(Window, ABoundedTopKeepsItsLineNumber) {
  // A document a few lines longer than the window: PgDn from the start window's last page
  // moves to the end window, where the requested top lies beyond the last full page and is
  // bounded. The number must follow the bound.
  std::string text = numbered_lines(2000);
  text.resize(window_size - 3);
  text += "\r\nLast line\r\n";
  const DocumentTruth truth(text);
  DocumentViewer v(text);
  Viewer& s = v.viewer();
  v.start();
  while (s.window.window_at_end() == 0) v.press(page_down);
  EXPECT_EQ(s.position().top_index, s.window.last_page_top());
  EXPECT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s)));
  v.press(end);  // the same page by End: the same number
  EXPECT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s)));
  EXPECT_EQ(s.position().top_line_number, truth.total_lines() - 22);
}

TEST(Window, TheCountingPassCarriesTheJoinFlagAcrossPieces) {
  // A form-feed line whose line feed is the first byte of a piece of the counting pass (or the
  // last of the one before): the whole file joins it with the next line. The documents end
  // inside a piece, on a piece's last byte, and one byte into a new piece.
  struct Case {
    int32_t line_feed_at;
    int32_t size;
  } cases[] = {
      {Window::counting_piece, 3 * Window::counting_piece - 1000},
      {Window::counting_piece - 1, 2 * Window::counting_piece},
      {2 * Window::counting_piece, 2 * Window::counting_piece + 1},
      {window_size, window_size + 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line feed at " + std::to_string(c.line_feed_at) + ", size " +
                 std::to_string(c.size));
    std::string text = numbered_lines(c.size / 8);
    text.resize(static_cast<std::size_t>(c.line_feed_at) - 6);
    text += "\r\n\fab\r\nafter the rule\r\n";
    ASSERT_EQ(text[static_cast<std::size_t>(c.line_feed_at)], '\n');
    text += numbered_lines(c.size / 8);
    text.resize(static_cast<std::size_t>(c.size) - 3);
    text += "\f\r\n";  // the last line a rule, its line feed the document's last byte
    const DocumentTruth truth(text);
    DocumentViewer v(text);
    Viewer& s = v.viewer();
    v.start();
    v.press(end);
    EXPECT_EQ(s.window.total_lines(), truth.total_lines());
    // The first window, the pieces of the counting pass, the end window.
    EXPECT_EQ(
        s.window.document_reads(),
        1 + (s.window.document_size() + Window::counting_piece - 1) / Window::counting_piece + 1);
    EXPECT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s)));
  }
}

TEST(Window, ALongCountingPassInTwoHalvesCountsAsOne) {
  // Documents long enough for the second thread, with a form-feed line whose line feed is the
  // first byte of the second half, or a long line across the middle. The second half is in
  // memory, or only its start is (the rest read as without the thread), or none of it.
  const int32_t size = Window::two_thread_stretch + 5 * Window::counting_piece + 77;
  const int32_t middle = size / 2 / 4096 * 4096;
  std::string joined = numbered_lines(size / 8);
  joined.resize(static_cast<std::size_t>(middle) - 4);
  joined += "\r\n\f\n" + numbered_lines(size / 8);
  std::string long_line = numbered_lines(size / 16);
  long_line.resize(static_cast<std::size_t>(middle) - 1000);
  long_line += std::string(500000, 'a') + "\r\n" + numbered_lines(size / 8);
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {{"a joined line feed first in the second half", joined},
               {"a long line across the middle", long_line}};
  for (Case& c : cases) {
    c.text.resize(static_cast<std::size_t>(size) - 3);
    c.text += "\f\r\n";
    const DocumentTruth truth(c.text);
    for (const int32_t in_memory : {size, middle + 3 * Window::counting_piece + 5, middle}) {
      SCOPED_TRACE(std::string(c.what) + ", in memory up to " + std::to_string(in_memory));
      DocumentViewer v(c.text);
      Viewer& s = v.viewer();
      // (Where the system offers no such read, the pass takes one thread: the same counts.)
      if (const CachedRead read = s.window.cached_read)
        s.window.cached_read = [&, read](int32_t position, uint8_t* buffer, std::size_t count) {
          if (position >= in_memory) return std::size_t{0};
          return read(position, buffer,
                      std::min(count, static_cast<std::size_t>(in_memory - position)));
        };
      v.start();
      const int64_t before = s.window.bytes_read();
      v.press(end);
      EXPECT_EQ(s.window.total_lines(), truth.total_lines());
      EXPECT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s)));
      EXPECT_LE(s.window.bytes_read() - before, size + window_size) << "each byte read once";
    }
  }
}

TEST(Window, TheCountingPassRaises62WhenTheDocumentBecameShorter) {
  // Cut inside a piece (a short read, then the end) and on a piece's border (the end at once);
  // on a document counted in two halves, in the second half (the second thread meets the end
  // first) and in the first.
  const int32_t piece = Window::counting_piece;
  const int32_t halves = Window::two_thread_stretch + 3 * piece;
  struct Case {
    int32_t size;
    int32_t cut;
  } cases[] = {{3 * piece, piece + 10},
               {3 * piece, 2 * piece},
               {3 * piece, window_size + 1},
               {halves, halves - piece - 10},
               {halves, halves / 4}};
  for (const auto [size, cut] : cases) {
    SCOPED_TRACE("size " + std::to_string(size) + " cut to " + std::to_string(cut));
    std::string text = numbered_lines(size / 8);
    text.resize(static_cast<std::size_t>(size));
    DocumentViewer v(text);
    v.start();
    ASSERT_EQ(::truncate(v.file().c_str(), cut), 0);
    try {
      v.press(end);
      ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.error_number, error_no::file_shortened);
    }
    EXPECT_EQ(v.window().total_lines(), 0);
  }
}

struct Reach {
  const char* what;
  std::string text;
};

TEST(Window, EveryLineIsReachedOneByOne) {
  std::string huge = numbered_lines(300) + std::string(50000, 'h') + "\r\n" + numbered_lines(300);
  std::string huge_vt =
      numbered_lines(300) + "\v" + std::string(50000, 'v') + "\r\n" + numbered_lines(300);
  const Reach cases[] = {
      {"more line ends than the table takes", std::string(40000, '\n') + "end\r\n"},
      {"empty CR LF lines", numbered_lines(10) +
                                [] {
                                  std::string e;
                                  for (int i = 0; i < 30000; ++i) e += "\r\n";
                                  return e;
                                }() +
                                numbered_lines(10)},
      {"a line longer than the window", huge},
      {"a VT line longer than the window", huge_vt},
  };
  for (const Reach& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentTruth truth(c.text);
    DocumentViewer v(c.text);
    Viewer& s = v.viewer();
    v.start();
    // A step of one line, or over lines that can never be the top line: those longer than
    // the window, which are no complete line of any window.
    const auto one_line = [&](int32_t from, int32_t to) {
      if (from > to) std::swap(from, to);
      for (int32_t n = from + 1; n < to; ++n)
        if (truth.line_length(n) <= window_size) return false;
      return true;
    };
    int32_t previous = s.position().top_line_number;
    ASSERT_EQ(previous, 1);
    for (int i = 0; i < truth.total_lines() + 5; ++i) {
      v.press(down);
      ASSERT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s))) << "press " << i;
      ASSERT_TRUE(one_line(previous, s.position().top_line_number))
          << previous << " to " << s.position().top_line_number;
      previous = s.position().top_line_number;
    }
    EXPECT_EQ(s.window.window_at_end(), 1);
    EXPECT_EQ(s.position().top_index, s.window.complete_lines());
    EXPECT_EQ(s.position().top_line_number, truth.total_lines());
    // Up goes one line at a time too, except where a window has fewer than a page of lines
    // after its top (before a line longer than the window): the top cannot pass its last full
    // page, so it goes back to that page, which still shows the line above.
    for (int i = 0; i < truth.total_lines() + 5; ++i) {
      v.press(up);
      ASSERT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s))) << "press " << i;
      ASSERT_TRUE(one_line(previous, s.position().top_line_number) ||
                  (s.position().top_line_number < previous &&
                   s.position().top_line_number >= previous - 23))
          << previous << " to " << s.position().top_line_number;
      previous = s.position().top_line_number;
    }
    EXPECT_EQ(s.position().top_line_number, 1);
    // And the counting pass agrees.
    v.press(home);
    v.press(end);
    EXPECT_EQ(s.window.total_lines(), truth.total_lines());
    EXPECT_EQ(s.position().top_line_number, truth.number_at(top_offset_of(s)));
  }
}

TEST(Window, AFileShortenedWhileViewedRaises62) {
  const std::string text = numbered_lines(20000);
  DocumentViewer v(text);
  v.start();
  ASSERT_EQ(::truncate(v.file().c_str(), 20000), 0);
  try {
    for (int i = 0; i < 1000; ++i) v.press(page_down);
    ADD_FAILURE() << "no error";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.error_number, 62);
    EXPECT_EQ(folder_of_location(e.error_location), 2u);
  }
}

TEST(Window, AReadThatFailsWhileViewedRaisesItsError) {
  const std::string text = numbered_lines(20000);
  DocumentViewer v(text);
  v.start();
  // The handle now names a file that cannot be read (opened for writing only).
  const int unreadable = ::open(v.file().c_str(), O_WRONLY);
  ASSERT_GE(::dup2(unreadable, v.window().file().document_handle()), 0);
  ::close(unreadable);
  try {
    v.press(end);
    ADD_FAILURE() << "no error";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.error_number, 57);
    EXPECT_EQ(folder_of_location(e.error_location), 2u);
  }
}

}  // namespace
}  // namespace ziruda
