#pragma once
#include <string_view>

#include "driver/state.h"

namespace ziruda {

enum class ModeKind { accepted, forty_columns, graphics, unsupported };

struct ModeOutcome {
  ModeKind kind;
  uint16_t video_segment;  // accepted modes only
  int16_t colour_scheme;   // accepted modes only
};

// The outcome of every display mode number 0..255.
ModeOutcome classify_mode(int mode);
// The refusal message of a refused kind.
std::string_view refusal_message(ModeKind kind);

// Returns only for modes 2, 3 and 7, with video_mode, video_segment and colour_scheme set;
// refuses every other mode with its message and ends the program. The console's text width
// follows the mode.
void check_display_mode(State& s, int mode);
// The same for the mode of the display the console reports.
void check_display_mode(State& s);

}  // namespace ziruda
