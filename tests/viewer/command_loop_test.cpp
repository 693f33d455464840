/*
 * Plays scripted keys to the viewer over generated documents and checks where the page lands,
 * which tones sound, how often the file is read and how the program ends. Most tests call start()
 * first, then either press keys one by one or queue them on the device and call command_loop()
 * themselves. The loop hands back the next step without carrying it out, while run() keeps taking
 * steps. Both are left by exception at the end: ProgramEnd when the program finishes,
 * ScriptExhausted when the queued keys run out.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "document/window.h"
#include "support/document_fixture.h"
#include "support/position_edit.h"
#include "support/temp_dir.h"
#include "viewer/attribute_sets.h"
#include "viewer/viewer.h"

namespace ziruda {
namespace {

using test::DocumentTruth;
using test::DocumentViewer;
using test::numbered_lines;

using test::ctrl_left;
using test::ctrl_right;
using test::down;
using test::end;
using test::home;
using test::left;
using test::page_down;
using test::page_up;
using test::right;
using test::up;

TEST(KeyTable, MovesAndTheirBounds) {
  struct Case {
    const char* what;
    std::vector<Key> before;
    int16_t column_before;
    Key key;
    int32_t line;  // top_line_number afterwards
    int16_t column;
  } cases[] = {
      {"Down", {}, 0, down, 2, 0},
      {"Up on line 1 keeps line 1", {}, 0, up, 1, 0},
      {"PgUp among the first 23 lines gives line 1",
       {down, down, down, down, down},
       0,
       page_up,
       1,
       0},
      {"PgDn", {}, 0, page_down, 24, 0},
      {"PgUp", {page_down, page_down}, 0, page_up, 24, 0},
      {"PgDn at the end stops at the last line", std::vector<Key>(10, page_down), 0, page_down, 100,
       0},
      {"Down at the last line stays", std::vector<Key>(10, page_down), 0, down, 100, 0},
      {"Up from the last line", std::vector<Key>(10, page_down), 0, up, 99, 0},
      {"End shows the last full page", {}, 0, end, 100 - 22, 0},
      {"Home", {page_down}, 0, home, 1, 0},
      {"Right", {}, 0, right, 1, 1},
      {"Left at 0 gives 0", {}, 0, left, 1, 0},
      {"Left", {}, 7, left, 1, 6},
      {"Ctrl+Left at 5 gives 0", {}, 5, ctrl_left, 1, 0},
      {"Ctrl+Right", {}, 3, ctrl_right, 1, 13},
      {"Right at 32767 leaves 32767", {}, 32767, right, 1, 32767},
      {"Ctrl+Right less than 10 below 32767 gives 32767", {}, 32760, ctrl_right, 1, 32767},
      {"Ctrl+Right at 32767", {}, 32767, ctrl_right, 1, 32767},
      {"vertical keys keep the column", {}, 40, page_down, 24, 40},
      {"Home resets the column", {down}, 40, home, 1, 0},
      {"End resets the column", {}, 40, end, 78, 0},
      {"a horizontal key keeps the line", {page_down}, 0, ctrl_right, 24, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentViewer v(numbered_lines(100));
    Viewer& s = v.viewer();
    v.start();
    for (Key k : c.before) v.press(k);
    // Written straight into the position, and after the earlier keys, because Home and End among
    // them would reset it. Getting to 32767 with Ctrl+Right would take 3277 presses.
    test::edit_position(s)->column_offset = c.column_before;
    v.press(c.key);
    EXPECT_EQ(s.position().top_line_number, c.line);
    EXPECT_EQ(s.position().top_index, c.line);  // one window: the index is the number
    EXPECT_EQ(s.position().column_offset, c.column);
    // A move that is stopped at a bound is still a command, so it makes no sound.
    EXPECT_TRUE(v.device.tones().empty());
    EXPECT_EQ(s.window.document_reads(), 1);  // the document fits one window: read once
  }
}

TEST(KeyTable, EndWithFewerThanAPageOfLinesShowsLineOne) {
  DocumentViewer v(numbered_lines(10));
  v.start();
  v.press(down);
  v.press(end);
  EXPECT_EQ(v.viewer().position().top_line_number, 1);
  EXPECT_EQ(v.viewer().position().top_index, 1);
}

TEST(HomeAndEnd, ReadTheFileOnlyWhenTheTargetIsOutsideTheWindow) {
  const std::string text = numbered_lines(20000);  // about 230 KB
  const DocumentTruth truth(text);
  DocumentViewer v(text);
  Viewer& s = v.viewer();
  v.start();
  // Rounds up, so a last piece that is only partly filled counts as a read of its own.
  const int64_t pieces =
      (s.window.document_size() + Window::counting_piece - 1) / Window::counting_piece;
  // The order of the steps matters, since each starts from the window that the one before left in
  // memory. The second End from the start window costs one read and not another count, because the
  // total is known by then.
  struct Step {
    Key key;
    int64_t reads;  // the file reads the key costs
    const char* what;
  } steps[] = {
      {home, 0, "Home in the start window"},
      {end, pieces + 1, "the first End counts the lines, then reads the end window"},
      {end, 0, "End in the end window"},
      {home, 1, "Home from the end window"},
      {end, 1, "a later End reads only the end window"},
      {page_up, 0, "PgUp inside the window"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int64_t before = s.window.document_reads();
    v.press(step.key);
    EXPECT_EQ(s.window.document_reads() - before, step.reads);
    // The number the viewer keeps is checked against one worked out from the text itself, through
    // the byte offset of the top line.
    EXPECT_EQ(s.position().top_line_number,
              truth.number_at(s.window.offset_of(s.position().top_index)));
  }
  EXPECT_EQ(s.window.total_lines(), 20000);
}

TEST(HomeAndEnd, TheLastPageHasOneNumberByEndAndByPaging) {
  std::string text = numbered_lines(9000);
  text += "\fA rule line\r\nafter it\r\n";  // the last line begins with a form feed
  text += "\v hidden\r\nlast\r\n";
  DocumentViewer by_end(text);
  by_end.start();
  by_end.press(end);
  const Viewer& e = by_end.viewer();
  ASSERT_EQ(e.window.window_at_end(), 1);
  // The byte offset is kept and not the index: an index counts from the start of its own window,
  // and the two viewers may have reached the end with different windows in memory.
  const int32_t last_page_offset = e.window.offset_of(e.position().top_index);

  DocumentViewer by_paging(text);
  Viewer& p = by_paging.viewer();
  by_paging.start();
  // The top index is compared with the last page only once the window reaches the end of the file.
  // A page step can overshoot that page, so Up then walks back to its first line.
  while (!(p.window.window_at_end() == 1 && p.position().top_index >= p.window.last_page_top()))
    by_paging.press(page_down);
  while (p.position().top_index > p.window.last_page_top()) by_paging.press(up);
  EXPECT_EQ(p.window.offset_of(p.position().top_index), last_page_offset);
  EXPECT_EQ(p.position().top_line_number, e.position().top_line_number);
}

TEST(CommandLoop, AKeyThatIsNoCommandSoundsAndWaitsForTheNext) {
  DocumentViewer v(numbered_lines(100));
  Viewer& s = v.viewer();
  v.start();
  test::edit_position(s)->column_offset = 3;
  // Letters whose codes are the scan codes of commands, Enter, Space, F1, Ins, Del,
  // Ctrl+Home, Ctrl+End, Ctrl+PgUp, Ctrl+PgDn.
  const std::vector<Key> others = {
      character_key('G'), character_key('O'), character_key('I'),  character_key('Q'),
      character_key('H'), character_key('P'), character_key('K'),  character_key('M'),
      character_key('s'), character_key('t'), character_key('\r'), character_key(' '),
      extended_key(59),   extended_key(82),   extended_key(83),    extended_key(119),
      extended_key(117),  extended_key(132),  extended_key(118)};
  // Each key after the tone of the one before has ended: every one sounds.
  v.device.key_interval = 2;
  v.device.queue_keys(others);
  v.device.queue_key(down);
  // One call takes all of them: the loop never left to draw the page.
  EXPECT_EQ(s.command_loop(), Step{step::MoveTopTo{2}});
  ASSERT_EQ(v.device.tones().size(), others.size());
  for (const RecordedTone& t : v.device.tones()) {
    EXPECT_EQ(t.hz, 40);
    EXPECT_DOUBLE_EQ(t.ticks, 2);
  }
  EXPECT_EQ(s.position().column_offset, 3);
  EXPECT_EQ(s.position().top_index, 1);
  EXPECT_EQ(v.device.keys_left(), 0u);
}

// A paste (every key at once) or a letter held down (30 a second, faster than its tone lasts):
// the tones cannot pile up. Those that sound follow one another without a gap; the end waits
// no longer than the bound and one tone.
TEST(CommandLoop, TheTonesOfRefusedKeysCannotPileUp) {
  constexpr double tone = 2;  // ticks
  struct Case {
    const char* what;
    int keys;
    // The PC's clock ticks 18.2 times a second, so 30 keys a second come about 0.61 ticks apart,
    // and 150 of them last five seconds. A tone of 2 ticks is therefore longer than the gap
    // between keys.
    double interval;  // ticks between keys
  } cases[] = {{"a paste of 10 000 letters", 10000, 0}, {"a letter held for 5 s", 150, 18.2 / 30}};
  for (const Case& c : cases) {
    DocumentViewer v(numbered_lines(100));
    v.start();
    v.device.key_interval = c.interval;
    for (int i = 0; i < c.keys; ++i) v.device.queue_key(character_key('x'));
    v.device.queue_key(esc_key);
    EXPECT_THROW(v.viewer().command_loop(), ProgramEnd) << c.what;
    // Esc is the key after the last letter. For the held letter that is 151 * 0.607, about 91.6
    // ticks; for the paste it is 0.
    const double esc_at = (c.keys + 1) * c.interval;
    EXPECT_EQ(v.device.finished_status(), ExitStatus::ok) << c.what;
    EXPECT_LE(v.device.finished_at() - esc_at, Console::max_tone_wait + tone) << c.what;
    const auto& tones = v.device.tones();
    ASSERT_FALSE(tones.empty()) << c.what;
    for (std::size_t i = 1; i < tones.size(); ++i)
      EXPECT_DOUBLE_EQ(tones[i].start, tones[i - 1].start + tone) << c.what << ", tone " << i;
    // Sounding all the time the key is held, and no longer than the bound after.
    EXPECT_GE(tones.back().start + tone, esc_at) << c.what;
    // This bounds the start of the last tone. Its length is added in the check on finished_at
    // above.
    EXPECT_LE(tones.back().start, esc_at + Console::max_tone_wait) << c.what;
  }
}

TEST(CommandLoop, KeysTypedWhileThePageWasDrawnAreDiscarded) {
  DocumentViewer v(numbered_lines(100));
  Viewer& s = v.viewer();
  v.start();
  // Keys typed ahead are already waiting when the loop starts, while the queued Down comes
  // afterwards. Had a PgDn been obeyed, the step would be MoveTopTo{24}, and the letter would have
  // sounded.
  for (int i = 0; i < 5; ++i) v.device.type_ahead(page_down);
  v.device.type_ahead(character_key('x'));
  v.device.queue_key(down);
  EXPECT_EQ(s.command_loop(), Step{step::MoveTopTo{2}});
  EXPECT_EQ(v.device.pending_keys(), 0u);
  EXPECT_TRUE(v.device.tones().empty());
}

TEST(CommandLoop, EscClosesTheDocumentAndLeavesAnEmptyScreen) {
  DocumentViewer v(numbered_lines(100));
  Viewer& s = v.viewer();
  v.start();
  // Leaves a colour, a cursor position and text behind, so the checks below fail unless the way
  // out resets all three.
  v.console.set_colours(14, 1);
  v.console.position_cursor(5, 5);
  v.console.print("something on the screen");
  // Taken before Esc, so that the descriptor can still be asked about once the document is closed.
  const int handle = s.window.file().document_handle();
  // Stays empty if nothing is thrown, and the comparison with ok then fails.
  std::optional<ExitStatus> status;
  try {
    v.press(esc_key);
  } catch (const ProgramEnd& e) {
    status = e.status;
  }
  EXPECT_EQ(status, ExitStatus::ok);
  EXPECT_TRUE(v.device.finished());
  EXPECT_EQ(v.device.finished_status(), ExitStatus::ok);
  EXPECT_EQ(::fcntl(handle, F_GETFD), -1);  // closed
  const Screen& screen = v.device.shown();
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(screen.cell(row, column), (Cell{' ', 0x07})) << row << "," << column;
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_column, 1);
}

TEST(CommandLoop, ALongSessionGrowsNoStack) {
  // Every command returns to the viewer's step loop; nested calls would overflow the stack
  // long before the keys run out.
  DocumentViewer v(numbered_lines(3000));
  for (int i = 0; i < 200000; ++i) v.device.queue_key(i % 2 ? up : down);
  EXPECT_THROW(v.viewer().run(step::ReadWindow{}), ScriptExhausted);
  EXPECT_EQ(v.viewer().position().top_line_number, 1);
}

// A device whose Ctrl+C comes once the window has read `after_reads` pieces: in the middle of the
// first End's counting pass.
class BreakDuringTheCount : public ScriptedDevice {
 public:
  // Null until the test has finished its start-up; until then only the break of ScriptedDevice
  // itself counts.
  const Window* window = nullptr;
  int64_t after_reads = 0;
  bool break_requested() override {
    return ScriptedDevice::break_requested() ||
           (window != nullptr && window->document_reads() > after_reads);
  }
};

TEST(CommandLoop, CtrlCStopsTheCountingPassAtItsNextPiece) {
  const std::string text = test::numbered_lines(400000);  // about 5 MB: 40 pieces to count
  test::TempDir dir;
  OpenOutcome opened = DocumentFile::open(dir.write("ZIRUDA.TXT", text));
  ASSERT_TRUE(opened.file);
  BreakDuringTheCount device;
  Console console(device);
  Window window(*opened.file);
  Viewer viewer(console, window, ColourScheme::colour, colour_attribute_set, "ZIRUDA.TXT");
  // Takes the start-up steps by hand as far as the command loop, so the first window is read
  // before the break is armed. With after_reads still 0, an armed device would have broken in
  // after the very first read.
  for (Step step = step::ReadWindow{}; !std::holds_alternative<step::CommandLoop>(step);)
    step = viewer.take_step(step);
  device.window = &window;
  // With n reads done so far, the break shows once the count passes n + 3, that is at read n + 4.
  // This is why after_reads + 1 is expected below.
  device.after_reads = window.document_reads() + 3;
  device.queue_key(test::end);
  std::optional<ExitStatus> status;
  try {
    viewer.run(step::CommandLoop{});
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, ExitStatus::interrupted);
  EXPECT_EQ(device.finished_status(), ExitStatus::interrupted);
  EXPECT_EQ(window.document_reads(), device.after_reads + 1) << "stopped at the next piece";
  // A total of 0 means not yet counted, so a partial count must not be stored as if it were the
  // whole.
  EXPECT_EQ(window.total_lines(), 0) << "the count was left unfinished";
}

}  // namespace
}  // namespace ziruda
