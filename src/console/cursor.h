#pragma once
#include "console/console.h"

namespace ziruda {

// Parks the cursor at row 26, column 1, below the screen, where it cannot be seen.
inline void hide_cursor(Console& console, const Site& site = Site::current()) {
  console.bios_set_cursor(26, 1, site);
}

}  // namespace ziruda
