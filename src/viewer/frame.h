#pragma once
#include "driver/state.h"

namespace ziruda {

// The status line (row 1) and the key legend (row 25); leaves the bar colours set and the
// cursor at row 25, column 80.
void draw_frame(State& s);

}  // namespace ziruda
