#include "reporting/fatal_exit.h"

#include <string>

#include "console/cp437.h"
#include "console/cursor.h"
#include "reporting/centred.h"

namespace ziruda {

namespace {

struct FatalReason {
  ExitStatus exit_code;
  std::string_view message;
  bool drive_tones;  // the two extra tones of drive_not_ready
};

constexpr FatalReason fatal_reasons[] = {
    {ExitStatus::document_missing, "The file ZIRUDA.TXT is not in the current DOS Directory.",
     false},
    {ExitStatus::document_altered, "The file ZIRUDA.TXT has been tampered with!", false},
    {ExitStatus::drive_not_ready, "There is no diskette in the specified Drive!", true},
};

const FatalReason& fatal_reason(ExitStatus exit_code, const Site& site) {
  for (const FatalReason& reason : fatal_reasons)
    if (reason.exit_code == exit_code) return reason;
  raise_error(error_no::index_out_of_bounds, site);
}

// A box line in code page 437: `left`, `width` - 2 times `fill`, `right`.
std::string box_line(char left, char fill, char right, int width) {
  return left + std::string(static_cast<std::size_t>(width - 2), fill) + right;
}

using namespace cp437;

struct Box {
  int width, first_row, first_column;
};
constexpr Box upper_box{70, 10, 6};
constexpr Box lower_box{66, 19, 8};

void draw_box(Console& con, const Box& box) {
  con.position_cursor(box.first_row, box.first_column);
  con.print(box_line(box_top_left, box_horizontal, box_top_right, box.width));
  con.position_cursor(box.first_row + 1, box.first_column);
  con.print(box_line(box_vertical, ' ', box_vertical, box.width));
  con.position_cursor(box.first_row + 2, box.first_column);
  con.print(box_line(box_bottom_left, box_horizontal, box_bottom_right, box.width));
}

// The message of exit_code on row 11, in the colour fatal_exit has set; drive_not_ready adds its
// two tones first.
void show_fatal_message(Console& con, const FatalReason& reason) {
  if (reason.drive_tones) {
    con.sound(650, 6);
    con.sound(350, 6);
  }
  print_centred(con, 11, reason.message);
}

}  // namespace

std::string_view fatal_message(ExitStatus exit_code, const Site& site) {
  return fatal_reason(exit_code, site).message;
}

void fatal_exit(Console& con, ColourScheme colour_scheme, ExitStatus exit_code,
                const std::optional<RaisedError>& error) {
  // An unknown code is a fault of the caller: it goes to the error handler before anything is
  // drawn.
  const FatalReason& reason = fatal_reason(exit_code, Site::current());

  use_colours(con, colours::fatal_screen);
  con.clear_screen();
  con.sound(40, 5);  // queued: the drawing goes on while it plays

  use_colours(con, colours::fatal_box(colour_scheme));
  draw_box(con, upper_box);
  use_colours(con, colours::fatal_message);
  show_fatal_message(con, reason);

  use_colours(con, colours::fatal_screen);
  draw_box(con, lower_box);
  print_centred(con, 20, "To exit this program, press any key.");
  hide_cursor(con);

  // Any key ends the wait, an extended key as much as a character; it is taken, so it never
  // reaches the shell.
  con.wait_key();
  con.read_key();

  use_colours(con, colours::screen);
  con.clear_screen();
  // The status tells the calling shell why the program ended. The end waits for the tones still
  // queued.
  con.end(reason.exit_code, error);
}

}  // namespace ziruda
