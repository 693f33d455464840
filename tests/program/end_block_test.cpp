// The program tells the error that ends it, for the block on standard error: the one its
// screen shows, whichever way the program took to its end.
#include "program/end_block.h"

#include <gtest/gtest.h>

#include <string>

#include "program/startup.h"
#include "support/screen_text.h"
#include "support/scripted_device.h"

namespace ziruda {
namespace {

using test::row_bytes;

// Text of blanks alone becomes empty: the first search finds nothing and erases everything, then
// the second gives npos, which wraps to 0 when 1 is added.
std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(EndBlockInTheProgram, TheBlockNamesTheErrorTheScreenShows) {
  // Faults are placed by counting console operations from 1. Operation 2 comes before the handler
  // is in place, 3 is caught by it, and 4 falls into the drawing of its report.
  struct Case {
    const char* what;
    int fault_operation;
    int number;
    int second_fault_operation;  // 0: none
    int second_number;
    ExitStatus status;
  } cases[] = {
      {"the error report", 3, 6, 0, 0, ExitStatus::internal_error},
      {"a drive not ready", 3, 71, 0, 0, ExitStatus::drive_not_ready},
      {"an error before the handler: the short report", 2, 6, 0, 0, ExitStatus::internal_error},
      {"an error while the report is drawn: the short report of that one", 3, 6, 4, 9,
       ExitStatus::internal_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDevice device;
    device.fault_at_operation(c.fault_operation, c.number);
    if (c.second_fault_operation != 0)
      device.fault_at_operation(c.second_fault_operation, c.second_number);
    // Answers the wait of the full report or the fatal exit.
    device.queue_key(character_key('a'));
    const EndFacts facts = run_to_end(device, {});
    ASSERT_EQ(facts.status, c.status);
    const std::vector<std::string> block = end_block_of(facts, {}, true);
    ASSERT_EQ(block.size(), 2u);

    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += row_bytes(device.shown(), row, 1, 80) + "\n";
    if (c.status == ExitStatus::drive_not_ready) {
      EXPECT_EQ(block[0], "ziruda: There is no diskette in the specified Drive!");
      EXPECT_TRUE(block[1].starts_with(
          "ziruda: the document's medium went away while it was read (error 71 at "))
          << block[1];
      // The line number is left open, so edits to that source file do not break the test.
      EXPECT_NE(block[1].find(", src/program/startup.cpp, line "), std::string::npos) << block[1];
      continue;
    }
    // When drawing the report fails too, the later error is the one on the screen.
    const int shown = c.second_fault_operation != 0 ? c.second_number : c.number;
    const std::size_t short_at = screen.find("Error " + std::to_string(shown) + " at ");
    const std::size_t report_at = screen.find("Error type number= " + std::to_string(shown));
    ASSERT_TRUE(short_at != std::string::npos || report_at != std::string::npos) << screen;
    std::string location;
    if (report_at != std::string::npos) {
      // The full report keeps its data in row 2, and the block repeats that line word for word.
      // The location is its last word.
      const std::string line = trimmed(row_bytes(device.shown(), 2, 1, 80));
      EXPECT_EQ(block[0], "ziruda: " + line);
      location = line.substr(line.rfind(' ') + 1);
    } else {
      // The newline added after each row ends the short report's line, and the location is again
      // the last word.
      const std::size_t end = screen.find('\n', short_at);
      location = trimmed(screen.substr(short_at, end - short_at));
      location = location.substr(location.rfind(' ') + 1);
      // The block uses the full report's wording even when the screen has only the short form.
      EXPECT_EQ(block[0],
                "ziruda: Error type number= " + std::to_string(shown) + " at Counter " + location);
    }
    const std::string line = std::to_string(std::stoul(location) % 65536);
    EXPECT_NE(block[1].find(", line " + line + "); please report it"), std::string::npos)
        << block[1];
  }
}

}  // namespace
}  // namespace ziruda
