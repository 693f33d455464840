#pragma once
// --preview FILE: the viewer on a document of the author's, without the check of its size.
#include <string>
#include <string_view>

namespace ziruda {

// The status line's name for FILE: its base name in code page 437 (a character the code page
// lacks, and every control character, as "?"), cut to the 63 characters that leave room for
// the name's closing byte before "Line:".
std::string preview_status_name(std::string_view path);

}  // namespace ziruda
