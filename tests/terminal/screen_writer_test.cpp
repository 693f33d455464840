#include "terminal/screen_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <random>

#include "console/cp437.h"
#include "support/pty_harness.h"
#include "support/shown_page.h"
#include "terminal/cell_keys.h"
#include "viewer/render.h"

namespace ziruda {
namespace {

// The options of a writer for the viewer's page, whose rows scroll together.
WriterOptions page_options() {
  WriterOptions options;
  options.scrolled_rows = {first_page_row, last_page_row};
  return options;
}

// A terminal that frames are played into, read back cell by cell.
class Terminal {
 public:
  explicit Terminal(int rows = 25, int columns = 80) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  void play(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  VTermScreen* screen() const { return screen_; }
  VTermPos cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// Does the terminal show `screen` as the 16-colour writer means it?
testing::AssertionResult shows(const Terminal& t, const Screen& screen) {
  const std::string wrong = test::first_wrong_cell(t.screen(), screen, page_options());
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong;
}

// A page of rows 2 to 24 showing lines `first` onwards, each line's text and colours its own.
Screen numbered_page(int first) {
  Screen s;
  for (int r = 2; r <= 24; ++r) {
    const int line = first + r - 2;
    const std::string text = "line " + std::to_string(line) + " of the document ";
    for (int c = 1; c <= 80; ++c) {
      const char filler = char('a' + (line * 7 + c * 3) % 26);
      s.put(
          r, c,
          {uint8_t(c <= int(text.size()) ? text[c - 1] : filler), uint8_t(line % 3 ? 0x07 : 0x1E)});
    }
  }
  for (int c = 1; c <= 80; ++c) {
    s.put(1, c, {'=', 0x70});
    s.put(25, c, {'-', 0x70});
  }
  s.cursor_row = 26;
  return s;
}

TEST(ScreenWriter, TheFirstFrameClearsAndAnUnchangedFrameSendsNothing) {
  ScreenWriter w(page_options());
  Terminal t;
  t.play("some text the shell left");
  const Screen s = numbered_page(1);
  const std::string first = w.frame(s);
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[r\x1b[2J", 0), 0u);
  t.play(first);
  EXPECT_TRUE(shows(t, s));
  EXPECT_EQ(w.frame(s), "");
}

TEST(ScreenWriter, OnlyChangedCellsAreSent) {
  ScreenWriter w(page_options());
  Terminal t;
  Screen s = numbered_page(1);
  t.play(w.frame(s));
  s.put(3, 10, {'X', 0x07});
  s.put(3, 12, {'Y', 0x07});
  s.put(20, 70, {'Z', 0x4F});
  const std::string bytes = w.frame(s);
  t.play(bytes);
  EXPECT_TRUE(shows(t, s));
  // Two cursor moves, two colour changes, four glyphs (the unchanged cell between X and Y is
  // cheaper written again than skipped).
  EXPECT_LE(bytes.size(), 36u) << testing::PrintToString(bytes);
  EXPECT_NE(bytes.find("X"), std::string::npos);
  EXPECT_EQ(bytes.find("line"), std::string::npos);
}

void random_changes(const WriterOptions& options);

TEST(ScreenWriter, RandomChangesAlwaysLeaveTheTerminalShowingTheScreen) {
  for (const bool holds : {true, false})
    for (const bool erase : {false, true}) {
      WriterOptions options = page_options();
      options.last_column_holds = holds;
      options.erase_keeps_background = erase;
      SCOPED_TRACE(testing::Message() << "holds " << holds << " erase " << erase);
      random_changes(options);
    }
}

// Rows 2 to 24 of `before` moved `by` columns to the left (to the right when negative), as
// Right and Left move them; the column that comes in shows '#'.
Screen shifted_sideways(const Screen& before, int by) {
  Screen after = before;
  for (int r = 2; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      const int from = c + by;
      after.put(r, c, from >= 1 && from <= 80 ? before.cell(r, from) : Cell{'#', 0x07});
    }
  return after;
}

TEST(ScreenWriter, ASidewaysScrollMovesTheRowsInsteadOfWritingThem) {
  const Screen before = numbered_page(1);
  for (const int by : {1, -1}) {
    const Screen after = shifted_sideways(before, by);
    ScreenWriter w(page_options());
    Terminal t;
    t.play(w.frame(before));
    const std::string bytes = w.frame(after);
    t.play(bytes);
    EXPECT_TRUE(shows(t, after)) << by;
    EXPECT_LT(bytes.size(), 23u * 16) << by;  // a move, one control and one cell a row at most
  }
}

TEST(ScreenWriter, ABlankRestOfARowIsErasedWhereErasingKeepsTheBackground) {
  Screen before = numbered_page(1);
  Screen after = before;
  for (int c = 10; c <= 80; ++c) after.put(5, c, {' ', 0x1F});
  std::size_t sent[2];
  for (const bool erase : {false, true}) {
    WriterOptions options = page_options();
    options.erase_keeps_background = erase;
    ScreenWriter w(options);
    Terminal t;
    t.play(w.frame(before));
    const std::string bytes = w.frame(after);
    t.play(bytes);
    EXPECT_TRUE(shows(t, after)) << erase;
    EXPECT_EQ(bytes.find("\x1b[K") != std::string::npos, erase);
    sent[erase] = bytes.size();
  }
  EXPECT_LT(sent[1] * 4, sent[0]);
}

void random_changes(const WriterOptions& options) {
  ScreenWriter w(options);
  Terminal t;
  std::mt19937 random(99);
  Screen s;
  for (int round = 0; round < 300; ++round) {
    const int changes = int(random() % 60);
    for (int i = 0; i < changes; ++i)
      s.put(1 + int(random() % 25), 1 + int(random() % 80),
            {uint8_t(random() % 256), uint8_t(random() % 256)});
    if (round % 5 == 0) {
      // A line ended early: the rest of its row blank in one look.
      const int row = 1 + int(random() % 25), from = 1 + int(random() % 80);
      const auto look = uint8_t(random() % 128);
      for (int c = from; c <= 80; ++c) s.put(row, c, {' ', look});
    }
    if (round % 3 == 0) {
      // The page scrolled sideways by a column, as Left and Right scroll it.
      const int by = random() % 2 ? 1 : -1;
      Screen moved = s;
      for (int r = 2; r <= 24; ++r)
        for (int c = 1; c <= 80; ++c) {
          const int from = c + by;
          moved.put(r, c, from >= 1 && from <= 80 ? s.cell(r, from) : Cell{'~', 0x1E});
        }
      s = moved;
    }
    if (round % 7 == 0) {
      // The page shifted, as Up, Down, PgUp and PgDn shift it.
      const int shift = int(random() % 45) - 22;
      Screen moved = s;
      for (int r = 2; r <= 24; ++r)
        for (int c = 1; c <= 80; ++c)
          if (r + shift >= 2 && r + shift <= 24) moved.put(r, c, s.cell(r + shift, c));
      s = moved;
    }
    s.cursor_row = 1 + int(random() % 26);
    s.cursor_column = 1 + int(random() % 80);
    t.play(w.frame(s));
    ASSERT_TRUE(shows(t, s)) << "round " << round;
    if (s.cursor_on_screen()) {
      EXPECT_EQ(t.cursor().row, s.cursor_row - 1);
      EXPECT_EQ(t.cursor().col, s.cursor_column - 1);
    }
  }
}

TEST(ScreenWriter, OneLineScrollSendsFarFewerBytesThanARepaint) {
  struct Case {
    const char* what;
    int from, to;
  } cases[] = {{"Down", 1, 2}, {"Up", 2, 1}, {"ten lines on", 1, 11}, {"ten lines back", 11, 1}};
  for (const Case& c : cases) {
    ScreenWriter w(page_options());
    Terminal t;
    t.play(w.frame(numbered_page(c.from)));
    const Screen next = numbered_page(c.to);
    const std::string scrolled = w.frame(next);
    t.play(scrolled);
    EXPECT_TRUE(shows(t, next)) << c.what;
    EXPECT_NE(scrolled.find("\x1b[2;24r"), std::string::npos) << c.what;

    // The region stays set: the next scroll by one row sends about the row it brings in.
    const Screen after = numbered_page(c.to + (c.to > c.from ? 1 : -1));
    const std::string again = w.frame(after);
    t.play(again);
    EXPECT_TRUE(shows(t, after)) << c.what;
    EXPECT_EQ(again.find("\x1b[2;24r"), std::string::npos) << c.what;
    EXPECT_LT(again.size(), 80u + 16) << c.what << ": " << testing::PrintToString(again);

    // The same change drawn without the scrolling region.
    ScreenWriter fresh(page_options());
    Screen unrelated = numbered_page(1000);
    fresh.frame(unrelated);
    const std::string repainted = fresh.frame(next);
    if (std::abs(c.to - c.from) == 1)
      EXPECT_LT(scrolled.size() * 5, repainted.size()) << c.what;
    else
      EXPECT_LT(scrolled.size(), repainted.size()) << c.what;
  }
}

TEST(ScreenWriter, TheLastFrameGivesTheTerminalItsWholeScreenBack) {
  ScreenWriter w(page_options());
  Terminal t;
  t.play(w.frame(numbered_page(1)));
  t.play(w.frame(numbered_page(2)));
  Screen last = numbered_page(2);
  last.cursor_row = 26;
  const std::string bytes = w.last_frame(last, 25);
  EXPECT_NE(bytes.find("\x1b[r"), std::string::npos) << testing::PrintToString(bytes);
  t.play(bytes);
  EXPECT_TRUE(shows(t, last));
  // A line feed on row 24 now moves to row 25 instead of scrolling rows 2 to 24.
  t.play("\x1b[24;1H\nX");
  EXPECT_EQ(t.cell(25, 1).chars[0], uint32_t('X'));
  EXPECT_EQ(t.cell(2, 1).chars[0], uint32_t('l'));
}

TEST(ScreenWriter, BlanksKeepTheForegroundTheyFind) {
  // Text in light grey, its row's blank rest in white: the blanks need no colour change.
  Screen s;
  for (int r = 2; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) s.put(r, c, c <= 40 ? Cell{'a', 0x07} : Cell{' ', 0x0F});
  WriterOptions options = page_options();
  options.erase_keeps_background = true;
  ScreenWriter w(options);
  Terminal t;
  const std::string bytes = w.frame(s);
  t.play(bytes);
  EXPECT_TRUE(shows(t, s));
  EXPECT_EQ(bytes.find("97"), std::string::npos) << testing::PrintToString(bytes);
  // A blank of another background is written.
  s.put(10, 60, {' ', 0x4F});
  t.play(w.frame(s));
  EXPECT_TRUE(shows(t, s));
  EXPECT_EQ(t.cell(10, 60).bg.indexed.idx, 1);
}

TEST(ScreenWriter, RowsScrolledInAreBlanksOfTheLookSetBeforeTheScroll) {
  // As the viewer draws: text, then the row's blank rest in white on black; a status row of
  // another background, written last.
  auto page = [](int first) {
    Screen s;
    for (int r = 2; r <= 24; ++r) {
      const std::string text = "line " + std::to_string(first + r - 2);
      for (int c = 1; c <= 80; ++c)
        s.put(r, c, c <= int(text.size()) ? Cell{uint8_t(text[c - 1]), 0x07} : Cell{' ', 0x0F});
    }
    for (int c = 1; c <= 80; ++c) s.put(1, c, {uint8_t('0' + first % 10), 0x5F});
    s.cursor_row = 26;
    return s;
  };
  WriterOptions options = page_options();
  options.erase_keeps_background = true;
  ScreenWriter w(options);
  Terminal t;
  t.play(w.frame(page(1)));
  for (const int first : {2, 3, 2, 1}) {
    const std::string bytes = w.frame(page(first));
    t.play(bytes);
    EXPECT_TRUE(shows(t, page(first))) << first;
    EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << testing::PrintToString(bytes);
    // From row 1, where the status row left the cursor, a line feed on row 24 is shorter than
    // deleting row 2 and going down to row 24 after it.
    EXPECT_EQ(bytes.find("\x1b[M"), std::string::npos) << testing::PrintToString(bytes);
  }
}

TEST(ScreenWriter, APageMoveDropsThePageRowsRatherThanErasingEachRest) {
  // Lines of many lengths, each row's blank rest white on black, as the viewer draws them.
  auto page = [](int first) {
    Screen s;
    for (int r = 2; r <= 24; ++r) {
      const int line = first + r - 2;
      const int length = 10 + (line * 37) % 70;
      for (int c = 1; c <= 80; ++c)
        s.put(r, c, c <= length ? Cell{uint8_t('a' + (line + c) % 26), 0x07} : Cell{' ', 0x0F});
    }
    for (int c = 1; c <= 80; ++c) s.put(1, c, {uint8_t('0' + first % 10), 0x5F});
    s.cursor_row = 26;
    return s;
  };
  struct Case {
    const char* what;
    int from, to;
    const char* sequence;
  } cases[] = {{"a page on", 1, 24, "\x1b[23M"},
               {"a page back", 24, 1, "\x1b[23"},
               {"ten lines back", 11, 1, "\x1b[10L"},
               {"five lines on", 1, 6, "\x1b[5M"}};
  for (const Case& c : cases) {
    WriterOptions options = page_options();
    options.erase_keeps_background = true;
    ScreenWriter w(options);
    Terminal t;
    t.play(w.frame(page(c.from)));
    const std::string bytes = w.frame(page(c.to));
    t.play(bytes);
    EXPECT_TRUE(shows(t, page(c.to))) << c.what;
    EXPECT_NE(bytes.find(c.sequence), std::string::npos)
        << c.what << ": " << testing::PrintToString(bytes);
    EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << c.what;
    // The rows below the page are left alone.
    t.play(w.frame(page(c.from)));
    EXPECT_TRUE(shows(t, page(c.from))) << c.what << ", and back";
  }
}

TEST(ScreenWriter, ColoursMapToTheTerminalsPalettes) {
  struct Case {
    ColourDepth colours;
    uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {ColourDepth::ansi16, 0x07, "0;37;40"},
      {ColourDepth::ansi16, 0x1E, "0;93;44"},    // yellow on blue
      {ColourDepth::ansi16, 0x4F, "0;97;41"},    // white on red
      {ColourDepth::ansi16, 0x06, "0;33;40"},    // brown
      {ColourDepth::ansi16, 0x75, "0;35;47"},    // magenta on light grey
      {ColourDepth::ansi16, 0x63, "0;36;43"},    // cyan on brown
      {ColourDepth::ansi16, 0x9C, "0;91;44;5"},  // blinking light red on blue
      {ColourDepth::truecolor, 0x06, "0;38;2;170;85;0;48;2;0;0;0"},
      {ColourDepth::truecolor, 0x1E, "0;38;2;255;255;85;48;2;0;0;170"},
      {ColourDepth::mono, 0x07, ""},
      {ColourDepth::mono, 0x0F, "0;1"},
      {ColourDepth::mono, 0x01, "0;4"},
      {ColourDepth::mono, 0x09, "0;1;4"},
      {ColourDepth::mono, 0x70, "0;7"},
      {ColourDepth::mono, 0x87, "0;5"},
  };
  for (const Case& c : cases) {
    WriterOptions options = page_options();
    options.colours = c.colours;
    ScreenWriter w(options);
    Screen s;
    s.put(1, 1, {'x', c.attribute});
    const std::string frame = w.frame(s);
    const std::string after_clear = frame.substr(frame.find("\x1b[2J") + 4);
    EXPECT_EQ(after_clear.rfind(std::string("\x1b[") + c.sgr + "mx", 0), 0u)
        << int(c.attribute) << ": " << after_clear.substr(0, 40);
  }
}

TEST(ScreenWriter, MonochromeInvisibleCellsAreBlanks) {
  WriterOptions options = page_options();
  options.colours = ColourDepth::mono;
  ScreenWriter w(options);
  Screen s;
  s.put(1, 1, {'x', 0x00});
  s.put(1, 2, {'y', 0x88});
  const std::string frame = w.frame(s);
  EXPECT_EQ(frame.find('x'), std::string::npos);
  EXPECT_EQ(frame.find('y'), std::string::npos);
}

TEST(ScreenWriter, NoByteOfThePageReachesTheTerminalRaw) {
  for (const bool utf8 : {true, false}) {
    WriterOptions options = page_options();
    options.utf8 = utf8;
    ScreenWriter w(options);
    Screen s;
    for (int i = 0; i < 256; ++i) s.put(1 + i / 80, 1 + i % 80, {uint8_t(i), 0x07});
    const std::string frame = w.frame(s);
    EXPECT_EQ(test::first_foreign_control(frame), "") << (utf8 ? "UTF-8" : "ASCII");
    if (!utf8) {
      for (const unsigned char c : frame) ASSERT_LT(c, 0x80);
    }
  }
}

TEST(ScreenWriter, GlyphsWithoutAsciiFormGetStandIns) {
  struct Case {
    uint8_t byte;
    const char* utf8;
    const char* ascii;
  } cases[] = {
      {'A', "A", "A"},  {0xC9, "╔", "+"}, {0xCD, "═", "-"}, {0xBA, "║", "|"}, {0xC4, "─", "-"},
      {0xB3, "│", "|"}, {0xC5, "┼", "+"}, {0x18, "↑", "^"}, {0x19, "↓", "v"}, {0x1A, "→", ">"},
      {0x1B, "←", "<"}, {0x10, "►", ">"}, {0x82, "é", "?"}, {0x00, " ", " "}, {0xFF, "\u00a0", " "},
      {0x9B, "¢", "?"}, {0x01, "☺", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyph_text(c.byte, true), c.utf8) << int(c.byte);
    EXPECT_EQ(glyph_text(c.byte, false), c.ascii) << int(c.byte);
  }
}

TEST(ScreenWriter, TheLastCellNeverScrollsTheTerminal) {
  for (const bool holds : {true, false}) {
    WriterOptions options = page_options();
    options.last_column_holds = holds;
    ScreenWriter w(options);
    Terminal t;
    Screen s = numbered_page(1);
    s.put(25, 80, {'#', 0x1F});
    s.cursor_row = 26;
    t.play(w.frame(s));
    EXPECT_TRUE(shows(t, s)) << holds;
    s.put(25, 80, {'%', 0x2F});
    s.put(25, 79, {'&', 0x2F});
    t.play(w.frame(s));
    EXPECT_TRUE(shows(t, s)) << holds;
  }
}

TEST(ScreenWriter, TheCursorIsHiddenWhileParkedBelowThePage) {
  ScreenWriter w(page_options());
  Terminal t(30, 80);
  Screen s;
  s.cursor_row = 26;
  const std::string hidden = w.frame(s);
  t.play(hidden);
  EXPECT_NE(hidden.find("\x1b[?25l"), std::string::npos);
  s.cursor_row = 24;
  s.cursor_column = 1;
  const std::string shown = w.frame(s);
  t.play(shown);
  EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos);
  EXPECT_EQ(w.frame(s), "");
  s.cursor_row = 26;
  const std::string last = w.last_frame(s, 30);
  t.play(last);
  EXPECT_EQ(t.cursor().row, 25);  // row 26 of the terminal, under the page
  EXPECT_EQ(t.cursor().col, 0);
  EXPECT_NE(last.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(last.find("\x1b[0m"), std::string::npos);
}

TEST(ScreenWriter, EveryCellsKeyIsTheSameEightCellsAtATimeAsOneByOne) {
  // Every character in every attribute, against a shown screen that has some of them already:
  // the keys and the counts of take_keys, which takes eight cells at a time where it can, as
  // key_of gives them cell by cell.
  struct Case {
    ColourDepth colours;
    bool utf8;
  } cases[] = {{ColourDepth::ansi16, true},    {ColourDepth::ansi16, false},
               {ColourDepth::truecolor, true}, {ColourDepth::truecolor, false},
               {ColourDepth::mono, true},      {ColourDepth::mono, false}};
  std::mt19937 random(5);
  for (const Case& c : cases) {
    const CellKeys keys_of(c.colours, c.utf8);
    constexpr int cells = page_bytes / 2;
    for (int first = 0; first < 65536; first += cells) {
      Screen next;
      PageKeys shown{};
      for (int i = 0; i < cells; ++i) {
        const int pair = (first + i) % 65536;
        const Cell cell{uint8_t(pair & 0xFF), uint8_t(pair >> 8)};
        next.put(1 + i / screen_columns, 1 + i % screen_columns, cell);
        // Shown as it is, as a blank in its background, or as another cell.
        const int how = int(random() % 3);
        shown[std::size_t(i)] = how == 0   ? keys_of.key_of(cell)
                                : how == 1 ? keys_of.key_of({' ', cell.attribute})
                                           : CellKey(random() % 65536);
      }
      PageKeys keys{};
      const KeyChanges changes = keys_of.take_keys(next, shown, keys);
      KeyChanges want;
      for (int i = 0; i < cells; ++i) {
        const Cell cell = next.cell(1 + i / screen_columns, 1 + i % screen_columns);
        const CellKey key = keys_of.key_of(cell);
        ASSERT_EQ(keys[std::size_t(i)], key) << int(c.colours) << " " << c.utf8 << ": "
                                             << int(cell.character) << "/" << int(cell.attribute);
        ASSERT_NE(key, unknown_cell);
        if (shown[std::size_t(i)] == key) continue;
        ++want.cells;
        want.glyphs += !keys_of.is_blank(key);
      }
      EXPECT_EQ(changes.cells, want.cells) << int(c.colours) << " " << c.utf8 << " " << first;
      EXPECT_EQ(changes.glyphs, want.glyphs) << int(c.colours) << " " << c.utf8 << " " << first;
    }
  }
}

TEST(ScreenWriter, FortyColumnsShowOnlyTheLeftHalf) {
  WriterOptions options = page_options();
  options.columns = 40;
  options.terminal_columns = 60;
  ScreenWriter w(options);
  Terminal t(25, 60);
  Screen s;
  for (int c = 1; c <= 80; ++c) s.put(12, c, {'a', 0x47});
  t.play(w.frame(s));
  EXPECT_EQ(t.cell(12, 40).chars[0], uint32_t('a'));
  EXPECT_NE(t.cell(12, 41).chars[0], uint32_t('a'));
  EXPECT_NE(t.cell(13, 1).chars[0], uint32_t('a'));
}

}  // namespace
}  // namespace ziruda

namespace ziruda {
namespace {

// Every cell of the terminal outside the page is a never-written blank, in the terminal's own
// colours; the first such cell that is not, described.
std::string first_written_cell_beside(const Terminal& t, const WriterOptions& o) {
  const PageOrigin origin = page_origin(o);
  for (int r = 1; r <= o.terminal_rows; ++r)
    for (int c = 1; c <= o.terminal_columns; ++c) {
      const bool on_page = r > origin.rows_before && r <= origin.rows_before + screen_rows &&
                           c > origin.columns_before && c <= origin.columns_before + screen_columns;
      const VTermScreenCell cell = t.cell(r, c);
      if (!on_page && (cell.chars[0] != 0 || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)))
        return std::to_string(r) + "," + std::to_string(c);
    }
  return "";
}

testing::AssertionResult shows(const Terminal& t, const Screen& screen, const WriterOptions& o) {
  const std::string wrong = test::first_wrong_cell(t.screen(), screen, o);
  if (!wrong.empty()) return testing::AssertionFailure() << wrong;
  const std::string beside = first_written_cell_beside(t, o);
  if (!beside.empty())
    return testing::AssertionFailure() << "cell " << beside << " beside the page";
  return testing::AssertionSuccess();
}

WriterOptions of_size(int rows, int columns) {
  WriterOptions options = page_options();
  options.terminal_rows = rows;
  options.terminal_columns = columns;
  return options;
}

// Centred both ways, rounding toward the top left; the 80 x 25 terminal keeps it at 1,1.
TEST(ScreenWriter, APageOnALargerTerminalStandsCentred) {
  struct Case {
    int rows, columns;
    PageOrigin origin;
  } cases[] = {
      {25, 80, {0, 0}},   {26, 81, {0, 0}},    {27, 82, {1, 1}},  {30, 100, {2, 10}},
      {43, 132, {9, 26}}, {60, 200, {17, 60}}, {24, 100, {0, 0}}, {40, 79, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    EXPECT_EQ(page_origin(of_size(c.rows, c.columns)), c.origin);
  }
  WriterOptions forty = of_size(30, 100);
  forty.columns = 40;
  EXPECT_EQ(page_origin(forty), PageOrigin{}) << "a 40-column screen is a refusal: left as it is";
}

// Every way of drawing a frame lands where the page stands: the first frame, rows scrolled up
// and down, single cells, the cursor; the cells around it stay the terminal's own blanks.
TEST(ScreenWriter, ACentredPageIsDrawnWhereItStandsByEveryKindOfFrame) {
  const int sizes[][2] = {{26, 81}, {30, 100}, {43, 132}, {60, 200}};
  for (const auto& size : sizes)
    for (const bool erase : {false, true})
      for (const bool holds : {false, true}) {
        SCOPED_TRACE(std::to_string(size[1]) + " x " + std::to_string(size[0]) +
                     (erase ? " bce" : "") + (holds ? " xenl" : ""));
        WriterOptions options = of_size(size[0], size[1]);
        options.erase_keeps_background = erase;
        options.last_column_holds = holds;
        ScreenWriter w(options);
        Terminal t(size[0], size[1]);
        for (const int first : {1, 2, 3, 13, 12, 1, 40}) {
          Screen s = numbered_page(first);
          s.put(25, 80, {'Z', 0x4F});
          s.cursor_row = first % 2 ? 26 : 12;  // parked below the page, or on it
          s.cursor_column = 7;
          t.play(w.frame(s));
          ASSERT_TRUE(shows(t, s, options)) << first;
          const PageOrigin o = page_origin(options);
          if (s.cursor_on_screen()) {
            EXPECT_EQ(t.cursor().row, 11 + o.rows_before);
            EXPECT_EQ(t.cursor().col, 6 + o.columns_before);
          }
        }
        const Screen sideways = shifted_sideways(numbered_page(40), 1);
        t.play(w.frame(sideways));
        ASSERT_TRUE(shows(t, sideways, options));
      }
}

// A resize draws the page again where it stands on the new size.
TEST(ScreenWriter, AResizeCentresThePageAgain) {
  WriterOptions options = of_size(25, 80);
  ScreenWriter w(options);
  const Screen s = numbered_page(5);
  w.frame(s);
  for (const auto& size : {std::pair{60, 200}, std::pair{30, 100}, std::pair{25, 80}}) {
    options = of_size(size.first, size.second);
    w.resize_terminal(size.first, size.second);
    Terminal t(size.first, size.second);
    t.play(w.frame(s));
    EXPECT_TRUE(shows(t, s, options)) << size.second << " x " << size.first;
  }
}

// A terminal smaller than the page shows the notice, centred, once; the page changes unseen
// meanwhile and is drawn whole once the terminal is large enough.
TEST(ScreenWriter, ATerminalSmallerThanThePageShowsTheNoticeUntilItIsLargeEnough) {
  struct Case {
    int rows, columns;
    int row, column;  // where the notice starts
    const char* text;
  } cases[] = {
      {24, 80, 12, 28, "needs 80 x 25; now 80 x 24"},
      {20, 60, 10, 18, "needs 80 x 25; now 60 x 20"},
      {40, 79, 20, 27, "needs 80 x 25; now 79 x 40"},
      {5, 20, 3, 1, "needs 80 x 25; now "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScreenWriter w(of_size(25, 80));
    Terminal big(25, 80);
    big.play(w.frame(numbered_page(1)));
    w.resize_terminal(c.rows, c.columns);
    Terminal t(c.rows, c.columns);
    const std::string notice = w.frame(numbered_page(1));
    t.play(notice);
    std::string shown;
    for (int col = c.column; col < c.column + int(std::strlen(c.text)); ++col)
      shown += char(t.cell(c.row, col).chars[0]);
    EXPECT_EQ(shown, c.text);
    EXPECT_NE(notice.find("\x1b[?25l"), std::string::npos) << "no cursor shows";
    EXPECT_EQ(w.frame(numbered_page(2)), "") << "the notice stays; the page changes unseen";
    w.resize_terminal(25, 80);
    big.play(w.frame(numbered_page(3)));
    EXPECT_TRUE(shows(big, numbered_page(3), of_size(25, 80)));
  }
}

// The last frame on a terminal too small shows what fits of the page, to be read after the end.
TEST(ScreenWriter, TheLastFrameOnATerminalSmallerThanThePageShowsWhatFits) {
  for (const bool holds : {true, false}) {
    WriterOptions options = of_size(20, 60);
    options.last_column_holds = holds;
    ScreenWriter w(options);
    Terminal t(20, 60);
    Screen s = numbered_page(1);
    t.play(w.frame(s));  // the notice
    s.cursor_row = 26;
    const std::string last = w.last_frame(s, 20);
    t.play(last);
    for (const int row : {1, 2, 20})
      for (const int column : {1, 59, 60})
        EXPECT_EQ(t.cell(row, column).chars[0], cp437_to_unicode[s.cell(row, column).character])
            << row << "," << column << (holds ? "" : " without xenl");
    EXPECT_NE(last.find("\x1b[?25h"), std::string::npos) << testing::PrintToString(last);
    EXPECT_EQ(t.cursor().row, 19);
    // So does a cursor on a page row the terminal does not have.
    ScreenWriter again(options);
    s.cursor_row = 23;
    s.cursor_column = 5;
    again.frame(s);
    EXPECT_NE(again.last_frame(s, 20).find("\x1b[?25h"), std::string::npos);
  }
}

}  // namespace
}  // namespace ziruda
