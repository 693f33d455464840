#pragma once
// --preview FILE: the viewer on a document of the author's, without the check of its size.
#include <optional>
#include <string>
#include <string_view>

#include "program/options.h"

namespace ziruda {

// The status line's name for FILE: its base name in code page 437 (a character the code page
// lacks, and every control character, as "?"), cut to the 63 characters that leave room for
// the name's closing byte before "Line:".
std::string preview_status_name(std::string_view path);

// FILE that cannot be shown is refused before the terminal is taken: status 99 when it is
// missing, 97 otherwise (a directory, a FIFO, a socket, a device, unreadable, over 2 GiB), and
// the one line on standard error that names FILE and the reason. Nothing without --preview,
// or for a FILE that opens.
// `utf8`: the user's terminal takes UTF-8 (FILE is quoted in it).
std::optional<Answer> refuse_preview(const Options& options, bool utf8);

}  // namespace ziruda
