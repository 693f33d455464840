#pragma once
// What the terminal description (terminfo, through libtinfo) says about $TERM. Kept apart
// because <term.h> defines macros with common names.
#include <string>
#include <utility>
#include <vector>

#include "console/device.h"

namespace ziruda {

struct TerminalDescription {
  bool known = false;                   // $TERM has a description
  int colours = -1;                     // colors#, -1 when absent
  bool last_column_holds = false;       // xenl: writing the last column does not wrap at once
  bool erase_keeps_background = false;  // bce: erasing fills with the current background
  int described_rows = 0, described_columns = 0;  // lines#, cols#
  // The key sequences the description gives for the viewer's command keys.
  std::vector<std::pair<std::string, KeyText>> keys;
};

TerminalDescription describe_terminal(const char* term, int fd);

}  // namespace ziruda
