#pragma once
// Raised errors and the end of the program.
//
// Every failure of an operation raises a numbered error that carries the place of the call that
// failed. The place is `error_location`: the module number of the calling source file in the
// upper 16 bits and the line of the call in the lower 16. A module number is its folder's number
// times 100 plus the file's number (errors.cpp lists them): 1xx program, 2xx document, 3xx
// viewer, 4xx reporting, 5xx console, 6xx the rest, 7xx base, 8xx terminal (whose first files
// came from the console and keep their 5xx numbers). "Error type number= 62 at Counter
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
  uint32_t error_location;  // module number << 16 | line
};

// Every way the program ends, by the exit status it hands to the calling shell. A status is no
// error number, even where the two have the same value: error 71 ends with status
// drive_not_ready, but only because the error handler says so.
enum class ExitStatus : uint8_t {
  ok = 0,                 // Esc, --help, --version
  refused_display = 1,    // the display mode refused
  write_failed = 1,       // --help or --version could not write their answer
  usage = 2,              // an option or argument the program does not take
  internal_error = 70,    // the error report or the short report; the terminal gone
  drive_not_ready = 71,   // the fatal exit of error 71: the document's medium went away
  document_altered = 97,  // the fatal exit of a document that is not the one accepted
  document_missing = 99,  // the fatal exit of a document that is not there
  interrupted = 130,      // Ctrl+C
};

// The number the calling shell sees.
constexpr int shell_status(ExitStatus status) {
  return static_cast<int>(status);
}

struct ProgramEnd {
  ExitStatus status;
  // The raised error whose report (or fatal exit) ended the program, for what the end tells
  // after the terminal is given back.
  std::optional<RaisedError> error = std::nullopt;
};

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
// The folder's number (1 to 7) of a location's module.
constexpr uint32_t folder_of_location(uint32_t location) {
  return (location >> 16) / 100;
}

[[noreturn]] void raise_error(int number, const Site& site = Site::current());

}  // namespace ziruda
