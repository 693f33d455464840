#pragma once
// A write of all of some bytes to a descriptor, taken again where the system takes part of them
// or a signal comes between.
#include <string_view>

namespace ziruda {

// Writes every byte of `bytes` to `fd`; false when a write fails (errno says why: EIO where the
// descriptor took nothing).
bool write_whole(int fd, std::string_view bytes);

}  // namespace ziruda
