#pragma once
// The time left until a moment, as poll takes it.
#include <algorithm>
#include <chrono>

namespace ziruda {

// Milliseconds from now until `when`, rounded up, from 0 to a minute.
inline int milliseconds_until(std::chrono::steady_clock::time_point when) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
}

}  // namespace ziruda
