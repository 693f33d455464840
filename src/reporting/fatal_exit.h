#pragma once
#include <optional>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"

namespace ziruda {

// The framed message of `exit_code` (document_missing, document_altered or drive_not_ready), a
// key, then the end with exit_code as the exit status; `error` is the raised error 71 behind
// drive_not_ready (the document's medium went away while it was read). Never returns.
[[noreturn]] void fatal_exit(Console& console, ColourScheme colour_scheme, ExitStatus exit_code,
                             const std::optional<RaisedError>& error = std::nullopt);

// The message shown for `exit_code`; any other status raises 9.
std::string_view fatal_message(ExitStatus exit_code, const Site& site = Site::current());

}  // namespace ziruda
