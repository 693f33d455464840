#pragma once
// The line table of a window: where lines start in window_buffer.
//
// Lines end by the line rule (line_rule.h). A joined line break gets no entry; its line feed,
// and a CR before it, become NULs in the buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "document/window_buffer.h"

namespace ziruda {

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

// The smallest index i of 1 to `last` for which base + line_starts(i) equals position, if there
// is one. The entries are in ascending order, so the search ends at the first one beyond
// `position`; it never looks past entry `last` (the last end marker).
std::optional<int16_t> find_line_index(int32_t position, const LineTable& line_starts, int32_t base,
                                       int last);

// True when `bytes` holds a VT or FF.
bool holds_join_mark(const uint8_t* bytes, std::size_t count);

}  // namespace ziruda
