#pragma once
#include "driver/state.h"
#include "driver/steps.h"

namespace ziruda {

// Hides the cursor, draws the page, shows the position; continues with command_loop.
Step redraw_page(State& s);
// The line number and the left, up and down markers.
void show_position(State& s);

}  // namespace ziruda
