#pragma once
// The shell's screen a program starts over, and the check that the program gave it back.
#include "support/pty_harness.h"

namespace ziruda::test {

// What a shell had left on the terminal before the program started, the cursor after it.
extern const char* const shell_text;

struct ShellScreen {
  Snapshot cells;
  int row, column;
};

// Started with the shell's screen on the terminal, as a shell starts it; that screen is kept.
ShellScreen start_after_shell(PtyProgram& p);

// The terminal shows the shell's screen again: every cell, and the cursor where it was, shown;
// the terminal's modes are those it had.
void expect_shell_screen_back(const PtyProgram& p, const ShellScreen& shell,
                              const std::string& what = "");

}  // namespace ziruda::test
