/*
 * Turns the recorded facts of a failure into one line of text for the user, without touching the
 * terminal or the file system. There is one entry for each source of trouble: the display, the
 * document and a raised error. The first two choose by the kind of problem and fall back to a
 * general line when none is recorded, while the third explains an error number and unpacks its
 * location. The helpers above them supply paths, counts and reasons in words.
 */
#include "program/cause_lines.h"

#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "console/screen.h"
#include "program/quote.h"

namespace ziruda {

namespace {

// The top of the int32_t range, the type in which the state keeps document_size. Here it only
// supplies the figure for the message; the limit is not tested in these routines.
constexpr int64_t largest_document = 2147483647;

std::string bytes_of(int64_t size) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

// The document's path as the user knows it: FILE as given, or ZIRUDA.TXT (or the name taken for
// it) in the current directory.
std::string full_path(const DocumentFacts& f) {
  // The path stands unchanged for a preview, for an unknown folder and when it is already
  // absolute; joining the folder to an absolute path would name a place that does not exist.
  if (f.preview || f.folder.empty() || f.open.path.starts_with("/")) return f.open.path;
  // The slash is added only when the folder lacks one, so the root directory gives /ZIRUDA.TXT and
  // not //ZIRUDA.TXT.
  return f.folder + (f.folder.ends_with("/") ? "" : "/") + f.open.path;
}

std::string folder_words(const DocumentFacts& f) {
  return f.folder.empty() ? "the current directory" : quoted(f.folder, f.utf8);
}

std::string system_words(int error) {
  // Zero means that no system error was recorded; strerror would describe it as a success, which
  // makes no sense as a reason. Its text is copied into the string at once, since a later call may
  // overwrite it.
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}

// "one row", "3 columns".
std::string count_of(int n, const char* noun) {
  // The plural is a plain s, so the noun must be a regular one. Only 1 is spelled out; 0 takes the
  // plural.
  return (n == 1 ? std::string("one") : std::to_string(n)) + " " + noun + (n == 1 ? "" : "s");
}

// The size found and the one needed; what is missing where only rows or only columns are.
std::string too_small_line(const DisplayCause& cause) {
  // A side that is large enough counts as 0 and not as a negative shortfall, so the tests for 0
  // below pick out the side that is missing. At least one side must be short, or the first branch
  // would speak of 0 rows.
  const int rows_short = std::max(0, screen_rows - cause.rows);
  const int columns_short = std::max(0, screen_columns - cause.columns);
  std::string line = "ziruda: this terminal is " + std::to_string(cause.columns) + " x " +
                     std::to_string(cause.rows);
  // For 80 x 24 the shortfalls are 0 columns and 1 row, so the line says "one row short" and "one
  // row taller". For 70 x 20 both are short and the last branch asks for a larger window without
  // amounts.
  if (columns_short == 0) {
    const std::string rows = count_of(rows_short, "row");
    line += ", " + rows + " short of the 80 x 25 the viewer needs (make the window " + rows +
            " taller)";
  } else if (rows_short == 0) {
    const std::string columns = count_of(columns_short, "column");
    line += ", " + columns + " short of the 80 x 25 the viewer needs (make the window " + columns +
            " wider)";
  } else {
    line += "; the viewer needs at least 80 x 25 (make the window larger)";
  }
  // The status line costs height and not width, so the hint would not help where only columns are
  // missing.
  if (cause.tmux && rows_short > 0)
    line += "; inside tmux the status line takes a row: tmux set status off, or a larger window";
  return line;
}

// What an error number means, in words.
std::string error_meaning(int number) {
  switch (number) {
    case error_no::drive_not_ready:
      return "the document's medium went away while it was read";
    case error_no::io_failure:
      return "reading the document failed";
    case error_no::file_shortened:
      return "the document became shorter while it was shown";
    case error_no::out_of_memory:
      return "memory ran out";
    // Takes in every number without a case of its own, so a new error number gets this meaning
    // until it is given one.
    default:
      return "an internal error of the viewer";
  }
}

}  // namespace

std::string display_cause_line(const DisplayCause& cause) {
  const std::string in_a_terminal = "; start it in a terminal (over ssh: ssh -t)";
  switch (cause.problem) {
    case DisplayProblem::input_not_terminal:
      return "ziruda: standard input is not a terminal; the viewer reads its keys from the "
             "terminal, and shows its manual or a file named with --preview FILE, not standard "
             "input";
    case DisplayProblem::output_not_terminal:
      return "ziruda: standard output is not a terminal; the viewer draws its screen there: "
             "start it with its output on the terminal, not in a file or a pipe";
    case DisplayProblem::neither_terminal:
      return "ziruda: standard input and output are not terminals" + in_a_terminal;
    case DisplayProblem::no_controlling_terminal:
      return "ziruda: there is no terminal to show the viewer on (/dev/tty cannot be opened)";
    case DisplayProblem::term_unset:
      return "ziruda: TERM is not set; set it to the terminal's name, such as xterm-256color";
    case DisplayProblem::term_empty:
      return "ziruda: TERM is empty; set it to the terminal's name, such as xterm-256color";
    case DisplayProblem::term_dumb:
      return "ziruda: TERM is dumb, a terminal that cannot place the cursor; the viewer needs "
             "another";
    case DisplayProblem::term_not_ansi:
      return "ziruda: TERM is " + quoted(cause.term, true) +
             ", a terminal that does not take ANSI cursor moves; the viewer speaks only ANSI "
             "(xterm-256color and the like)";
    case DisplayProblem::too_small:
      return too_small_line(cause);
    // No problem recorded: leaves the switch for the general line below it, which also covers a
    // value outside the enumeration.
    case DisplayProblem::none:
      break;
  }
  return "ziruda: this terminal cannot show the viewer";
}

std::string document_cause_line(const DocumentFacts& f) {
  const std::string path = quoted(full_path(f), f.utf8);
  const std::string start = "ziruda: " + path;
  switch (f.open.failure) {
    case OpenFailure::not_found:
      // Tested before the preview flag, because a link with a missing target needs the same
      // explanation for the manual and for a previewed file: the name itself is there, but what it
      // points to is not.
      if (!f.open.link.empty())
        return start + " is a link to " + quoted(f.open.link, f.utf8) + ", which does not exist";
      if (f.preview) return "ziruda: there is no file " + path;
      return "ziruda: no ZIRUDA.TXT in " + folder_words(f) +
             "; start the viewer in the folder that holds it (ziruda --help tells where)";
    case OpenFailure::directory:
      if (f.preview) return start + " is a directory; --preview shows a file";
      return start + " is a directory, not the manual";
    case OpenFailure::not_a_file:
      return start + " is " + f.open.kind + ", not a regular file";
    case OpenFailure::system_error:
      return "ziruda: cannot open " + path + ": " + system_words(f.open.system_error);
    // The folder is named here in place of the full path, since no single file was settled on. The
    // separator goes before each name but the first, giving a list such as A, B, C.
    case OpenFailure::ambiguous_name: {
      std::string names;
      for (const std::string& name : f.open.matches)
        names += (names.empty() ? "" : ", ") + quoted(name, f.utf8);
      return "ziruda: ZIRUDA.TXT in " + folder_words(f) +
             " matches several files that differ only in case: " + names + "; keep one";
    }
    case OpenFailure::held_by_writer:
      return start +
             " is held open for writing (or locked) by another program; start again when it "
             "is done";
    case OpenFailure::too_large:
      return start + " has " + bytes_of(f.open.size) + ", more than the " +
             std::to_string(largest_document) + " the viewer can show";
    case OpenFailure::size_not_content:
      return start + " gives fewer bytes than the " + std::to_string(f.open.size) +
             " its size says: a pseudo-file (as under /proc and /sys) cannot be shown";
    case OpenFailure::cannot_measure:
      return "ziruda: cannot read " + path + ": " + system_words(f.open.system_error);
    case OpenFailure::none:
      break;
  }
  // With no open failure left to explain, the remaining cause is the document's size. That line
  // needs a path to name, so an empty one gets the general answer first.
  if (f.open.path.empty()) return "ziruda: the document cannot be shown";
  // Gives the size found beside the expected one. The suggested command repeats the path as it was
  // opened, not the joined full path, so a relative name works from the same directory.
  return start + " has " + bytes_of(f.open.size) + "; this viewer was built for its " +
         std::to_string(f.expected_size) + "-byte manual (to view it all the same: ziruda " +
         "--preview " + quoted(f.open.path, f.utf8) + ")";
}

std::string error_cause_line(int error_number, uint32_t error_location, bool numbers_shown) {
  std::string line = "ziruda: " + error_meaning(error_number) + " (";
  if (!numbers_shown)
    line +=
        "error " + std::to_string(error_number) + " at " + std::to_string(error_location) + ", ";
  const std::string_view file = module_file(error_location >> 16);
  const std::string line_number = std::to_string(error_location & 0xFFFFu);
  // An empty name means the module has no file to show, so its bare number takes the place of the
  // path and the location stays reportable.
  if (file.empty())
    line += "module " + std::to_string(error_location >> 16) + ", line " + line_number;
  else
    line += "src/" + std::string(file) + ", line " + line_number;
  // A medium that went away is something the user can put right, so this one error suggests a new
  // start before a report. Both endings close the bracket opened in the first part of the line.
  line += error_number == error_no::drive_not_ready
              ? "); put the medium back and start again, or report it if it was there (the "
                "manual's last chapter tells where)"
              : "); please report it with these numbers, as the manual's last chapter says";
  return line;
}

}  // namespace ziruda
