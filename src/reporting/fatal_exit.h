#pragma once
#include <optional>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"

namespace ziruda {

// The framed message of `exit_code` (99, 97 or 71), a key, then the end with exit_code as the
// exit status; `error` is the raised error behind a 71. Never returns.
[[noreturn]] void fatal_exit(Console& console, ColourScheme colour_scheme, int exit_code,
                             const std::optional<RaisedError>& error = std::nullopt);

// The message shown for `exit_code`; any code but 99, 97 and 71 raises 9.
std::string_view fatal_message(int exit_code, const Site& site = Site::current());

}  // namespace ziruda
