#pragma once
// The real terminal: the screen drawn on /dev/tty, keys decoded from what the terminal sends,
// tones as the terminal can give them.
#include <memory>

#include "console/device.h"
#include "terminal/terminal_profile.h"
#include "terminal/terminal_writer.h"

namespace ziruda {

// The device of the terminal that `environment` (read once, at the start) describes; the
// terminal scrolls `page_rows` as one region when the page they hold moves up or down.
std::unique_ptr<Device> make_terminal_device(const TerminalEnvironment& environment,
                                             ScrolledRows page_rows = {});

}  // namespace ziruda
