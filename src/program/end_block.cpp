/*
 * Builds the closing lines for standard error from the exit status and the facts noted during the
 * run. write_end_block calls end_block_of, which adds the remaining facts and lets end_block
 * choose the lines by status, then joins them and writes the text in one call with SIGPIPE
 * ignored.
 */
#include "program/end_block.h"

#include <signal.h>
#include <unistd.h>

#include "base/write_whole.h"
#include "document/verify.h"
#include "program/quote.h"
#include "reporting/error_handler.h"
#include "reporting/fatal_exit.h"

namespace ziruda {

namespace {

std::string trimmed(std::string text) {
  // Text of spaces only ends up empty: the first search gives npos, so everything is erased; the
  // second gives npos as well, and npos + 1 wraps to 0, a valid position in an empty string.
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string current_folder() {
  std::string folder(4096, '\0');
  // getcwd also fails when the path and its closing NUL need more than these 4096 bytes; the
  // folder then counts as unknown.
  if (::getcwd(folder.data(), folder.size()) == nullptr) return "";
  folder.resize(folder.find('\0'));
  return folder;
}

}  // namespace

std::vector<std::string> end_block(const EndFacts& f) {
  switch (f.status) {
    case ExitStatus::refused_display:
      return {display_cause_line(f.display)};
    case ExitStatus::document_missing:
    case ExitStatus::document_altered:
      return {"ziruda: " + std::string(fatal_message(f.status)), document_cause_line(f.document)};
    case ExitStatus::drive_not_ready: {
      std::vector<std::string> lines = {"ziruda: " + std::string(fatal_message(f.status))};
      if (f.error)
        lines.push_back(error_cause_line(f.error->error_number, f.error->error_location, false));
      return lines;
    }
    case ExitStatus::internal_error:
      if (!f.error) return {};  // the terminal went away: nothing to tell it
      return {"ziruda: " + trimmed(error_data_line(f.error->error_number, f.error->error_location)),
              error_cause_line(f.error->error_number, f.error->error_location, true)};
    default:
      return {};
  }
}

std::vector<std::string> end_block_of(EndFacts facts, const Options& options, bool utf8) {
  facts.document.preview = options.preview.has_value();
  facts.document.folder = current_folder();
  facts.document.expected_size = expected_document_size;
  facts.document.utf8 = utf8;
  return end_block(facts);
}

void write_end_block(const EndFacts& facts, const Options& options, bool utf8) {
  std::string text;
  for (const std::string& line : end_block_of(facts, options, utf8)) text += line + "\n";
  // With nothing to say, the signal handling is left untouched.
  if (text.empty()) return;
  // A standard error that nobody reads any more must not turn the status into a signal.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // `previous` holds the old action only if this call succeeded, so it is put back only then.
  const bool swapped = ::sigaction(SIGPIPE, &ignore, &previous) == 0;
  (void)write_whole(STDERR_FILENO, text);
  if (swapped) ::sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace ziruda
