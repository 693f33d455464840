// Placeholder until the fatal-exit screen lands: the exit code as the console's short report.
#include "reporting/fatal_exit.h"

namespace ziruda {

void fatal_exit(State& s) {
  s.console.set_colours(7, 0);
  s.console.clear_screen();
  s.console.print("Exit code " + std::to_string(s.exit_code));
  s.console.end(s.exit_code);
}

}  // namespace ziruda
