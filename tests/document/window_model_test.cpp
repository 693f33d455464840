// Random walks through generated documents, checked after every command against what the file
// itself says about its lines.
#include <gtest/gtest.h>

#include <random>

#include "document/window.h"
#include "support/document_fixture.h"
#include "viewer/keys.h"

namespace ziruda {
namespace {

using test::DocumentTruth;
using test::DocumentViewer;

struct Recipe {
  const char* name;
  int size;
  // Weights of the kinds of line.
  int plain, empty, form_feed, vertical_tab, long_line, huge_line, bare_line_feed;
  bool final_line_feed;
  // Lines far longer than the window: about 100 KB, and 2 MB.
  int very_long_line, giant_line;
};

// A document of about `size` bytes, made of lines of the recipe's kinds.
std::string generate(const Recipe& r, std::mt19937& random) {
  std::string text;
  std::discrete_distribution<int> kind({double(r.plain), double(r.empty), double(r.form_feed),
                                        double(r.vertical_tab), double(r.long_line),
                                        double(r.huge_line), double(r.bare_line_feed),
                                        double(r.very_long_line), double(r.giant_line)});
  auto filler = [&](int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>('a' + random() % 26);
    return s;
  };
  auto length = [&](int low, int high) {
    return low + static_cast<int>(random() % (high - low + 1));
  };
  while (static_cast<int>(text.size()) < r.size) {
    switch (kind(random)) {
      case 0:
        text += filler(length(1, 70)) + "\r\n";
        break;
      case 1:
        text += "\r\n";
        break;
      case 2:
        text += "\f" + filler(length(0, 20)) + "\r\n";
        break;
      case 3:
        text += filler(length(0, 10)) + "\v" + filler(length(0, 30)) + "\r\n";
        break;
      case 4:
        text += filler(length(200, 3000)) + "\r\n";
        break;
      case 5:
        text += filler(length(16000, 40000)) + (random() % 2 ? "\v" : "") + "\r\n";
        break;
      case 6:
        text += "\n";
        break;
      case 7:
        // Joined or not: a VT near its start, or a line feed inside that the VT joins.
        text +=
            filler(length(60000, 140000)) + (random() % 2 ? "\v\r\n" + filler(100) : "") + "\r\n";
        break;
      case 8:
        text += std::string(static_cast<std::size_t>(length(1900000, 2100000)), 'g') + "\r\n";
        break;
    }
  }
  if (!r.final_line_feed) text += filler(length(1, 50));
  return text;
}

const Recipe recipes[] = {
    // name, size, plain, empty, FF, VT, long, huge, bare LF, final LF, very long, giant
    {"small", 3000, 20, 4, 2, 2, 0, 0, 0, true, 0, 0},
    {"one window", 32700, 20, 4, 2, 2, 0, 0, 0, false, 0, 0},
    {"between one window and one step more", 45000, 20, 4, 2, 2, 0, 0, 0, true, 0, 0},
    {"several windows", 150000, 20, 4, 2, 2, 0, 0, 0, false, 0, 0},
    {"joins everywhere", 120000, 4, 2, 8, 8, 0, 0, 0, true, 0, 0},
    {"long lines", 200000, 10, 2, 2, 2, 4, 0, 0, false, 0, 0},
    {"lines longer than the window", 260000, 20, 2, 2, 2, 1, 0, 0, true, 0, 0},
    {"huge lines", 300000, 40, 2, 3, 3, 1, 1, 0, false, 0, 0},
    {"more line ends than the table takes", 100000, 1, 30, 1, 1, 0, 0, 30, true, 0, 0},
    {"only empty lines", 70000, 0, 10, 0, 0, 0, 0, 10, true, 0, 0},
    {"lines of 100 KB", 600000, 200, 4, 3, 3, 0, 2, 0, true, 2, 0},
    {"a line of 2 MB", 2200000, 300, 4, 3, 3, 0, 0, 0, false, 1, 1},
};

const Key moves[] = {key_of(Command::line_up), key_of(Command::line_down),
                     key_of(Command::page_up), key_of(Command::page_down),
                     key_of(Command::home),    key_of(Command::end)};

// What any key other than End's counting pass and a crossing of a long line may read.
constexpr int64_t key_bound = 6 * int64_t{window_size};

// The key moved the top line its way whenever a line lay there, and read little: a few windows,
// and a line it crossed at most once.
void check_move(Viewer& s, const DocumentTruth& truth, int key, int32_t before, int64_t read,
                const std::string& where) {
  SCOPED_TRACE(where);
  const int32_t after = s.position().top_line_number;
  if (key == 0 || key == 2) {
    if (before > 1) {
      ASSERT_LT(after, before) << "Up or PgUp left the top line";
    }
  } else if (key == 1 || key == 3) {
    if (before < truth.total_lines()) {
      ASSERT_GT(after, before) << "Down or PgDn left the top line";
    }
  }
  if (key == 5) {
    ASSERT_LE(read, 2 * int64_t{s.window.document_size()} + key_bound);
  } else {
    // A line longer than the step is crossed by a search, once, in pieces (the last one may run
    // past it): forward the top line; back the new top line, and the line before it as far as
    // its last line feed, which decides where the new top line starts.
    auto long_line = [&](int32_t n) {
      const int64_t length = n >= 1 ? truth.line_length(n) : 0;
      return length > window_step ? length : 0;
    };
    int64_t crossed = long_line(before);
    if (long_line(after) > 0) crossed += long_line(after) + truth.line_length(after - 1);
    ASSERT_LE(read, key_bound + (crossed > 0 ? crossed + Window::counting_piece : 0))
        << "from line " << before << " to " << after;
  }
}

void check_position(Viewer& s, const DocumentTruth& truth, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_GE(s.position().top_index, 1);
  // A complete line of the window, or, at the document's start, a long line that starts at
  // offset 1 (no window can start before it but the first).
  const bool long_second_line = s.window.window_start() == 0 && s.position().top_index == 2 &&
                                s.window.complete_lines() == 1 && s.window.line_starts().at(2) == 1;
  if (!long_second_line) {
    ASSERT_LE(s.position().top_index, std::max<int>(1, s.window.complete_lines()));
  }
  ASSERT_GE(s.window.window_start(), 0);
  ASSERT_LE(s.window.window_start() + s.window.window_length(), s.window.document_size());
  ASSERT_EQ(s.window.window_at_start(), s.window.window_start() == 0 ? 1 : 0);
  if (s.window.window_at_end() == 1) {
    ASSERT_EQ(s.window.window_start() + s.window.window_length(), s.window.document_size());
  }
  // The table around the page: ascending and inside the window up to the last end marker.
  const int last = s.window.complete_lines() + 24;
  for (int i = std::max(1, s.position().top_index - 1);
       i < std::min(last, s.position().top_index + 24); ++i) {
    ASSERT_LE(s.window.line_starts().at(i), s.window.line_starts().at(i + 1)) << "entry " << i;
  }
  ASSERT_EQ(s.window.line_starts().at(last - 22), s.window.line_starts().at(last));
  ASSERT_LE(s.window.line_starts().at(last), s.window.window_length());

  const int32_t top = s.window.offset_of(s.position().top_index);
  // The one line number there is for an offset: 1 + the line ends before it.
  ASSERT_EQ(s.position().top_line_number, truth.number_at(top)) << "top at offset " << top;
  // The top is a real line start, except in the two cases the window cannot avoid: entry 1 of
  // a window that starts inside a VT or FF line (its first line feed is taken as a line end),
  // and a window with no line start at all (inside a line longer than the window).
  const bool inside_joined_line = s.window.window_at_start() == 0 && s.position().top_index == 1;
  const bool no_line_start = s.window.window_at_start() == 0 && s.window.complete_lines() == 0 &&
                             s.window.line_starts().at(1) == s.window.window_length();
  if (!inside_joined_line && !no_line_start) {
    ASSERT_TRUE(truth.line_start(top)) << "top at offset " << top;
    ASSERT_LT(top, s.window.document_size());
  } else if (inside_joined_line && !no_line_start && !truth.line_start(top)) {
    // Then the line feed before it is one that the whole file joins.
    ASSERT_EQ(
        s.window.window_buffer().at(static_cast<std::size_t>(s.window.line_starts().at(1) - 1)),
        10);
  }
  if (s.window.lines_counted()) {
    ASSERT_EQ(s.window.total_lines(), truth.total_lines());
  }
}

TEST(WindowModel, LineNumbersNameTheTopLineAfterEveryCommand) {
  for (const Recipe& r : recipes) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      std::mt19937 random(seed * 7919u + static_cast<unsigned>(r.size));
      const std::string text = generate(r, random);
      const DocumentTruth truth(text);
      DocumentViewer viewer(text);
      Viewer& s = viewer.viewer();
      viewer.start();
      std::string trail = std::string(r.name) + " seed " + std::to_string(seed) + ":";
      check_position(s, truth, trail);
      if (::testing::Test::HasFatalFailure()) return;
      // Long runs in one direction reach both ends; single steps cross window borders.
      std::discrete_distribution<int> pick({6, 6, 3, 3, 0.3, 0.3});
      for (int step = 0; step < 600; ++step) {
        const int k = pick(random);
        const int repeat = k < 4 ? 1 + static_cast<int>(random() % 40) : 1;
        for (int i = 0; i < repeat; ++i) {
          const int32_t before = s.position().top_line_number;
          const int64_t read = s.window.bytes_read();
          viewer.press(moves[k]);
          const std::string where = trail + " key " + std::to_string(k) + " (step " +
                                    std::to_string(step) + "." + std::to_string(i) + ")";
          check_position(s, truth, where);
          if (::testing::Test::HasFatalFailure()) return;
          check_move(s, truth, k, before, s.window.bytes_read() - read, where);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ziruda
