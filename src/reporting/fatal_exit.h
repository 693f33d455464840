#pragma once
#include "driver/state.h"

namespace ziruda {

// The framed message of exit_code (99, 97 or 71), a key, then the end. Never returns.
[[noreturn]] void fatal_exit(State& s);

}  // namespace ziruda
