#pragma once
#include <exception>
#include <string>

#include "base/errors.h"
#include "console/colours.h"
#include "console/console.h"

namespace ziruda {

// Receives every error raised once the screen is cleared at start-up (an error of that first
// clearing gets the console's short report). Error 71 ends through fatal_exit with status
// drive_not_ready; every other error ends with the error report. Never returns, and lets nothing
// but the end of the program (and a terminal that went away) out.
[[noreturn]] void unexpected_error_handler(Console& console, ColourScheme colour_scheme,
                                           const RaisedError& error);

// The report's data line: " Error type number= 6 at Counter 820 ".
std::string error_data_line(int error_number, int64_t error_location);

// The numbered error that stands for a failure the standard library reports by an exception
// (exhausted memory above all), raised at `site`.
RaisedError raised_error_of(const std::exception& failure, const Site& site = Site::current());

}  // namespace ziruda
