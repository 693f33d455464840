#include "reporting/error_handler.h"

#include <new>
#include <stdexcept>
#include <string_view>

#include "reporting/centred.h"
#include "reporting/fatal_exit.h"

namespace ziruda {

namespace {

// How often an error 71 may start the fatal exit anew. An error raised inside the fatal exit
// enters the handler again; a fault that repeats there every time must still end the program.
constexpr int fatal_exit_attempts = 3;

constexpr std::string_view body_text[] = {
    "Make your notes NOW--before you even exit this message screen--on exactly what",
    "you were doing and with what files, so you can render a complete description",
    "when you write or call.  Even if you think the problem trivial or unlikely to",
    "recur, please tell us about it; the program should be so designed as to catch",
    "and forestall all problems before this message is called.  Thank you very much!",
};

// A number as the report writes it: a blank (or a minus sign) before the digits.
std::string signed_number(int64_t value) {
  std::string text = std::to_string(value);
  if (value >= 0) text.insert(text.begin(), ' ');
  return text;
}

// Draws the report of `error` and ends once a key waits. Never returns.
[[noreturn]] void show_error_report(Console& con, const RaisedError& error) {
  use_colours(con, colours::report_body);
  con.clear_screen();

  // The black strip of rows 24 and 25; printing into their last cells does not scroll.
  use_colours(con, colours::report_strip);
  const std::string blank_row(80, ' ');
  con.position_cursor(25, 1);
  con.print(blank_row);
  con.position_cursor(24, 1);
  con.print(blank_row);

  use_colours(con, colours::report_band);
  print_centred(con, 2, error_data_line(error.error_number, error.error_location));
  const std::string band(49, ' ');
  print_centred(con, 5, band);
  print_centred(con, 6, " (Please record the data above in writing, NOW.) ");
  print_centred(con, 7, band);

  use_colours(con, colours::report_plea);
  print_centred(con, 10,
                "We would greatly appreciate it if you would communicate this occurrence to us.");
  print_centred(con, 11,
                "Kindly drop us a line, or call if you are a registered user; the address is");
  print_centred(con, 12, "at the end of the MOSSLEAF documentation file.  We regret the problem.");

  use_colours(con, colours::report_body);
  con.position_cursor(15, 1);
  for (const std::string_view line : body_text) con.print_line(line);
  print_centred(con, 21, "When you leave this message, you will be at the DOS Command Level.");
  print_centred(con, 23, "(Press any key to exit.)");

  // Keys typed earlier are kept, so one already waiting ends the report at once; the key is
  // left waiting, and with it the report stays on the screen.
  con.wait_key();

  use_colours(con, colours::screen);
  con.position_cursor(24, 1);
  con.end(ExitStatus::internal_error, error);
}

}  // namespace

std::string error_data_line(int error_number, int64_t error_location) {
  return " Error type number=" + signed_number(error_number) + " at Counter" +
         signed_number(error_location) + " ";
}

RaisedError raised_error_of(const std::exception& failure, const Site& site) {
  int number = error_no::out_of_range;
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
    number = error_no::out_of_memory;
  else if (dynamic_cast<const std::length_error*>(&failure) != nullptr)
    number = error_no::text_too_long;
  else if (dynamic_cast<const std::out_of_range*>(&failure) != nullptr)
    number = error_no::index_out_of_bounds;
  else if (dynamic_cast<const std::overflow_error*>(&failure) != nullptr)
    number = error_no::overflow;
  return RaisedError{number, location_of(site)};
}

void unexpected_error_handler(Console& con, ColourScheme colour_scheme, const RaisedError& first) {
  RaisedError error = first;
  int fatal_exits = 0;
  while (error.error_number == error_no::drive_not_ready) {
    if (++fatal_exits > fatal_exit_attempts) con.short_report(error);
    // The error is dealt with: fatal_exit runs under the normal handling, and an error raised
    // there comes back here as a new one.
    try {
      fatal_exit(con, colour_scheme, ExitStatus::drive_not_ready, error);
    } catch (const RaisedError& again) {
      error = again;
    } catch (const std::exception& failure) {
      error = raised_error_of(failure);
    }
  }

  // Any other error is never dealt with: an error while its report is built or waits ends the
  // program at once with the console's short report of that new error.
  try {
    show_error_report(con, error);
  } catch (const RaisedError& second) {
    con.short_report(second);
  } catch (const std::exception& failure) {
    con.short_report(raised_error_of(failure));
  }
}

}  // namespace ziruda
