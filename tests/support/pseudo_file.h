#pragma once
// A pseudo-file of this machine: a regular file whose size is not its content.
#include <string>

namespace ziruda::test {

// A file under /sys that claims more bytes than it gives (they all claim 4096); "" when this
// machine shows none.
std::string pseudo_file();

}  // namespace ziruda::test
