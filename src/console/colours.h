#pragma once
// The program's own colours, as foreground on background in the PC palette, named for what
// they paint. Every screen takes its colours from here; the page's document colours are the
// attribute sets of the viewer.
#include <cstdint>

#include "console/console.h"

namespace ziruda {

struct Colours {
  int foreground;
  int background;
};

// Selects the colours of the frame and of the fatal screen: the colour display gets its own.
enum class ColourScheme : int16_t { plain = 0, colour = 2 };

namespace colours {
// The screen as the program finds it and leaves it: light grey on black.
constexpr Colours screen{7, 0};
// The status line and the key legend.
constexpr Colours bars_plain{0, 7};
constexpr Colours bars_colour{7, 5};
constexpr Colours bars(ColourScheme scheme) {
  return scheme == ColourScheme::colour ? bars_colour : bars_plain;
}
// A corner marker that applies, and the blank of one that does not.
constexpr Colours marker_shown{15, 5};
constexpr Colours marker_hidden{0, 0};
// The right-edge indicator of a cut line, as an attribute of the page, and the blank that
// stands there otherwise.
constexpr uint8_t cut_indicator_attribute = 0x1F;
constexpr uint8_t no_cut_indicator_attribute = 0x17;
// The line that refuses a display.
constexpr Colours refusal{7, 4};
// The fatal screen: its background and lower box, the upper box, the message.
constexpr Colours fatal_screen{7, 5};
constexpr Colours fatal_box(ColourScheme scheme) {
  return scheme == ColourScheme::colour ? Colours{0, 4} : Colours{0, 7};
}
constexpr Colours fatal_message{15, 5};
// The error report: its body, the strip of its last two rows, the data band, the plea.
constexpr Colours report_body{7, 4};
constexpr Colours report_strip{7, 0};
constexpr Colours report_band{0, 7};
constexpr Colours report_plea{15, 0};
}  // namespace colours

// Sets `colours` for the next output; the caller's place goes with it, as with every console
// operation.
inline void use_colours(Console& console, Colours colours, const Site& site = Site::current()) {
  console.set_colours(colours.foreground, colours.background, site);
}

}  // namespace ziruda
