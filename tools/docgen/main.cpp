// ziruda-docgen: writes ZIRUDA.TXT from its source, or checks that the two agree.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "docgen.h"

namespace {

constexpr int status_ok = 0, status_refused = 1, status_usage = 2;

const char usage[] =
    "usage: ziruda-docgen SOURCE OUTPUT           write OUTPUT (ZIRUDA.TXT) from SOURCE\n"
    "       ziruda-docgen --check SOURCE          only check SOURCE\n"
    "       ziruda-docgen --verify SOURCE DOCUMENT\n"
    "                                             check that DOCUMENT holds exactly what\n"
    "                                             SOURCE gives\n"
    "       ziruda-docgen --help\n"
    "Exit status: 0 done, 1 the source has faults or DOCUMENT differs, 2 usage or a file\n"
    "that cannot be read or written.\n";

// How an author sees a change at once, before the viewer is built for the new size.
const char workflow[] =
    "An author's round, from the top of the source tree:\n"
    "  1. edit doc/ziruda.src.txt\n"
    "  2. ziruda-docgen doc/ziruda.src.txt doc/ZIRUDA.TXT\n"
    "  3. ziruda --preview doc/ZIRUDA.TXT\n"
    "--preview shows the document with the same viewer, whatever its size; without it the\n"
    "viewer takes only a ZIRUDA.TXT of the size it was built for, so ship the new manual\n"
    "with a new build (the build reads the size of doc/ZIRUDA.TXT again by itself).\n";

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
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())).flush()) return false;
  }
  return std::rename(part.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << usage << "\n" << workflow << "\n" << ziruda::docgen::notation_help;
    return status_ok;
  }
  std::string mode = "write";
  size_t first = 0;
  if (!args.empty() && (args[0] == "--check" || args[0] == "--verify"))
    mode = args[0].substr(2), first = 1;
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
  for (const auto& problem : result.problems)
    std::cerr << source_path << ": " << ziruda::docgen::describe(problem) << "\n";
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
  std::string shipped;
  if (!read_file(document_path, shipped)) {
    std::cerr << "ziruda-docgen: cannot read " << document_path << "\n";
    return status_usage;
  }
  if (shipped == result.document) return status_ok;
  size_t at = 0;
  while (at < shipped.size() && at < result.document.size() && shipped[at] == result.document[at])
    ++at;
  std::cerr << document_path << " differs from what " << source_path << " gives, from byte " << at
            << " on (" << shipped.size() << " bytes against " << result.document.size()
            << "); write it again with: ziruda-docgen " << source_path << " " << document_path
            << "\n";
  return status_refused;
}
