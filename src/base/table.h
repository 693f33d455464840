#pragma once
// A fixed table with declared index bounds, as the program's arrays are declared (1..16384,
// 0..33, 0..80). An index outside the bounds raises error 9, never reaches memory.
#include <array>
#include <cstddef>

#include "base/errors.h"

namespace ziruda {

template <typename T, int Low, int High>
struct Table {
  static constexpr int low = Low;
  static constexpr int high = High;
  static constexpr std::size_t size = High - Low + 1;

  std::array<T, size> cells{};

  T& at(int i, const Site& site = Site::current()) {
    if (i < Low || i > High) raise_error(error_no::index_out_of_bounds, site);
    return cells[static_cast<std::size_t>(i - Low)];
  }
  const T& at(int i, const Site& site = Site::current()) const {
    if (i < Low || i > High) raise_error(error_no::index_out_of_bounds, site);
    return cells[static_cast<std::size_t>(i - Low)];
  }
  // Unchecked access for hot loops that have checked their range once.
  T& operator[](int i) { return cells[static_cast<std::size_t>(i - Low)]; }
  const T& operator[](int i) const { return cells[static_cast<std::size_t>(i - Low)]; }
  void fill(const T& value) { cells.fill(value); }
};

}  // namespace ziruda
