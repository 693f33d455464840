#pragma once
#include "driver/state.h"

namespace ziruda {

// Receives every error raised from start-up step 2 on. Never returns.
[[noreturn]] void unexpected_error_handler(State& s, const RaisedError& error);

}  // namespace ziruda
