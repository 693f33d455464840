/*
 * Runs fatal_exit on a scripted device and checks what the user meets: the screen, the tones, the
 * wait for a key and the final status. ending_of turns the exception that leaves the call into a
 * result, so one test withholds the key to look at the waiting screen and others supply it to look
 * at the end. A status without a message must raise an error before the device is touched.
 */
#include "reporting/fatal_exit.h"

#include <gtest/gtest.h>

#include <string>

#include "reporting/run_support.h"
#include "support/screen_text.h"
#include "viewer/keys.h"

namespace ziruda {
namespace {

using test::ending_of;
using test::ProgramParts;
using test::row_bytes;

struct Reason {
  ExitStatus exit_code;
  const char* name;
  int first_column, last_column;  // of the message on row 11
};
// The box around the message spans columns 6 to 75 and the message is centred in it: 13 to 68
// leaves 7 columns on either side, while 19 to 61 leaves 13 on the left and 14 on the right.
constexpr Reason reasons[] = {{ExitStatus::document_missing, "missing", 13, 68},
                              {ExitStatus::document_altered, "altered", 19, 61},
                              {ExitStatus::drive_not_ready, "drive", 19, 62}};

TEST(FatalExit, ScreensForEachReasonAndColourScheme) {
  for (const Reason& reason : reasons) {
    for (const int mode : {3, 7}) {
      ProgramParts parts(mode);
      // With no key queued the wait runs the script out, which leaves the drawn screen in place; a
      // run that gets its key ends with the screen cleared.
      const auto ending =
          ending_of([&] { fatal_exit(parts.console, parts.colour_scheme, reason.exit_code); });
      ASSERT_TRUE(ending.waited_out) << reason.name;  // the screen as it waits for the key
      const Screen& screen = parts.device.shown();
      test::expect_golden_screen(screen, "reporting/golden/fatal_" +
                                             std::to_string(shell_status(reason.exit_code)) +
                                             "_mode" + std::to_string(mode) + ".txt");

      // The parts a reader checks first, independently of the golden files.
      const std::string message(fatal_message(reason.exit_code));
      EXPECT_EQ(row_bytes(screen, 11, reason.first_column, reason.last_column), message);
      EXPECT_EQ(screen.cell(11, reason.first_column).attribute, 0x5F);
      EXPECT_EQ(screen.cell(11, reason.last_column).attribute, 0x5F);
      // Of the attributes checked here only the box's depends on the mode. The cells on either
      // side of the message must have it, so that the highlight covers the message and nothing
      // more.
      const uint8_t box = mode == 3 ? 0x40 : 0x70;
      EXPECT_EQ(screen.cell(11, reason.first_column - 1).attribute, box);
      EXPECT_EQ(screen.cell(11, reason.last_column + 1).attribute, box);
      EXPECT_EQ(screen.cell(10, 6), (Cell{0xC9, box}));
      EXPECT_EQ(screen.cell(12, 75), (Cell{0xBC, box}));
      EXPECT_EQ(screen.cell(10, 76), (Cell{' ', 0x57}));
      EXPECT_EQ(screen.cell(19, 8), (Cell{0xC9, 0x57}));
      EXPECT_EQ(screen.cell(21, 73), (Cell{0xBC, 0x57}));
      EXPECT_EQ(row_bytes(screen, 20, 23, 58), "To exit this program, press any key.");
      EXPECT_EQ(screen.cursor_row, 26) << "the cursor is hidden below the screen";
    }
  }
}

TEST(FatalExit, TonesKeyAndEnd) {
  for (const Reason& reason : reasons) {
    for (Key key : {character_key('x'), key_of(Command::line_down), esc_key}) {
      ProgramParts parts;
      parts.device.queue_key(key);
      const auto ending =
          ending_of([&] { fatal_exit(parts.console, parts.colour_scheme, reason.exit_code); });
      const std::string what = std::string(reason.name) + " key " + std::to_string(key.character) +
                               "," + std::to_string(key.scan_code);

      EXPECT_EQ(ending.status, reason.exit_code) << what;
      EXPECT_EQ(parts.device.finished_status(), reason.exit_code) << what;
      EXPECT_EQ(parts.device.keys_left(), 0u) << what << ": the key is taken";

      const auto& tones = parts.device.tones();
      // The tones follow one another: 5 + 6 ticks put the third at 11, and its own 6 put the end
      // at 17. The other reasons have just the first tone and end at 5. The size is asserted first
      // because the elements are indexed below.
      if (reason.exit_code == ExitStatus::drive_not_ready) {
        ASSERT_EQ(tones.size(), 3u) << what;
        EXPECT_EQ(tones[1].hz, 650);
        EXPECT_EQ(tones[1].ticks, 6);
        EXPECT_EQ(tones[2].hz, 350);
        EXPECT_EQ(tones[2].ticks, 6);
        EXPECT_EQ(tones[2].start, 11) << "queued after each other, all before the key";
      } else {
        ASSERT_EQ(tones.size(), 1u) << what;
      }
      EXPECT_EQ(tones[0].hz, 40);
      EXPECT_EQ(tones[0].ticks, 5);
      EXPECT_EQ(tones[0].start, 0) << "queued before the drawing";
      // The key comes after one tick; the end still waits for the last tone.
      EXPECT_EQ(parts.device.finished_at(),
                reason.exit_code == ExitStatus::drive_not_ready ? 17 : 5)
          << what;

      const Screen& screen = parts.device.shown();
      for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column)
          ASSERT_EQ(screen.cell(row, column), (Cell{' ', 0x07}))
              << what << " " << row << "," << column;
      EXPECT_EQ(screen.cursor_row, 1);
      EXPECT_EQ(screen.cursor_column, 1);
    }
  }
}

TEST(FatalExit, KeyTypedBeforeTheScreenEndsItAtOnce) {
  ProgramParts parts;
  parts.device.type_ahead(character_key('q'));
  // No other key is supplied, so if the early one were dropped the script would run out and the
  // status would be empty.
  const auto ending = ending_of(
      [&] { fatal_exit(parts.console, parts.colour_scheme, ExitStatus::document_missing); });
  EXPECT_EQ(ending.status, ExitStatus::document_missing);
  EXPECT_EQ(parts.device.keys_left(), 0u);
  EXPECT_EQ(parts.device.finished_at(), 5) << "only the tone is waited for";
}

TEST(FatalExit, AStatusWithoutAMessageRaisesNineBeforeDrawing) {
  ProgramParts parts;

  try {
    fatal_exit(parts.console, parts.colour_scheme, ExitStatus::usage);
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.error_number, 9);
    // Module numbers carry the folder in their hundreds, as 403 does for
    // src/reporting/fatal_exit.cpp, so 4 accepts an error raised in any file of that folder.
    EXPECT_EQ(folder_of_location(error.error_location), 4u);
  }
  EXPECT_EQ(parts.device.operations(), 0);
  EXPECT_TRUE(parts.device.tones().empty());
}

}  // namespace
}  // namespace ziruda
