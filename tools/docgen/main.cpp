// ziruda-docgen: writes ZIRUDA.TXT from its source, or checks that the two agree.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "docgen.h"

namespace {

// Dispatches on the command line along two paths. The options --source and --html go to
// from_document, which reads an existing document and writes another form of it, while writing,
// --check and --verify share the tail of main, which converts the source first and acts on the
// result only when it has no problems. Both paths hold each file whole in memory, send diagnostics
// to standard error and return one of these statuses, so a script can tell refused content (1)
// from a usage or file error (2).
constexpr int status_ok = 0, status_refused = 1, status_usage = 2;

const char usage[] =
    "usage: ziruda-docgen SOURCE OUTPUT           write OUTPUT (ZIRUDA.TXT) from SOURCE\n"
    "       ziruda-docgen --check SOURCE          only check SOURCE\n"
    "       ziruda-docgen --verify SOURCE DOCUMENT\n"
    "                                             check that DOCUMENT holds exactly what\n"
    "                                             SOURCE gives\n"
    "       ziruda-docgen --source DOCUMENT SOURCE\n"
    "                                             write SOURCE in the notation from an\n"
    "                                             existing DOCUMENT (the other way)\n"
    "       ziruda-docgen --html DOCUMENT PAGE.html\n"
    "                                             write DOCUMENT as one web page that shows\n"
    "                                             it as the viewer draws it\n"
    "       ziruda-docgen --help\n"
    "Exit status: 0 done, 1 the source has faults, DOCUMENT differs, or DOCUMENT holds what\n"
    "the notation cannot (--source), 2 usage or a file that cannot be read or written.\n";

// How an author sees a change at once, before the viewer is built for the new size.
const char workflow[] =
    "An author's round, from the top of the source tree:\n"
    "  1. edit doc/ziruda.src.txt\n"
    "  2. ziruda-docgen doc/ziruda.src.txt doc/ZIRUDA.TXT\n"
    "  3. ziruda --preview doc/ZIRUDA.TXT\n"
    "--preview shows the document with the same viewer, whatever its size; without it the\n"
    "viewer takes only a ZIRUDA.TXT of the size it was built for, so ship the new manual\n"
    "with a new build (the build reads the size of doc/ZIRUDA.TXT again by itself).\n"
    "The preview follows its file: each time step 2 writes it, the page is read again\n"
    "where it stands, and the status line says \"Read again\".\n"
    "An old document without a source: ziruda-docgen --source OLD.TXT old.src.txt, then\n"
    "edit old.src.txt and go round as above. To publish the document as it looks in the\n"
    "viewer: ziruda-docgen --html doc/ZIRUDA.TXT ziruda.html.\n";

// Reads in binary mode so that CR LF pairs and control bytes arrive unchanged. `bytes` keeps its
// old value when the file cannot be opened; an empty file counts as read and gives an empty
// string.
bool read_file(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return !in.bad();
}

// Writes beside the target and renames, so that a failed run never leaves half a document.
bool write_file(const std::string& path, const std::string& bytes) {
  // The part file lies in the target's own directory, so the rename stays within one file system.
  const std::string part = path + ".part";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    // The flush pushes buffered bytes out while their failure can still be seen; without it a full
    // disk might show only at closing, after the result was tested.
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())).flush()) return false;
  }
  return std::rename(part.c_str(), path.c_str()) == 0;
}

// The page's title: the document's file name.
std::string title_of(const std::string& path) {
  // Only '/' separates directories here: "doc/ZIRUDA.TXT" gives "ZIRUDA.TXT", and a path without a
  // slash is returned whole.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The most faults --source names; a document with other line ends would name each line.
constexpr std::size_t shown_problems = 20;

// --source and --html: from DOCUMENT to another form of it.
int from_document(const std::string& mode, const std::string& document_path,
                  const std::string& output_path) {
  std::string document;
  if (!read_file(document_path, document)) {
    std::cerr << "ziruda-docgen: cannot read " << document_path << "\n";
    return status_usage;
  }
  std::string output;
  if (mode == "source") {
    const auto result = ziruda::docgen::source_of(document);
    // With 25 problems the loop prints the first 20 and the line after it says "and 5 more"; with
    // 20 or fewer that line is left out.
    for (std::size_t i = 0; i < result.problems.size() && i < shown_problems; ++i)
      std::cerr << document_path << ": " << ziruda::docgen::describe(result.problems[i]) << "\n";
    if (result.problems.size() > shown_problems)
      std::cerr << document_path << ": and " << result.problems.size() - shown_problems << " more; "
                << output_path << " is not written\n";
    // Returning before write_file leaves an existing output file as it was, since the source is
    // incomplete when there are problems.
    if (!result.problems.empty()) return status_refused;
    output = result.source;
  } else {
    // This form has no problem list, so --html never ends with status_refused.
    output = ziruda::docgen::web_page_of(document, title_of(document_path));
  }
  if (!write_file(output_path, output)) {
    std::cerr << "ziruda-docgen: cannot write " << output_path << "\n";
    return status_usage;
  }
  return status_ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << usage << "\n" << workflow << "\n" << ziruda::docgen::notation_help;
    return status_ok;
  }
  if (!args.empty() && (args[0] == "--source" || args[0] == "--html")) {
    if (args.size() != 3) {
      std::cerr << usage;
      return status_usage;
    }
    // Dropping the two dashes gives "source" or "html", the mode names from_document compares
    // against.
    return from_document(args[0].substr(2), args[1], args[2]);
  }
  std::string mode = "write";
  size_t first = 0;
  if (!args.empty() && (args[0] == "--check" || args[0] == "--verify"))
    mode = args[0].substr(2), first = 1;
  // The count must match exactly: 0 + 2 arguments to write, 1 + 1 for --check, 1 + 2 for --verify,
  // where `first` steps over the option itself.
  const size_t wanted = mode == "check" ? 1 : 2;
  if (args.size() != first + wanted) {
    std::cerr << usage;
    return status_usage;
  }
  const std::string& source_path = args[first];
  std::string source;
  if (!read_file(source_path, source)) {
    std::cerr << "ziruda-docgen: cannot read " << source_path << "\n";
    return status_usage;
  }

  const auto result = ziruda::docgen::convert(source);
  // Unlike --source, this names every problem, without the limit of 20.
  for (const auto& problem : result.problems)
    std::cerr << source_path << ": " << ziruda::docgen::describe(problem) << "\n";
  // The document is complete only without problems, so nothing is written or compared after a
  // fault.
  if (!result.problems.empty()) return status_refused;

  if (mode == "check") return status_ok;
  const std::string& document_path = args[first + 1];
  if (mode == "write") {
    if (!write_file(document_path, result.document)) {
      std::cerr << "ziruda-docgen: cannot write " << document_path << "\n";
      return status_usage;
    }
    return status_ok;
  }
  // Only --verify gets this far; it reads the document and never changes it.
  std::string shipped;
  if (!read_file(document_path, shipped)) {
    std::cerr << "ziruda-docgen: cannot read " << document_path << "\n";
    return status_usage;
  }
  if (shipped == result.document) return status_ok;
  // `at` counts from 0 and ends at the first differing byte, or at the shorter length when one
  // text begins the other: "abc" against "abcd" gives 3.
  size_t at = 0;
  while (at < shipped.size() && at < result.document.size() && shipped[at] == result.document[at])
    ++at;
  std::cerr << document_path << " differs from what " << source_path << " gives, from byte " << at
            << " on (" << shipped.size() << " bytes against " << result.document.size()
            << "); write it again with: ziruda-docgen " << source_path << " " << document_path
            << "\n";
  return status_refused;
}
