#pragma once
// The display as the program's display check knows it: the PC's display mode numbers.
#include "console/device.h"

namespace ziruda {

// The mode number a display of `report` stands for: 255 (no mode the viewer can use) when the
// device found a problem, 1 (40 columns) for a terminal of 40 to 79 columns, 7 (monochrome)
// without colour, else 3 (80-column colour).
int display_mode_of(const DisplayReport& report);

}  // namespace ziruda
