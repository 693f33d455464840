#pragma once
// Raised errors and the end of the program.
//
// Every failure of an operation raises a numbered error that carries the place of the call that
// failed. The place is `error_location`: the module number of the calling source file in the
// upper 16 bits and the line of the call in the lower 16. A module number is the subsystem
// times 100 plus the file's number (errors.cpp lists them): 1xx program, 2xx document, 3xx
// viewer, 4xx reporting, 5xx console, 6xx the rest, 7xx base. "Error type number= 62 at Counter
// 13172893" is 201 * 65536 + 157: line 157 of src/document/document_file.cpp.
//
// Ending the program is not an error: `ProgramEnd` derives from nothing that an error handler
// catches, so `catch (const RaisedError&)` can never swallow an end.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ziruda {

// The place of a call, taken as a default argument at the call site. (std::source_location
// would do, but clang 14 with this standard library does not provide it.)
class Site {
 public:
  static constexpr Site current(const char* file = __builtin_FILE(),
                                unsigned line = __builtin_LINE()) {
    return Site(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr Site(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

struct RaisedError {
  int error_number;         // 1 to 255
  uint32_t error_location;  // subsystem << 16 | line
};

struct ProgramEnd {
  int status;  // the exit status handed to the calling shell
  // The raised error whose report (or fatal exit) ended the program, for what the end tells
  // after the terminal is given back.
  std::optional<RaisedError> error = std::nullopt;
};

// Exit statuses of the program.
namespace exit_status {
constexpr int ok = 0;               // Esc
constexpr int refused_display = 1;  // display mode refused
constexpr int write_failed = 1;     // the help or the version could not be written
constexpr int usage = 2;            // an option or argument the program does not take
constexpr int internal_error = 70;  // the error report or the short report
constexpr int interrupted = 130;    // Ctrl+C
}  // namespace exit_status

// Error numbers that the program raises.
namespace error_no {
constexpr int out_of_range = 5;
constexpr int overflow = 6;
constexpr int out_of_memory = 7;
constexpr int index_out_of_bounds = 9;
constexpr int text_too_long = 15;
constexpr int io_failure = 57;
constexpr int file_shortened = 62;
constexpr int drive_not_ready = 71;
}  // namespace error_no

// The module number of a source file (see error_location above).
uint32_t module_of(std::string_view file);
uint32_t location_of(const Site& site);
// The file of a module number, as its folder and name under src/ ("" for an unknown number).
std::string_view module_file(uint32_t number);
// The subsystem (1 to 7) of a location.
constexpr uint32_t subsystem_of_location(uint32_t location) {
  return (location >> 16) / 100;
}

[[noreturn]] void raise_error(int number, const Site& site = Site::current());

}  // namespace ziruda
