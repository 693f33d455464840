#pragma once
// The whole program: start-up in its order, the viewer, and every way it ends.
#include "console/device.h"

namespace ziruda {

// The document's name, with the closing byte 0 that the status line shows as a blank.
inline constexpr char document_name[] = "ZIRUDA.TXT";  // plus its terminating 0

// The whole program on `device`. Returns the exit status.
int run_program(Device& device);

}  // namespace ziruda
