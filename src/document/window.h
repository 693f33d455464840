#pragma once
// The document window: at most 32767 bytes of the document with the table of its line starts.
#include "driver/state.h"
#include "driver/steps.h"

namespace ziruda {

// Reads and indexes the window, chooses the top line; continues with redraw_page.
Step read_window(State& s);
// Takes one window step toward move_direction; continues with read_window.
Step move_window(State& s);
// Makes requested_index the top line, moving the window when needed.
Step move_top_to(State& s);
// The top index of the window's last full page.
int last_page_top(const State& s);
// The counting pass of End: total_lines from the whole document.
void count_lines(State& s);

}  // namespace ziruda
