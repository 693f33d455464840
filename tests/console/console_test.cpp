/*
 * Drives a Console over a ScriptedDevice and checks the screen cells, the cursor, the queued tones
 * and the way the program ends. The fixture gives each of its tests a fresh device and console;
 * breaks, faults and keys are planted on the device before the call that is to meet them. Errors
 * and program ends leave the console as exceptions, RaisedError and ProgramEnd, so those tests
 * catch them and then look at what the screen or the device holds.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "support/screen_text.h"
#include "support/scripted_device.h"

namespace ziruda {
namespace {

using test::row_bytes;

// The order of the members matters: con is built on device and screen binds to con's own screen,
// so device has to come first and screen last.
struct ConsoleTest : ::testing::Test {
  ScriptedDevice device;
  Console con{device};
  Screen& screen = con.screen();
};

TEST_F(ConsoleTest, SetColoursGivesThePcAttribute) {
  // The low four bits of the foreground go to bits 0 to 3, the low three of the background to bits
  // 4 to 6, and a foreground of 16 or more sets bit 7. So 23 on 1 is 0x80 + 0x10 + 0x07 = 0x97,
  // and background 12 keeps 12 & 7 = 4, giving 0x40.
  struct Case {
    int f, b, attribute;
  } cases[] = {{7, 0, 0x07},  {15, 5, 0x5F},  {0, 7, 0x70}, {7, 4, 0x47},
               {23, 1, 0x97}, {31, 15, 0xFF}, {0, 12, 0x40}};
  for (const auto& c : cases) {
    con.set_colours(c.f, c.b);
    EXPECT_EQ(con.attribute(), c.attribute) << c.f << " on " << c.b;
  }
}

TEST_F(ConsoleTest, OutOfRangeArgumentsRaiseFiveAtTheCallersLine) {
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"foreground -1", [&] { con.set_colours(-1, 0); }},
      {"foreground 32", [&] { con.set_colours(32, 0); }},
      {"background 16", [&] { con.set_colours(7, 16); }},
      {"row 0", [&] { con.position_cursor(0, 1); }},
      {"row 26", [&] { con.position_cursor(26, 1); }},
      {"column 0", [&] { con.position_cursor(1, 0); }},
      {"column 81", [&] { con.position_cursor(1, 81); }},
      {"36 Hz", [&] { con.sound(36, 2); }},
      {"36 Hz, a tone that may be left out", [&] { con.sound_if_soon(36, 2); }},
      {"a negative length", [&] { con.sound_if_soon(40, -1); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " raised nothing";
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.error_number, 5) << c.what;
      EXPECT_EQ(folder_of_location(e.error_location), 5u)
          << c.what;  // this file lies under .../console/
    }
  }
}

TEST_F(ConsoleTest, PrintWrapsAfterColumnEighty) {
  con.position_cursor(3, 78);
  con.print("ABCDE");
  EXPECT_EQ(row_bytes(screen, 3, 78, 80), "ABC");
  EXPECT_EQ(row_bytes(screen, 4, 1, 2), "DE");
  EXPECT_EQ(screen.cursor_row, 4);
  EXPECT_EQ(screen.cursor_column, 3);
}

TEST_F(ConsoleTest, TextEndingInTheLastCellOfRows24And25DoesNotScroll) {
  con.position_cursor(1, 1);
  con.print("top");
  for (int row : {24, 25}) {
    con.position_cursor(row, 1);
    con.print(std::string(80, '#'));
    // Had filling the row scrolled the screen, row 1 would have lost its text.
    EXPECT_EQ(row_bytes(screen, 1, 1, 3), "top") << row;
    EXPECT_EQ(screen.cursor_row, row);
  }
  EXPECT_EQ(row_bytes(screen, 24), std::string(80, '#'));
  EXPECT_EQ(row_bytes(screen, 25), std::string(80, '#'));
}

TEST_F(ConsoleTest, TextEndingInTheLastCellOfAnotherRowMovesToTheNextRow) {
  con.position_cursor(10, 71);
  con.print("0123456789");
  EXPECT_EQ(screen.cursor_row, 11);
  EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(ConsoleTest, LineEndsScrollRowsOneTo24Only) {
  con.position_cursor(1, 1);
  con.print("first");
  con.position_cursor(2, 1);
  con.print("second");
  con.position_cursor(25, 1);
  con.print("legend");
  con.position_cursor(24, 1);
  // The line end on row 24 moves rows 1 to 24 up by one: row 2 becomes row 1, the text just
  // printed goes to row 23 and row 24 is blank.
  con.print_line("last");
  EXPECT_EQ(row_bytes(screen, 1, 1, 6), "second");
  EXPECT_EQ(row_bytes(screen, 23, 1, 4), "last");
  EXPECT_EQ(row_bytes(screen, 24, 1, 4), "    ");
  EXPECT_EQ(row_bytes(screen, 25, 1, 6), "legend");
  EXPECT_EQ(screen.cursor_row, 24);
  EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(ConsoleTest, PrintLineStartsTheNextRow) {
  con.position_cursor(15, 1);
  con.print_line("one");
  con.print_line("two");
  EXPECT_EQ(row_bytes(screen, 15, 1, 3), "one");
  EXPECT_EQ(row_bytes(screen, 16, 1, 3), "two");
  EXPECT_EQ(screen.cursor_row, 17);
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentAttribute) {
  con.set_colours(7, 4);
  con.position_cursor(5, 5);
  con.clear_screen();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(screen.cell(r, c), (Cell{' ', 0x47}));
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.cursor_column, 1);
}

TEST(ConsoleNumber, PictureOfSixPositions) {
  // Numbers stand right-aligned in six positions, a minus sign taking one of them. A value too
  // long for them is given whole behind a % sign, not cut.
  struct Case {
    int32_t value;
    const char* text;
  } cases[] = {{1, "     1"},  {0, "     0"},         {123456, "123456"},
               {-5, "    -5"}, {1234567, "%1234567"}, {2147483647, "%2147483647"}};
  for (const auto& c : cases) EXPECT_EQ(Console::format_number(c.value), c.text);
}

TEST(ConsoleFortyColumns, ATextThatFitsALineButNotItsRestStartsOnTheNextLine) {
  ScriptedDevice device;
  Console con(device);
  con.set_text_columns(40);
  con.position_cursor(11, 23);
  // Columns 23 to 40 leave 18 cells, too few for 36 characters, yet a line of 40 holds them; so
  // the text moves whole to row 12 instead of being split.
  con.print(std::string(36, 'x'));
  EXPECT_EQ(row_bytes(con.screen(), 11, 1, 40), std::string(40, ' '));
  EXPECT_EQ(row_bytes(con.screen(), 12, 1, 36), std::string(36, 'x'));
}

TEST_F(ConsoleTest, KeysAreReadWithoutWaiting) {
  EXPECT_EQ(con.read_key(), std::nullopt);
  EXPECT_FALSE(con.key_waiting());
  device.type_ahead(extended_key(scan::down));
  EXPECT_TRUE(con.key_waiting());
  EXPECT_TRUE(con.key_waiting());  // a test leaves the key waiting
  EXPECT_EQ(con.read_key(), extended_key(scan::down));
  EXPECT_EQ(con.read_key(), std::nullopt);
}

TEST_F(ConsoleTest, TonesQueueAndTheEndWaitsForThem) {
  // beep() queues 4.5 ticks of 800 Hz, so the second tone starts at 4.5 and is over at 4.5 + 6 =
  // 10.5, the tick at which the device finishes.
  con.beep();
  con.sound(650, 6);
  ASSERT_EQ(device.tones().size(), 2u);
  EXPECT_EQ(device.tones()[0].hz, 800);
  EXPECT_DOUBLE_EQ(device.tones()[0].ticks, 4.5);
  EXPECT_DOUBLE_EQ(device.tones()[1].start, 4.5);
  try {
    con.end(ExitStatus::ok);
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, ExitStatus::ok);
  }
  EXPECT_TRUE(device.finished());
  EXPECT_DOUBLE_EQ(device.finished_at(), 10.5);
}

// A tone that only answers a key is left out while the queue plays on for more than the bound;
// sound() always queues (the fatal screens' tones sound in full whatever came before).
TEST_F(ConsoleTest, ATonePlayingOnTooLongLeavesOutOnlyTheTonesThatMayBeLeftOut) {
  struct Case {
    double queued;  // ticks of tones queued before
    bool sounds;
  } cases[] = {{0, true}, {Console::max_tone_wait, true}, {Console::max_tone_wait + 0.5, false}};
  // The bound is inclusive: a queue of exactly max_tone_wait still lets the tone in, half a tick
  // more leaves it out. A new device for each case keeps the queues apart.
  for (const Case& c : cases) {
    ScriptedDevice d;
    Console console(d);
    if (c.queued > 0) console.sound(800, c.queued);
    const std::size_t before = d.tones().size();
    console.sound_if_soon(40, 2);
    EXPECT_EQ(d.tones().size(), before + (c.sounds ? 1 : 0)) << c.queued << " ticks queued";
    console.sound(650, 6);
    EXPECT_EQ(d.tones().back().hz, 650) << c.queued << " ticks queued";
  }
}

// Ctrl+Break while the end waits for tones ends the program at once, with 130.
TEST_F(ConsoleTest, BreakDuringTheEndsWaitEndsAtOnce) {
  con.sound(40, 100);
  device.break_at_tick(3);
  std::optional<ExitStatus> status;
  try {
    con.end(ExitStatus::ok);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, ExitStatus::interrupted);
  EXPECT_EQ(device.finished_status(), ExitStatus::interrupted);
  EXPECT_DOUBLE_EQ(device.finished_at(), 3);
}

// Long work that asks between its pieces stops at the first piece after Ctrl+Break, and the
// program ends as at any console operation.
TEST_F(ConsoleTest, CheckBreakEndsLongWorkAtTheNextPiece) {
  con.print("x");
  int pieces = 0;
  std::optional<ExitStatus> status;
  try {
    for (; pieces < 1000; ++pieces) {
      con.check_break();
      // The break comes after the check of piece 40, so the loop counts on to 41 before the next
      // check throws.
      if (pieces == 40) device.press_break();
    }
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, ExitStatus::interrupted);
  EXPECT_EQ(pieces, 41);
  EXPECT_EQ(device.finished_status(), ExitStatus::interrupted);
  EXPECT_EQ(device.shown().cell(1, 1).character, 'x') << "the screen left as it is";
  ScriptedDevice quiet;
  Console other(quiet);
  for (int i = 0; i < 1000; ++i) other.check_break();
  EXPECT_EQ(quiet.operations(), 0) << "no operation counted: injected faults stay where they are";
  EXPECT_FALSE(quiet.finished());
}

TEST_F(ConsoleTest, BreakStopsAtTheNextOutputWithoutWaitingForTones) {
  con.sound(40, 100);
  // The first device operation after the tone meets the break. The cell stays blank, and the end
  // comes at tick 0 although 100 ticks of tone are queued.
  device.break_at_operation(device.operations() + 1);
  try {
    con.print("x");
    ADD_FAILURE() << "print went on after the break";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, ExitStatus::interrupted);
  }
  EXPECT_EQ(screen.cell(1, 1).character, ' ');
  EXPECT_EQ(device.finished_status(), ExitStatus::interrupted);
  EXPECT_DOUBLE_EQ(device.finished_at(), 0);
}

TEST_F(ConsoleTest, InjectedFaultIsRaisedByTheChosenOperation) {
  device.fault_at_operation(device.operations() + 2, 71);
  con.position_cursor(1, 1);
  // The low 16 bits of the error's location carry the caller's line, here the print two lines
  // below this one; the offset must change if lines are put between them.
  const int line = __LINE__ + 2;
  try {
    con.print("x");
    ADD_FAILURE();
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.error_number, 71);
    EXPECT_EQ(e.error_location & 0xFFFF, static_cast<uint32_t>(line));
  }
}

TEST_F(ConsoleTest, ShortReportOnANewLineInLightGreyOnBlack) {
  con.set_colours(7, 4);
  con.position_cursor(23, 53);
  try {
    // The location is printed in decimal: 0x20010 is 2 * 65536 + 16 = 131088. The cursor stands in
    // the middle of row 23, so the report begins at column 1 of row 24.
    con.short_report(RaisedError{6, 0x20010});
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, ExitStatus::internal_error);
  }
  EXPECT_EQ(row_bytes(screen, 24, 1, 17), "Error 6 at 131088");
  EXPECT_EQ(screen.cell(24, 1).attribute, 0x07);
}

}  // namespace
}  // namespace ziruda
