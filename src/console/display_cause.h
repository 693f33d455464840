#pragma once
// Why the terminal device reports a display the viewer cannot use, in the detail the line that
// names the cause at the end needs.
#include <string>

namespace ziruda {

enum class DisplayProblem {
  none,                     // usable, or not looked at (a scripted device)
  input_not_terminal,       // standard input is a file or a pipe
  output_not_terminal,      // standard output is
  neither_terminal,         // both are
  no_controlling_terminal,  // both are terminals, but /dev/tty cannot be opened
  term_unset,
  term_empty,
  term_dumb,
  term_not_ansi,  // its description moves the cursor otherwise than by ANSI's CSI row;col H: `term`
  too_small,      // fewer than 25 rows or 80 columns: `rows` and `columns` tell
};

struct DisplayCause {
  DisplayProblem problem = DisplayProblem::none;
  int rows = 0, columns = 0;
  bool tmux = false;      // the terminal is a tmux pane (TMUX is set): its status line takes a row
  std::string term = {};  // term_not_ansi: TERM
  bool operator==(const DisplayCause&) const = default;
};

}  // namespace ziruda
