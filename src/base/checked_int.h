#pragma once
// Checked stores into the program's fixed-width numbers: a value that does not fit raises 6
// (overflow) at the caller's place.
#include <cstdint>

#include "base/errors.h"

namespace ziruda {

// A value outside -32768..32767 raises 6.
int16_t to_i16(int64_t value, const Site& site = Site::current());
// A value outside the 32-bit signed range raises 6.
int32_t to_i32(int64_t value, const Site& site = Site::current());

}  // namespace ziruda
