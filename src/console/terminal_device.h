#pragma once
// The real terminal: the screen drawn on /dev/tty, keys decoded from what the terminal sends,
// tones as the terminal can give them.
#include <memory>

#include "console/device.h"

namespace ziruda {

std::unique_ptr<Device> make_terminal_device();

}  // namespace ziruda
