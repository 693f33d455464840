#pragma once
// The command line, read the GNU way, before anything touches the terminal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace ziruda {

struct Options {
  enum class Action { view, help, version, usage_error };
  Action action = Action::view;
  // --preview FILE: FILE instead of ZIRUDA.TXT, without the check of its size.
  std::optional<std::string> preview;
  // usage_error: what is wrong, a text for after "ziruda: " (the argument in it quoted).
  std::string error;
};

// Reads the arguments after the program's name. Long options may be shortened as long as they
// stay unambiguous; "--preview=FILE" and "--preview FILE" both do; "--" ends the options.
// The first --help or --version decides, unless a wrong argument comes before it.
// `utf8`: the user's terminal takes UTF-8, as the locale says (an argument is quoted in it).
Options parse_options(const std::vector<std::string>& arguments, bool utf8 = true);
Options parse_options(int argc, const char* const* argv, bool utf8);

// The short usage of a usage error, for standard error (ends with a line feed).
std::string usage_error_text(const std::string& error);
// --help: `manual` is the path of the installed manual ("" when the program does not know it).
std::string help_text(const std::string& manual, bool utf8);
std::string version_text();

// What an action other than view answers, without the viewer: the status, and the texts for
// standard output (help, version) and standard error (a usage error). Nothing for view.
struct Answer {
  ExitStatus status;
  std::string out, err;
};
std::optional<Answer> answer_without_viewer(const Options& options, bool utf8);

// Writes `answer` to standard output and standard error; its status, or, as GNU's tools do, a
// line on standard error and status 1 when standard output cannot take it (a full disk, a
// closed descriptor).
ExitStatus write_answer(const Answer& answer);

}  // namespace ziruda
