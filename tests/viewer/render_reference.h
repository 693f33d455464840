#pragma once
// A plain, slow drawing of the page, cell by cell, written from the page's rules as the viewer
// keeps them (rows exactly 80 cells, a VT after shown text ends the row's output, an FF after
// shown text writes on in the row's remaining cells). The tests hold the fast renderer to it.
#include "viewer/viewer.h"

namespace ziruda::test {

// Draws rows 2 to 24 and the indicator cell of `screen`, sets element 0 of `attribute_stack`,
// as render_page does with the same arguments.
void render_reference(Table<int16_t, 0, 80>& attribute_stack,
                      const Table<int16_t, 0, 33>& attribute_table,
                      const Table<uint16_t, 1, line_table_size>& line_starts, int16_t top_index,
                      const std::array<uint8_t, window_size>& window_buffer, int16_t column_offset,
                      Screen& screen);

}  // namespace ziruda::test
