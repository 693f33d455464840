#pragma once
// Whether the display can show the viewer, by the PC's display mode numbers.
#include <cstdint>
#include <string_view>

#include "console/colours.h"
#include "console/console.h"

namespace ziruda {

constexpr uint16_t colour_segment = 0xB800;  // modes 2 and 3
constexpr uint16_t mono_segment = 0xB000;    // mode 7

enum class ModeKind { accepted, forty_columns, graphics, unsupported };

struct ModeOutcome {
  ModeKind kind;
  uint16_t video_segment;      // accepted modes only
  ColourScheme colour_scheme;  // accepted modes only
};

// The outcome of every display mode number 0..255.
ModeOutcome classify_mode(int mode);
// The refusal message of a refused kind.
std::string_view refusal_message(ModeKind kind);

// The display the viewer runs on.
struct Display {
  int16_t video_mode = 0;
  uint16_t video_segment = 0;
  ColourScheme colour_scheme = ColourScheme::plain;
};

// Returns only for modes 2, 3 and 7; refuses every other mode with its message and ends the
// program. The console's text width follows the mode.
Display check_display_mode(Console& console, int mode);

}  // namespace ziruda
