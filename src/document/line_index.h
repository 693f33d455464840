#pragma once
// The line table of a window: where lines start in window_buffer.
//
// A line ends with a line feed (10). A line that holds a vertical tab (11) or a form feed (12)
// before its line feed is joined with the next one: its line break gets no entry, and the line
// feed and the byte before it become two NULs in the buffer (a joined line break).
#include <array>
#include <cstddef>
#include <cstdint>

#include "driver/state.h"

namespace ziruda {

using LineTable = Table<uint16_t, 1, line_table_size>;
using WindowBuffer = std::array<uint8_t, window_size>;

// The last entry a line start may take: the 23 end markers after it fill the table.
constexpr int last_line_entry = line_table_size - page_rows;  // 16361

// Records, from entry `first` (1 to 16361) of `line_starts` on, the offset after every line
// feed of the first `count` bytes of `buffer` that ends a line, and writes the joined line
// breaks into the buffer. `line_total` receives the number of entries recorded; the 23 entries
// after them are set to the end of the data. The join flag starts cleared.
//
// When the table fills up (a line start would need entry 16362), recording stops there: the
// window is cut right after its last recorded line break, and the end markers hold that
// offset instead of `count`. Callers compare the end markers with `count` to see the cut.
void index_lines(int16_t count, int16_t& line_total, LineTable& line_starts, int first,
                 WindowBuffer& buffer);

// The smallest index i of 1 to `last` for which base + line_starts(i) equals position, or 0
// when there is none. The entries are in ascending order, so the search ends at the first one
// beyond `position`; it never looks past entry `last` (the last end marker).
void find_line_index(int16_t& index, int32_t position, const LineTable& line_starts, int32_t base,
                     int last);

// True when `bytes` holds a VT or FF.
bool holds_join_mark(const uint8_t* bytes, std::size_t count);

}  // namespace ziruda
