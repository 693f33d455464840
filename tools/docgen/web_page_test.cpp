// --html: the page shows the document as the viewer draws it. Its rows are read back from the
// HTML and held, text and colour, against the viewer's own pages at every line of the shipped
// manual; a headless Chromium draws the page, and its picture shows the first screen's colours.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "console/cp437.h"
#include "docgen.h"
#include "support/document_fixture.h"
#include "support/temp_dir.h"
#include "terminal/terminal_looks.h"

namespace ziruda::docgen {
namespace {

// The page's rows as cells, read back from its HTML, and the row of each line's anchor.
struct PageRows {
  std::vector<std::vector<Cell>> rows;
  std::map<int, std::size_t> line_row;  // line number -> row
};

std::string unescaped(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, ch] : entities)
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, std::strlen(entity), ch);
  return text;
}

PageRows rows_of(const std::string& html) {
  PageRows page;
  const std::size_t start = html.find("<pre>") + 5, end = html.find("\n</pre>");
  std::istringstream lines(html.substr(start + 1, end - start - 1));
  const std::regex anchor(R"re(^<a id="L(\d+)"></a>)re");
  const std::regex span(R"re(<span class="a([0-9a-f]{2})">([^<]*)</span>)re");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, anchor)) page.line_row[std::stoi(m[1])] = page.rows.size();
    std::vector<Cell>& row = page.rows.emplace_back();
    for (auto it = std::sregex_iterator(line.begin(), line.end(), span);
         it != std::sregex_iterator(); ++it) {
      const auto attribute = static_cast<uint8_t>(std::stoi((*it)[1], nullptr, 16));
      const std::string text = unescaped((*it)[2]);
      for (std::string_view rest = text; !rest.empty();) {
        const Utf8Character c = first_utf8_character(rest);
        rest.remove_prefix(c.length);
        row.push_back({static_cast<uint8_t>(cp437_of(c.code)), attribute});
      }
    }
  }
  return page;
}

std::string text_of(const std::vector<Cell>& cells) {
  std::string text;
  for (const Cell& c : cells) text += utf8_of(cp437_to_unicode[c.character]);
  return text;
}

// The viewer, paged through the manual a line at a time: at every top line, each row of its page
// is the page's row at the same place, in its first 80 cells, glyph and attribute.
TEST(WebPage, RowsAreTheViewersRowsAtEveryLineOfTheManual) {
  const std::string manual = test::shipped_document();
  const PageRows page = rows_of(web_page_of(manual, "ZIRUDA.TXT"));
  ASSERT_FALSE(page.rows.empty());

  test::DocumentViewer v(manual);
  v.start();
  int compared_lines = 0;
  for (int32_t last = 0; v.viewer().position().top_line_number != last;) {
    last = v.viewer().position().top_line_number;
    const auto found = page.line_row.find(last);
    ASSERT_NE(found, page.line_row.end()) << "no anchor for line " << last;
    for (int r = 0; r < 23; ++r) {
      const std::size_t row = found->second + static_cast<std::size_t>(r);
      std::vector<Cell> shown;
      for (int c = 1; c <= 80; ++c) shown.push_back(v.console.screen().cell(r + 2, c));
      if (row >= page.rows.size()) {
        EXPECT_EQ(text_of(shown), std::string(80, ' ')) << "below the end, line " << last;
        continue;
      }
      ASSERT_GE(page.rows[row].size(), 80u);
      const std::vector<Cell> first80(page.rows[row].begin(), page.rows[row].begin() + 80);
      ASSERT_EQ(text_of(first80), text_of(shown)) << "top line " << last << ", row " << r + 2;
      ASSERT_TRUE(first80 == shown) << "colours, top line " << last << ", row " << r + 2;
    }
    ++compared_lines;
    v.press(test::down);
  }
  EXPECT_EQ(compared_lines, static_cast<int>(page.line_row.size())) << "every line came to the top";
}

// What the viewer cuts at the screen's edge the page shows whole; rules and hidden text as on
// the screen; the page has no script and nothing from outside.
TEST(WebPage, ShowsLongLinesWholeRulesAndNoHiddenText) {
  const std::string long_line = std::string(100, 'a') +
                                "\x01"
                                "end\x01";
  // A rule line is joined with the line after it: the first line takes three rows.
  const std::string document =
      "\x0c\r\n\x0c\x0fTitle\r\nnext\r\n" + long_line + "\r\n\x0bhidden\r\nshown <&>\r\n";
  const std::string html = web_page_of(document, "T&T");
  const PageRows page = rows_of(html);
  ASSERT_EQ(page.rows.size(), 5u) << html;
  EXPECT_EQ(text_of(page.rows[0]), std::string(80, '-'));
  EXPECT_EQ(text_of(page.rows[1]), "Title" + std::string(75, '='));
  EXPECT_EQ(text_of(page.rows[2]), "next" + std::string(76, ' '));
  EXPECT_EQ(text_of(page.rows[3]), std::string(100, 'a') + "end");
  EXPECT_EQ(page.rows[3][100].attribute, colour_attribute_set[1]);
  EXPECT_EQ(text_of(page.rows[4]), "shown <&>" + std::string(71, ' '));
  EXPECT_EQ(page.line_row, (std::map<int, std::size_t>{{1, 0}, {2, 3}, {3, 4}}));
  EXPECT_EQ(html.find("hidden"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("href="), std::string::npos);
  EXPECT_NE(html.find("<title>T&amp;T</title>"), std::string::npos);
  // Each colour in the viewer's PC palette: the rule's 75h is magenta on light grey.
  EXPECT_NE(html.find(".a75 { color: #aa00aa; background: #aaaaaa; }"), std::string::npos);
}

// --- The page in a browser ------------------------------------------------------------------

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

bool read_png(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

// Headless Chromium draws the manual's page; the picture holds each cell of the first screen in
// its background colour. Cells are sampled near the top of their row, where no letter reaches;
// the block and box glyphs, which do, are passed over.
TEST(WebPage, ChromiumShowsTheManualsFirstScreenInItsColours) {
  const char* chromium = "/usr/bin/chromium";
  if (::access(chromium, X_OK) != 0) GTEST_SKIP() << "no chromium (script/bootstrap test)";
  test::TempDir dir;
  const std::string manual = test::shipped_document();
  const std::string html = web_page_of(manual, "ZIRUDA.TXT");
  const std::string page_path = dir.write("manual.html", html);
  const std::string picture_path = dir.path() + "/manual.png";
  const std::string command =
      std::string(chromium) +
      " --headless --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1"
      " --no-first-run --disable-extensions --user-data-dir=" +
      dir.path() + "/profile --window-size=1000,600 --screenshot=" + picture_path + " file://" +
      page_path + " >" + dir.path() + "/chromium.log 2>&1";
  ASSERT_EQ(std::system(("timeout 120 " + command).c_str()), 0) << command;
  Picture picture;
  ASSERT_TRUE(read_png(picture_path, picture));

  const PageRows page = rows_of(html);
  constexpr int row_height = 20;  // the page's line height
  // The cell's width: the first row ends after 80 cells, where the page's grey desk begins.
  int desk = 0;
  while (desk < picture.width && picture.at(desk, 1) != 0x303030) ++desk;
  const double cell_width = desk / 80.0;
  ASSERT_GT(cell_width, 4.0) << "the desk begins at x = " << desk;
  ASSERT_LT(desk, picture.width) << "no desk after the first row";

  int checked = 0;
  for (int r = 0; r < 23; ++r) {
    const auto& row = page.rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < 80; ++c) {
      const Cell cell = row[static_cast<std::size_t>(c)];
      if (cell.character >= 0xB0 && cell.character <= 0xDF) continue;
      const uint32_t bg = look_for(cell.attribute, ColourDepth::truecolor).bg - 256;
      const int x = static_cast<int>((c + 0.5) * cell_width), y = r * row_height + 1;
      ASSERT_EQ(picture.at(x, y), bg) << "row " << r + 1 << ", column " << c + 1;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1500);
}

}  // namespace
}  // namespace ziruda::docgen
