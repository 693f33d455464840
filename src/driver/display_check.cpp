/*
 * Sorts a display mode number into accepted or refused by a pure lookup, then acts on the result.
 * For an accepted mode the segment and scheme go into the shared state and control returns to
 * start-up; for a refused one the message is drawn on the console and the program ends there.
 */
#include "driver/display_check.h"

#include "driver/display_mode.h"
#include "reporting/centred.h"

namespace ziruda {

ModeOutcome classify_mode(int mode) {
  switch (mode) {
    case 0:
    case 1:
      return {ModeKind::forty_columns, 0, 0};
    case 2:
      return {ModeKind::accepted, colour_segment, 0};
    case 3:
      return {ModeKind::accepted, colour_segment, 2};
    case 7:
      return {ModeKind::accepted, mono_segment, 0};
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
      return {ModeKind::graphics, 0, 0};
    default:
      return {ModeKind::unsupported, 0, 0};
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

void check_display_mode(State& s) {
  check_display_mode(s, display_mode_of(s.console.read_display()));
}

void check_display_mode(State& s, int mode) {
  Console& con = s.console;
  // Only the low byte counts, so the number fits int16_t and lies in 0..255: 0x103 is taken as
  // mode 3.
  s.video_mode = static_cast<int16_t>(mode & 0xFF);
  const ModeOutcome outcome = classify_mode(s.video_mode);
  // Set before the branch, so the width is already in force when a refusal is printed.
  con.set_text_columns(outcome.kind == ModeKind::forty_columns ? 40 : screen_columns);
  if (outcome.kind == ModeKind::accepted) {
    s.video_segment = outcome.video_segment;
    s.colour_scheme = outcome.colour_scheme;
    return;
  }
  con.beep();
  con.set_colours(7, 4);
  print_centred(con, 11, refusal_message(outcome.kind));
  con.position_cursor(24, 1);
  con.set_colours(7, 0);
  con.end(exit_status::refused_display);
}

}  // namespace ziruda
