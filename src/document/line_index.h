#pragma once
// The line table of a window: where lines start in window_buffer.
#include <array>
#include <cstdint>

#include "driver/state.h"

namespace ziruda {

using LineTable = Table<uint16_t, 1, line_table_size>;
using WindowBuffer = std::array<uint8_t, window_size>;

// Records, from entry `first` of `line_starts` on, the offset after every line feed of the
// first `count` bytes of `buffer` that ends a line; a line that holds a VT or FF before its
// line feed is joined to the next one (its line feed and the byte before it become two NULs).
// `line_total` receives the number of entries recorded; the 23 entries after them are set to
// `count`, the end of the data.
void index_lines(int16_t count, int16_t& line_total, LineTable& line_starts, int first,
                 WindowBuffer& buffer);

// The smallest index i for which base + line_starts(i) equals position.
void find_line_index(int16_t& index, int32_t position, const LineTable& line_starts, int32_t base);

}  // namespace ziruda
