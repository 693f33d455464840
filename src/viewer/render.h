#pragma once
// The page: rows 2 to 24 drawn straight into the screen's cells, and the right-edge indicator.
#include <cstdint>
#include <vector>

#include "console/screen.h"
#include "document/window_buffer.h"
#include "viewer/attribute_sets.h"

namespace ziruda {

// The page's rows on the screen, between the status line and the key legend: a move up or down
// scrolls them together, which a terminal can do for them as one region.
constexpr int first_page_row = 2, last_page_row = 24;

// Draws the 23 lines from line table entry `top_index` on, scrolled `column_offset` columns to
// the right, in the colours their control codes ask for.
void render_page(const WindowBuffer& window_buffer, const LineTable& line_starts, int16_t top_index,
                 int16_t column_offset, PageAttributes& attributes, Screen& screen);

// The rows of line table entries `first_index` up to `end_index` (not included) as render_page
// draws them, with no sideways scroll and without the screen's edge: a row holds its line's
// whole text, and the blanks or the rule that fill it reach the 80th column. For a page that
// scrolls sideways instead of cutting.
std::vector<std::vector<Cell>> render_wide_rows(const WindowBuffer& window_buffer,
                                                const LineTable& line_starts, int16_t first_index,
                                                int end_index, PageAttributes& attributes);

}  // namespace ziruda
