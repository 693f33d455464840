/*
 * Draws a fixed shell screen on a pseudo-terminal, records its cells and cursor, and later checks
 * the terminal against that record.
 */
#include "support/shell_screen.h"

#include <gtest/gtest.h>

namespace ziruda::test {

// The last move goes back up from row 25, so the cursor ends at row 7, column 13, counted from 1.
const char* const shell_text =
    "\x1b[1;1H$ ls\r\nnotes.txt  ZIRUDA.TXT\r\n\x1b[44mblue\x1b[0m\r\n\x1b[25;1Hbottom row"
    "\x1b[7;3H$ ./ziruda";

ShellScreen start_after_shell(PtyProgram& p) {
  // libvterm takes these bytes before anything the program writes, which is only read later.
  p.scribble(shell_text);
  return {snapshot(p), p.cursor_row(), p.cursor_column()};
}

void expect_shell_screen_back(const PtyProgram& p, const ShellScreen& shell,
                              const std::string& what) {
  EXPECT_FALSE(p.alternate_screen()) << what;
  EXPECT_TRUE(snapshot(p) == shell.cells) << what << "\n" << p.dump();
  EXPECT_EQ(p.cursor_row(), shell.row) << what;
  EXPECT_EQ(p.cursor_column(), shell.column) << what;
  EXPECT_TRUE(p.cursor_visible()) << what;
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now())) << what;
}

}  // namespace ziruda::test
