#pragma once
// The document window: at most 32767 bytes of the document with the table of its line starts.
#include <cstdint>

#include "driver/state.h"
#include "driver/steps.h"

namespace ziruda {

// Reads and indexes the window, chooses the top line by reposition_mode; continues with
// redraw_page.
Step read_window(State& s);
// Takes one window step toward move_direction; continues with read_window.
Step move_window(State& s);
// Makes requested_index the top line, moving the window when needed; continues with
// move_window or redraw_page.
Step move_top_to(State& s);
// Places the window at the document's start: the whole document when it fits, else its first
// 32767 bytes (window_start, window_length, window_at_start, window_at_end).
void place_window_at_start(State& s);
// The top index of the window's last full page.
int last_page_top(const State& s);
// The counting pass of End: total_lines, the line ends of the whole document, read piece by
// piece with the join flag carried from piece to piece.
void count_lines(State& s);
// The bytes of one piece of the counting pass: a multiple of the page size, so that the pieces
// after the first start on a page, and small enough to stay in the processor's cache between
// the read that fills a piece and the count that follows it.
constexpr int32_t counting_piece = 128 * 1024;
// The line ends of the document from offset `from` up to `to`, counted from the file with the
// join flag as it stands at `from`. Uses window_buffer; more than a window's bytes are read in
// pieces of counting_piece bytes into a buffer of their own, held only while counting.
int32_t line_ends_between(State& s, int32_t from, int32_t to);

}  // namespace ziruda
