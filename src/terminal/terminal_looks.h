#pragma once
// How the page's cells look on a terminal: an attribute's colours and flags as the terminal's
// SGR sequences give them, in the colours the terminal has; a character's glyph as UTF-8 or an
// ASCII stand-in.
#include <cstdint>
#include <string>

namespace ziruda {

enum class ColourDepth {
  mono,       // the monochrome adapter's looks: normal, bright, underline, reverse, invisible
  ansi16,     // the 16 colours by number (the terminal's theme decides their shades)
  truecolor,  // the PC palette itself, 24-bit
};

// How the terminal shows a cell: colours by the terminal's numbers and the flags of SGR.
struct Look {
  int fg = -1, bg = -1;  // ANSI index, or 256 + 0xRRGGBB, or -1 the terminal's default
  bool bold = false, underline = false, reverse = false, blink = false;
  bool operator==(const Look&) const = default;
};

// The look of a PC attribute in `colours`.
Look look_for(uint8_t attribute, ColourDepth colours);

// The shortest SGR sequence that sets `want`: from `had` where the terminal is known to show
// that look (else null), or from the reset state.
std::string look_sequence(const Look& want, const Look* had);

// The text a glyph is shown as: its UTF-8 form, or its ASCII stand-in.
std::string glyph_text(uint8_t character, bool utf8);

}  // namespace ziruda
