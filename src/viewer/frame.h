#pragma once
#include <string>
#include <string_view>

#include "driver/state.h"

namespace ziruda {

// The status line (row 1) and the key legend (row 25); leaves the bar colours set and the
// cursor at row 25, column 80.
void draw_frame(State& s);

// The colours of both bars: light grey on magenta with colour_scheme 2, else black on light
// grey.
void set_bar_colours(State& s);

// Copies `text` into the 78 positions of `bar_text` from the left, cut to 78 characters, and
// blanks the positions it does not reach; the text keeps its storage.
void overwrite_bar_text(std::string& bar_text, std::string_view text);

// The key legend of row 25, 78 characters.
std::string_view key_legend();

}  // namespace ziruda
