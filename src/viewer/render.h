#pragma once
// The page: rows 2 to 24 drawn straight into the video page, and the right-edge indicator.
#include "driver/state.h"

namespace ziruda {

void render_page(Table<int16_t, 0, 80>& attribute_stack,
                 const Table<int16_t, 0, 33>& attribute_table,
                 const Table<uint16_t, 1, line_table_size>& line_starts, int16_t top_index,
                 const std::array<uint8_t, window_size>& window_buffer, int16_t column_offset,
                 uint16_t video_segment, Screen& screen);

// Parks the cursor at row 26, column 1, below the screen.
void hide_cursor(Console& console);

}  // namespace ziruda
