#pragma once
// Helpers shared by the tool's tests.
#include <string>
#include <vector>

#include "docgen.h"

namespace ziruda::docgen {

// Each problem as describe() words it, a line each; "" when there is none.
inline std::string problems_of(const std::vector<Problem>& problems) {
  std::string all;
  for (const auto& p : problems) all += describe(p) + "\n";
  return all;
}

}  // namespace ziruda::docgen
