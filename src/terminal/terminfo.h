#pragma once
// What the terminal description (terminfo, through libtinfo) says about $TERM. Kept apart
// because <term.h> defines macros with common names.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/key.h"

namespace ziruda {

struct TerminalDescription {
  std::optional<int> colours;           // colors#
  bool last_column_holds = false;       // xenl: writing the last column does not wrap at once
  bool erase_keeps_background = false;  // bce: erasing fills with the current background
  // cup, the cursor's move, is ANSI's CSI row ; column H (or f): the only form the viewer sends.
  // False too where there is none (a terminal that cannot place the cursor).
  bool ansi_cursor_moves = false;
  std::optional<int> described_rows, described_columns;  // lines#, cols#
  // smcup / rmcup: the way into the alternate screen and back ("" where there is none), as the
  // terminal takes them (padding left out).
  std::string enter_alternate_screen, leave_alternate_screen;
  // The key sequences the description gives, in the order of described_keys (terminfo.cpp).
  std::vector<std::pair<std::string, Key>> keys;
};

// The description of `term`, or nothing when this machine has none.
std::optional<TerminalDescription> describe_terminal(const char* term, int fd);

}  // namespace ziruda
