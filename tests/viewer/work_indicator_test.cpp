// "Working" on the status line while a key's work takes longer than half a second (the counting
// pass, a search across a very long line), on the viewer's clock; gone once the page is drawn.
#include <gtest/gtest.h>

#include <functional>

#include "support/document_fixture.h"

namespace ziruda {
namespace {

using test::DocumentViewer;
using test::numbered_lines;

std::string row_text(const Screen& screen, int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) text += static_cast<char>(screen.cell(row, c).character);
  return text;
}

const std::string long_line_document =
    numbered_lines(40) + std::string(2000000, 'x') + "\r\n" + numbered_lines(40);

struct Case {
  const char* name;
  const std::string* document;
  int keys_before;  // Down presses before the key, on a clock that stands still
  Key key;
  double seconds_a_call;  // how far the clock moves each time it is read during the key
  bool shown;
};

const std::string large_document = numbered_lines(60000);  // about 720 KB: six pieces

const Case cases[] = {
    {"a slow counting pass", &large_document, 0, test::end, 0.15, true},
    {"a quick counting pass", &large_document, 0, test::end, 0.01, false},
    {"a slow crossing of a 2 MB line", &long_line_document, 40, test::down, 0.15, true},
    {"a quick crossing of a 2 MB line", &long_line_document, 40, test::down, 0.0, false},
};

TEST(WorkIndicator, ShownWhileALongKeyWorksAndGoneWithThePage) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentViewer v(*c.document);
    Viewer& s = v.viewer();
    double now = 0;
    double step = 0;
    s.set_clock([&] { return now += step; });
    s.draw_frame();
    v.start();
    for (int i = 0; i < c.keys_before; ++i) v.press(test::down);
    const Screen before = v.console.screen();

    // Each screen shown during the key's work.
    std::vector<Screen> shown_meanwhile;
    const std::function<void()> inner = s.window.on_progress;
    s.window.on_progress = [&] {
      const long presents = v.device.presents();
      inner();
      if (v.device.presents() != presents) shown_meanwhile.push_back(v.device.shown());
    };
    step = c.seconds_a_call;
    const int32_t from = s.position().top_line_number;
    v.press(c.key);
    EXPECT_NE(s.position().top_line_number, from);

    if (c.shown) {
      ASSERT_EQ(shown_meanwhile.size(), 1u) << "shown once, when the work has taken 0.5 s";
      const Screen& working = shown_meanwhile.front();
      EXPECT_EQ(row_text(working, 1, 54, 60), "Working");
      EXPECT_EQ(working.cell(1, 54).attribute, before.cell(1, 2).attribute) << "bar colours";
      EXPECT_FALSE(working.cursor_on_screen());
      // The rest of the screen as it was before the key.
      EXPECT_EQ(row_text(working, 1, 1, 53), row_text(before, 1, 1, 53));
      EXPECT_EQ(row_text(working, 1, 61, 80), row_text(before, 1, 61, 80));
      EXPECT_EQ(row_text(working, 2, 1, 80), row_text(before, 2, 1, 80));
    } else {
      EXPECT_TRUE(shown_meanwhile.empty());
    }
    // Drawing the page took it away: the status line is the frame's again.
    const Screen& after = v.console.screen();
    EXPECT_EQ(row_text(after, 1, 2, 72), row_text(before, 1, 2, 72));
    for (int col = 2; col <= 72; ++col)
      EXPECT_EQ(after.cell(1, col).attribute, before.cell(1, col).attribute) << col;
  }
}

}  // namespace
}  // namespace ziruda
