#pragma once
// The sizes of the document window and its line table, and the types that hold them.
#include <array>
#include <cstdint>

#include "base/table.h"

namespace ziruda {

constexpr int window_size = 32767;      // bytes of the document window
constexpr int window_step = 16384;      // bytes the window moves by
constexpr int line_table_size = 16384;  // entries of line_starts
// The page the window is shown on: 23 rows (screen rows 2 to 24), as many end markers in the
// table; its last row lies 22 rows below its top.
constexpr int page_rows = 23;
constexpr int rows_below_top = page_rows - 1;

// The last entry a line start may take: the 23 end markers after it fill the table.
constexpr int last_line_entry = line_table_size - page_rows;  // 16361

using WindowBuffer = std::array<uint8_t, window_size>;
using LineTable = Table<uint16_t, 1, line_table_size>;

}  // namespace ziruda
