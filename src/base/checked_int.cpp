/*
 * Compares each value at its full 64-bit width before narrowing it, so the cast never changes a
 * number.
 */
#include "base/checked_int.h"

#include <limits>

namespace ziruda {

int16_t to_i16(int64_t value, const Site& site) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
    raise_error(error_no::overflow, site);
  return static_cast<int16_t>(value);
}

int32_t to_i32(int64_t value, const Site& site) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    raise_error(error_no::overflow, site);
  // Reached only in range, because raise_error throws: 2147483647 passes, 2147483648 does not.
  return static_cast<int32_t>(value);
}

}  // namespace ziruda
