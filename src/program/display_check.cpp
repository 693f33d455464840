/*
 * Turns a display mode number into either the settings to run on or a refusal that ends the
 * program. check_display_mode gets the outcome from classify_mode and sets the console's text
 * width by it, then returns a filled Display or prints the text of refusal_message and ends.
 */
#include "program/display_check.h"

#include "reporting/centred.h"

namespace ziruda {

ModeOutcome classify_mode(int mode) {
  switch (mode) {
    case 0:
    case 1:
      return {ModeKind::forty_columns, 0, ColourScheme::plain};
    case 2:
      return {ModeKind::accepted, colour_segment, ColourScheme::plain};
    case 3:
      return {ModeKind::accepted, colour_segment, ColourScheme::colour};
    case 7:
      return {ModeKind::accepted, mono_segment, ColourScheme::plain};
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
    case 15:
    case 16:
      return {ModeKind::graphics, 0, ColourScheme::plain};
    default:
      return {ModeKind::unsupported, 0, ColourScheme::plain};
  }
}

std::string_view refusal_message(ModeKind kind) {
  switch (kind) {
    case ModeKind::forty_columns:
      return " You are in a 40-column video mode! ";
    case ModeKind::graphics:
      return " You are in a graphics video mode! ";
    default:
      return " You are in an unsupported video mode! ";
  }
}

Display check_display_mode(Console& con, int mode) {
  Display display;
  // Only the low byte counts: 0x103 is judged as mode 3.
  display.video_mode = static_cast<int16_t>(mode & 0xFF);
  const ModeOutcome outcome = classify_mode(display.video_mode);
  // Set for refused modes too, before their message is printed below.
  con.set_text_columns(outcome.kind == ModeKind::forty_columns ? 40 : screen_columns);
  if (outcome.kind == ModeKind::accepted) {
    display.video_segment = outcome.video_segment;
    display.colour_scheme = outcome.colour_scheme;
    return display;
  }
  con.beep();
  use_colours(con, colours::refusal);
  print_centred(con, 11, refusal_message(outcome.kind));
  con.position_cursor(24, 1);
  use_colours(con, colours::screen);
  // No return follows, so the end call must not come back.
  con.end(ExitStatus::refused_display);
}

}  // namespace ziruda
