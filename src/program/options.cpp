/*
 * Reads the command line and answers the requests that need no viewer. parse_options turns the
 * arguments into an Options; answer_without_viewer makes the help, version or usage error texts
 * from it, or nothing when the viewer is to run, and write_answer puts them out. Parsing stops at
 * the first help, version or wrong argument with a fresh Options, so a preview read before it is
 * dropped.
 */
#include "program/options.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string_view>

#include "base/errors.h"
#include "base/write_whole.h"
#include "program/manual_location.h"
#include "program/quote.h"

namespace ziruda {

namespace {

constexpr std::array<std::string_view, 3> long_options = {"help", "version", "preview"};

// The long option that `name` (without its "--") names in full or shortened; "" for none, and
// `ambiguous` set when it starts more than one.
std::string_view long_option(std::string_view name, bool& ambiguous) {
  // A full name returns at once, whatever else it might start. Otherwise every option is tried:
  // "pre" finds preview, and a second match marks the name ambiguous. `found` never becomes empty
  // again, so a further match keeps the mark.
  ambiguous = false;
  std::string_view found;
  for (const std::string_view option : long_options) {
    if (option == name) return option;
    // Every option starts with an empty string, so without the first test the empty name in "--=x"
    // would be ambiguous instead of unknown.
    if (!name.empty() && option.starts_with(name)) {
      ambiguous = !found.empty();
      found = option;
    }
  }
  return ambiguous ? std::string_view{} : found;
}

// An argument in a message: always in quotes, so that it stands apart from the words around it.
std::string shown(const std::string& arg, bool utf8) {
  std::string text = quoted(arg, utf8);
  // quoted leaves plain text bare, so abc gets its quotes here. Its other results begin with ' or
  // $, neither of which is a plain character, so the first character tells the two cases apart.
  // The result is never empty, as "" comes back as a pair of quotes.
  if (text.front() != '\'' && text.front() != '$') text = "'" + text + "'";
  return text;
}

Options usage_error(std::string error) {
  Options o;
  o.action = Options::Action::usage_error;
  o.error = std::move(error);
  return o;
}

}  // namespace

Options parse_options(const std::vector<std::string>& arguments, bool utf8) {
  Options o;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // A lone "-" is an argument here, not an option, and so is an empty string. After "--" even a
    // text such as "--help" is refused as an argument.
    if (options_end || arg == "-" || !arg.starts_with("-")) {
      return usage_error("unexpected argument " + shown(arg, utf8) +
                         "; to view a file of your own: ziruda --preview FILE");
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    // Short options are compared whole, so a cluster such as "-hV" falls through to the unknown
    // option below.
    if (arg == "-h" || arg == "-V") {
      Options answer;
      answer.action = arg == "-h" ? Options::Action::help : Options::Action::version;
      return answer;
    }
    if (!arg.starts_with("--")) return usage_error("unknown option " + shown(arg, utf8));
    const std::size_t equals = arg.find('=');
    // Without "=", `equals` is npos, and npos - 2 is still longer than any argument, so the name
    // runs to the end. Only the first "=" splits: "--preview=a=b" names the file a=b.
    const std::string_view name = std::string_view(arg).substr(2, equals - 2);
    bool ambiguous = false;
    const std::string_view option = long_option(name, ambiguous);
    if (ambiguous) return usage_error("option " + shown(arg, utf8) + " is ambiguous");
    if (option.empty()) return usage_error("unknown option " + shown(arg, utf8));
    // Tested before help and version are answered, so "--help=x" is a usage error and shows no
    // help.
    if (option != "preview" && equals != std::string::npos)
      return usage_error("option '--" + std::string(option) + "' takes no argument");
    if (option == "help" || option == "version") {
      Options answer;
      answer.action = option == "help" ? Options::Action::help : Options::Action::version;
      return answer;
    }
    if (o.preview) return usage_error("only one --preview FILE");
    if (equals != std::string::npos) {
      o.preview = arg.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is the FILE whatever it looks like: "--preview --help" asks for a file
      // named --help. Advancing i keeps the loop from reading it again as an option.
      o.preview = arguments[++i];
    } else {
      return usage_error("option '--preview' needs a FILE");
    }
    // Catches both "--preview=" and an empty argument after "--preview". Past this point a preview
    // that is set has a name.
    if (o.preview->empty()) return usage_error("--preview needs a FILE, not an empty name");
  }
  return o;
}

Options parse_options(int argc, const char* const* argv, bool utf8) {
  std::vector<std::string> arguments;
  // Starts at 1 to skip the program's name; an argc of 0 simply gives no arguments.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return parse_options(arguments, utf8);
}

std::string usage_error_text(const std::string& error) {
  return "ziruda: " + error +
         "\n"
         "Usage: ziruda [--preview FILE]\n"
         "Try 'ziruda --help' for more information.\n";
}

namespace {

// What --help says of each exit status, in the order of their numbers.
struct StatusHelp {
  ExitStatus status;
  std::string_view text;
};
// help_text prints the entries in this order. A text that runs over a line carries its own indent
// of seven spaces.
constexpr StatusHelp status_help[] = {
    {ExitStatus::ok, "left with Esc"},
    {ExitStatus::refused_display,
     "the terminal cannot show the viewer, or this help or the version\n"
     "       cannot be written"},
    {ExitStatus::usage, "an option or argument the viewer does not take"},
    {ExitStatus::internal_error, "an internal error (the error report), or the terminal went away"},
    {ExitStatus::drive_not_ready, "the document's medium went away while it was read"},
    {ExitStatus::document_altered,
     "the document is not the manual this viewer was built for, or cannot be\n"
     "       opened (with --preview: FILE cannot be shown)"},
    {ExitStatus::document_missing,
     "no ZIRUDA.TXT in the current directory and no installed manual (with\n"
     "       --preview: no FILE)"},
    {ExitStatus::interrupted, "stopped with Ctrl+C"},
};

}  // namespace

std::string help_text(const std::string& manual, bool utf8) {
  std::string text =
      "Usage: ziruda [--preview FILE]\n"
      "Show the manual ZIRUDA.TXT on an 80x25 screen of the terminal: the ZIRUDA.TXT\n"
      "of the current directory when there is one, otherwise the manual installed\n"
      "with the program.\n"
      "\n"
      "      --preview FILE  show FILE instead, whatever its size (up to 2 GiB): for\n"
      "                      authors, the same viewer without the check of the\n"
      "                      manual's size; the status line names FILE\n"
      "  -h, --help          show this help and exit\n"
      "  -V, --version       show the version and exit\n"
      "\n"
      "Keys: Home, End, PgUp, PgDn, Up and Down move the page; Left and Right scroll\n"
      "one column, Ctrl+Left and Ctrl+Right ten; Esc leaves.\n"
      "The terminal needs at least 80 columns and 25 rows, and a TERM other than dumb.\n"
      "\n";
  if (manual.empty()) {
    text +=
        "No manual is installed with this program (as in a build tree): it shows the\n"
        "ZIRUDA.TXT of the current directory only.\n";
  } else {
    text += "The manual is installed as\n  " + quoted(manual, utf8) +
            "\n"
            "To read it, type this in any directory without a ZIRUDA.TXT of its own:\n"
            "  ziruda\n";
  }
  text +=
      "\n"
      "Exit status:\n";
  for (const StatusHelp& line : status_help) {
    std::string number = std::to_string(shell_status(line.status));
    // Two spaces and a number padded to five put the text in column 7, counted from 0, where the
    // continuation lines in status_help start; changing the width here means changing their indent
    // too.
    number.resize(5, ' ');
    text += "  " + number + std::string(line.text) + "\n";
  }
  text +=
      "When the viewer refuses the terminal or cannot show the document, a line on\n"
      "standard error says why.\n";
  return text;
}

std::string version_text() {
  // ZIRUDA_VERSION is joined to its neighbours at compile time, so it must be a string literal,
  // while the size is a number and goes through to_string.
  return "ziruda " ZIRUDA_VERSION
         "\n"
         "Built for a ZIRUDA.TXT of " +
         std::to_string(ZIRUDA_EXPECTED_DOCUMENT_SIZE) + " bytes.\n";
}

// An empty result tells the caller to go on to the viewer. The installed manual is looked up only
// for help.
std::optional<Answer> answer_without_viewer(const Options& options, bool utf8) {
  switch (options.action) {
    case Options::Action::view:
      return std::nullopt;
    case Options::Action::help:
      return Answer{ExitStatus::ok, help_text(installed_manual(), utf8), ""};
    case Options::Action::version:
      return Answer{ExitStatus::ok, version_text(), ""};
    case Options::Action::usage_error:
      return Answer{ExitStatus::usage, "", usage_error_text(options.error)};
  }
  // Each action returns above; this is reached only by a value outside the enumeration.
  return std::nullopt;
}

ExitStatus write_answer(const Answer& answer) {
  // When standard output fails, the answer's own error text is not written and its status is
  // replaced. The message relies on errno still being that of the failed write, so no other call
  // may come between.
  if (!write_whole(STDOUT_FILENO, answer.out)) {
    const std::string line = "ziruda: write error: " + std::string(std::strerror(errno)) + "\n";
    (void)write_whole(STDERR_FILENO, line);
    return ExitStatus::write_failed;
  }
  (void)write_whole(STDERR_FILENO, answer.err);
  return answer.status;
}

}  // namespace ziruda
