// Placeholder until the command loop lands: Esc ends, every other key is ignored.
#include "viewer/command_loop.h"

namespace ziruda {

Step command_loop(State& s) {
  for (;;) {
    s.console.wait_key();
    if (s.console.read_key() == esc_key) {
      s.console.set_colours(7, 0);
      s.console.clear_screen();
      s.console.end(exit_status::ok);
    }
  }
}

}  // namespace ziruda
