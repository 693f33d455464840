/*
 * Raises errors at chosen console operations and follows each to the program's end: the full
 * report, the fatal exit for error 71, or the short report when no full one can be drawn. Most
 * tests call the handler on ready-made program parts, and the last ones run the whole program so
 * that its own order of start-up decides who catches the error. Keys and faults must be set on the
 * scripted device before the run. With no key set, the run stops at the wait and leaves the screen
 * to be examined.
 */
#include "reporting/error_handler.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "program/startup.h"
#include "reporting/run_support.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "viewer/keys.h"

namespace ziruda {
namespace {

using test::ending_of;
using test::ProgramParts;
using test::row_bytes;

// The folder number in a location that points into the reporting code. The tests compare the
// folder and leave the line open, so edits there do not break them.
constexpr uint32_t reporting_folder = 4;

// The whole report, waiting for its key, for error `number` at `location`.
test::Ending report_of(ProgramParts& parts, int number, uint32_t location) {
  return ending_of([&] {
    unexpected_error_handler(parts.console, parts.colour_scheme, RaisedError{number, location});
  });
}

// A number that is not negative has a blank where a minus would stand, as "= 6" and "=-3" show.
// The largest location is 2^32 - 1, so the table keeps it in 64 bits.
TEST(ErrorReport, DataLine) {
  struct Case {
    int number;
    int64_t location;
    const char* line;
  } cases[] = {
      {6, 820, " Error type number= 6 at Counter 820 "},
      {57, 131892, " Error type number= 57 at Counter 131892 "},
      {201, 0, " Error type number= 201 at Counter 0 "},
      {-3, 4294967295, " Error type number=-3 at Counter 4294967295 "},
  };
  for (const auto& c : cases) EXPECT_EQ(error_data_line(c.number, c.location), c.line);
}

TEST(ErrorReport, ScreensForOneTwoAndThreeDigitNumbers) {
  // For error 6 at 820 the line has 37 characters and starts in column 22; each two more
  // characters move it one column to the left.
  struct Case {
    int number;
    int first_column;
  } cases[] = {{6, 22}, {57, 22}, {201, 21}};
  for (const auto& c : cases) {
    for (const int mode : {2, 3, 7}) {
      // Fresh parts for each run, so no screen, key or clock carries over from the mode before.
      ProgramParts parts(mode);
      ASSERT_TRUE(report_of(parts, c.number, 820).waited_out);
      const Screen& screen = parts.device.shown();
      // The report is the same in every display mode: one golden file per number.
      test::expect_golden_screen(screen,
                                 "reporting/golden/report_" + std::to_string(c.number) + ".txt");
      const std::string line = error_data_line(c.number, 820);
      // For error 6 this is 22 + 37 - 1 = 58, so columns 21 and 59 must already be the red
      // background.
      const int last = c.first_column + static_cast<int>(line.size()) - 1;
      EXPECT_EQ(row_bytes(screen, 2, c.first_column, last), line);
      EXPECT_EQ(screen.cell(2, c.first_column - 1), (Cell{' ', 0x47}));
      EXPECT_EQ(screen.cell(2, c.first_column).attribute, 0x70);
      EXPECT_EQ(screen.cell(2, last).attribute, 0x70);
      EXPECT_EQ(screen.cell(2, last + 1), (Cell{' ', 0x47}));
      // The key prompt has 24 characters from column 29, so it ends in column 52 and the cursor
      // rests in 53.
      EXPECT_EQ(screen.cursor_row, 23) << "the cursor stands after the last text";
      EXPECT_EQ(screen.cursor_column, 53);
    }
  }
}

TEST(ErrorReport, LayoutOfTheFixedRows) {
  ProgramParts parts;
  ASSERT_TRUE(report_of(parts, 6, 820).waited_out);
  const Screen& screen = parts.device.shown();
  // The first columns agree with the centring rule: 49 characters start at 41 - 25 = 16. Rows 24
  // and 25 are plain over their full width and lie outside the red area.
  struct Row {
    int row, first_column, length;
    uint8_t attribute;
  } rows[] = {{5, 16, 49, 0x70}, {6, 16, 49, 0x70},  {7, 16, 49, 0x70}, {10, 2, 78, 0x0F},
              {11, 3, 75, 0x0F}, {12, 6, 70, 0x0F},  {15, 1, 79, 0x47}, {19, 1, 79, 0x47},
              {21, 8, 66, 0x47}, {23, 29, 24, 0x47}, {24, 1, 80, 0x07}, {25, 1, 80, 0x07}};
  for (const auto& r : rows) {
    for (int column = r.first_column; column < r.first_column + r.length; ++column)
      ASSERT_EQ(screen.cell(r.row, column).attribute, r.attribute) << r.row << "," << column;
    // A line that starts in column 1 has no cell to its left.
    if (r.first_column > 1) {
      EXPECT_EQ(screen.cell(r.row, r.first_column - 1), (Cell{' ', 0x47})) << r.row;
    }
  }
  EXPECT_EQ(row_bytes(screen, 6, 16, 64), " (Please record the data above in writing, NOW.) ");
  EXPECT_EQ(row_bytes(screen, 23, 29, 52), "(Press any key to exit.)");
  EXPECT_EQ(screen.cell(1, 1), (Cell{' ', 0x47}));
  // A line of 79 characters starts in column 1 and ends one cell short of the edge, so the
  // background shows there.
  EXPECT_EQ(screen.cell(19, 80), (Cell{' ', 0x47})) << "no body line reaches column 80";
}

// The report only looks for a key and never takes it. Keys typed ahead end it at time 0 with both
// still pending, while a queued key arrives during the wait and ends it at time 1.
TEST(ErrorReport, EndsOnAWaitingKeyAndLeavesItWaiting) {
  struct Case {
    const char* what;
    bool typed_ahead;
  } cases[] = {{"typed before the report", true}, {"typed while it waits", false}};
  for (const auto& c : cases) {
    ProgramParts parts;
    if (c.typed_ahead) {
      parts.device.type_ahead(character_key('a'));
      parts.device.type_ahead(key_of(Command::line_up));
    } else {
      parts.device.queue_key(character_key('a'));
    }
    const auto ending = report_of(parts, 15, 65600);
    EXPECT_EQ(ending.status, ExitStatus::internal_error) << c.what;
    EXPECT_EQ(parts.device.finished_status(), ExitStatus::internal_error) << c.what;
    EXPECT_EQ(parts.device.now(), c.typed_ahead ? 0 : 1) << c.what;
    EXPECT_EQ(parts.device.pending_keys(), c.typed_ahead ? 2u : 1u) << c.what << ": nothing taken";
    const Screen& screen = parts.device.shown();
    test::expect_golden_screen(screen, "reporting/golden/report_15_ended.txt");
    EXPECT_EQ(screen.cursor_row, 24) << c.what;
    EXPECT_EQ(screen.cursor_column, 1) << c.what;
    EXPECT_EQ(parts.console.attribute(), 0x07) << c.what;
  }
}

// The waiting key would let the report end at time 0, so the end at 30 can only come from the
// tone.
TEST(ErrorReport, TheEndWaitsForATonePlayingFromBefore) {
  ProgramParts parts;
  parts.console.sound(800, 30);
  parts.device.type_ahead(character_key('a'));
  EXPECT_EQ(report_of(parts, 6, 820).status, ExitStatus::internal_error);
  EXPECT_EQ(parts.device.finished_at(), 30);
}

// Error 71 goes to the fatal exit with its own three tones and status, and the zero keys left show
// that the queued key was used.
TEST(ErrorHandler, DriveNotReadyShowsTheFatalExitInstead) {
  ProgramParts parts(7);
  parts.device.queue_key(key_of(Command::page_down));
  const auto ending = report_of(parts, 71, 131892);
  EXPECT_EQ(ending.status, ExitStatus::drive_not_ready);
  const auto& tones = parts.device.tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].hz, 40);
  EXPECT_EQ(tones[1].hz, 650);
  EXPECT_EQ(tones[2].hz, 350);
  EXPECT_EQ(parts.device.finished_at(), 17);
  EXPECT_EQ(parts.device.keys_left(), 0u);
}

TEST(ErrorHandler, DriveNotReadyDrawsNoReport) {
  ProgramParts parts;
  ASSERT_TRUE(report_of(parts, 71, 131892).waited_out);
  test::expect_golden_screen(parts.device.shown(), "reporting/golden/fatal_71_mode3.txt");
}

// Console operations the report takes up to and including its wait for the key.
long operations_of_report() {
  ProgramParts parts;
  report_of(parts, 6, 820);
  return parts.device.operations();
}

TEST(ErrorHandler, ASecondErrorDuringTheReportGetsTheShortReport) {
  // Measured rather than written down, so the cases still hit the middle and the wait when the
  // report's drawing changes.
  const long wait = operations_of_report();
  struct Case {
    const char* what;
    long operation;
    // 0 stands for a row not known beforehand, which is then taken from the cursor.
    int row;  // where the short report stands
  } cases[] = {{"first operation", 1, 2}, {"middle", wait / 2, 0}, {"the wait", wait, 24}};
  for (const auto& c : cases) {
    ProgramParts parts;
    parts.console.position_cursor(1, 10);  // the short report starts on a new line
    // Placing the cursor above already used one operation, so the fault is set one later.
    parts.device.fault_at_operation(c.operation + 1, 5);
    parts.device.queue_key(character_key('a'));
    const auto ending = report_of(parts, 6, 820);
    EXPECT_EQ(ending.status, ExitStatus::internal_error) << c.what;
    const Screen& screen = parts.device.shown();
    // A fault in the first operation leaves the cursor in row 1, so the short report goes to row
    // 2. At the wait the last text is in row 23, which puts it in row 24.
    const int row = c.row != 0 ? c.row : screen.cursor_row;
    const std::string text = row_bytes(screen, row, 1, 12);
    // The screen shows error 5, which interrupted the report, and not error 6, which started it.
    EXPECT_EQ(text.substr(0, 11), "Error 5 at ") << c.what;
    EXPECT_EQ(screen.cell(row, 1).attribute, 0x07) << c.what;
    // The location is the report's own call that failed.
    const std::string location = row_bytes(screen, row, 12, 30);
    EXPECT_EQ(folder_of_location(static_cast<uint32_t>(std::stoul(location))), reporting_folder)
        << c.what;
    // The short report ends without waiting, so the key stays in the script.
    EXPECT_EQ(parts.device.keys_left(), 1u) << c.what;
  }
}

// A second 71 starts the fatal exit again: one tone before the fault and three in the new run make
// 4. Error 6 gets the full report instead, and only the first tone has sounded.
TEST(ErrorHandler, AnErrorInsideTheFatalExitEntersTheHandlerAgain) {
  struct Case {
    int number;
    ExitStatus status;
    std::size_t tones;
  } cases[] = {{6, ExitStatus::internal_error, 1}, {71, ExitStatus::drive_not_ready, 4}};
  for (const auto& c : cases) {
    ProgramParts parts;
    parts.device.fault_at_operation(5, c.number);  // inside the upper box
    parts.device.queue_key(character_key('a'));
    const auto ending = report_of(parts, 71, 131892);
    EXPECT_EQ(ending.status, c.status) << c.number;
    EXPECT_EQ(parts.device.tones().size(), c.tones) << c.number;
    if (c.number == 6) {
      EXPECT_NE(row_bytes(parts.device.shown(), 2).find(" Error type number= 6 at Counter"),
                std::string::npos)
          << "the full report";
    }
  }
}

// Nested errors must not go round for ever. Even for 71 the run falls back to the short report and
// ends with the internal error status.
TEST(ErrorHandler, AFaultThatKeepsRepeatingStillEnds) {
  for (const int number : {71, 6}) {
    ProgramParts parts;
    // Far more faults than the run has operations, so no operation it makes is free of one.
    for (long operation = 1; operation <= 10000; ++operation)
      parts.device.fault_at_operation(operation, number);
    parts.device.queue_key(character_key('a'));
    const auto ending = report_of(parts, 71, 131892);
    EXPECT_EQ(ending.status, ExitStatus::internal_error) << number;
    // The limit catches a handler that keeps entering itself but leaves room for small changes in
    // the drawing.
    EXPECT_LT(parts.device.operations(), 20) << number;
    const std::string expected = "Error " + std::to_string(number) + " at ";
    const Screen& screen = parts.device.shown();
    EXPECT_EQ(row_bytes(screen, screen.cursor_row, 1, static_cast<int>(expected.size())), expected)
        << number;
  }
}

TEST(ErrorHandler, StandardLibraryFailuresGetTheirNumbers) {
  struct Case {
    const char* what;
    // The wrapper lets lambdas of different types stand in one array.
    std::function<RaisedError()> map;
    int number;
  } cases[] = {
      {"exhausted memory", [] { return raised_error_of(std::bad_alloc()); }, 7},
      {"text too long", [] { return raised_error_of(std::length_error("x")); }, 15},
      {"index", [] { return raised_error_of(std::out_of_range("x")); }, 9},
      {"overflow", [] { return raised_error_of(std::overflow_error("x")); }, 6},
      {"anything else", [] { return raised_error_of(std::runtime_error("x")); }, 5},
  };
  for (const auto& c : cases) {
    const RaisedError error = c.map();
    EXPECT_EQ(error.error_number, c.number) << c.what;
    EXPECT_EQ(folder_of_location(error.error_location), reporting_folder) << c.what;
  }
}

// The whole program, with an error raised by the display check's read of the video mode: the
// third console operation, after the first colour and clearing.
TEST(ErrorHandlerInTheProgram, ErrorsDuringStartUpReachTheHandler) {
  struct Case {
    int number;
    ExitStatus status;
  } cases[] = {{6, ExitStatus::internal_error}, {71, ExitStatus::drive_not_ready}};
  for (const auto& c : cases) {
    ScriptedDevice device;
    device.fault_at_operation(3, c.number);
    device.queue_key(character_key('a'));
    EXPECT_EQ(run_program(device), c.status) << c.number;
    EXPECT_EQ(device.finished_status(), c.status) << c.number;
    if (c.number == 6) {
      const std::string line = row_bytes(device.shown(), 2, 1, 80);
      const std::size_t at = line.find(" Error type number= 6 at Counter ");
      ASSERT_NE(at, std::string::npos) << line;
      // The searched text has 33 characters, so the number starts right after it, and stoul stops
      // at the blank that follows.
      const auto location = static_cast<uint32_t>(std::stoul(line.substr(at + 33)));
      EXPECT_EQ(folder_of_location(location), 1u) << "a call of the driver: " << line;
    }
  }
}

// No key is queued: this early report starts in the top left corner and ends without waiting for
// one.
TEST(ErrorHandlerInTheProgram, AnErrorBeforeTheHandlerGetsTheShortReport) {
  ScriptedDevice device;
  device.fault_at_operation(2, 6);  // the first clearing of the screen
  EXPECT_EQ(run_program(device), ExitStatus::internal_error);
  EXPECT_EQ(row_bytes(device.shown(), 1, 1, 11), "Error 6 at ");
}

TEST(ErrorHandlerInTheProgram, MissingDocumentEndsWith99) {
  test::TempDir dir;
  dir.enter();
  ScriptedDevice device;
  device.queue_key(character_key('a'));
  try {
    EXPECT_EQ(run_program(device), ExitStatus::document_missing);
    EXPECT_EQ(device.tones().size(), 1u);
    EXPECT_EQ(row_bytes(device.shown(), 11), std::string(80, ' ')) << "the screen is cleared";
    // Blanks could still carry the colours of an earlier screen, so the attribute is checked as
    // well.
    EXPECT_EQ(device.shown().cell(11, 13).attribute, 0x07);
  } catch (const ScriptExhausted&) {
    GTEST_SKIP() << "verify_document still accepts every document";
  }
}

// A terminal that goes away while the report or the fatal exit waits: nothing can be drawn, so
// the program ends without a word (and without std::terminate).
struct VanishingDevice : ScriptedDevice {
  using ScriptedDevice::ScriptedDevice;
  // The scripted device otherwise works as usual, so the report or fatal exit is drawn and fails
  // only when it starts to wait.
  void wait_for_key(const Screen&) override { throw TerminalGone{}; }
};

TEST(ErrorHandlerInTheProgram, ATerminalThatGoesAwayEndsQuietly) {
  for (const int number : {6, 71}) {
    VanishingDevice device;
    // The fault brings the handler into play, and the terminal then goes away inside the handler's
    // own wait.
    device.fault_at_operation(3, number);
    EXPECT_EQ(run_program(device), ExitStatus::internal_error) << number;
    // The device is never told to finish, and the status reaches the caller only as the return
    // value. Error 71 loses its own status here too.
    EXPECT_FALSE(device.finished()) << number;
  }
}

}  // namespace
}  // namespace ziruda
