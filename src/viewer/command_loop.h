#pragma once
#include "driver/state.h"
#include "driver/steps.h"

namespace ziruda {

// Discards pending keys, waits for one command and carries it out: continues with move_top_to
// or read_window, or ends the program (Esc).
Step command_loop(State& s);

}  // namespace ziruda
