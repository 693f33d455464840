#pragma once
// The bars of the frame: the status line (row 1) and the key legend (row 25).
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"

namespace ziruda {

constexpr std::size_t bar_width = 78;  // the screen less its first and last column

// The colours of both bars for `scheme`.
void set_bar_colours(Console& console, ColourScheme scheme);

// Copies `text` into the 78 positions of `bar_text` from the left, cut to 78 characters, and
// blanks the positions it does not reach; the text keeps its storage.
void overwrite_bar_text(std::string& bar_text, std::string_view text);

// Row 1 from column 2 to 79 as the frame draws it before its label: a blank, the document's
// name (its last 64 characters), blanks; into the 78 positions of `bar_text`.
void status_text(std::string& bar_text, std::string_view document_name);

// The label of the line number, and where it starts while the number takes six positions.
constexpr std::string_view line_label = "Line:";
constexpr int line_label_column = 67;

// The key legend of row 25, 78 characters.
std::string_view key_legend();

}  // namespace ziruda
