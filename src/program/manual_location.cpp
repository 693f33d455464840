#include "program/manual_location.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "base/platform.h"

#ifndef ZIRUDA_MANUAL_FROM_BIN
#define ZIRUDA_MANUAL_FROM_BIN "../share/ziruda"
#endif

namespace ziruda {

namespace {

const char* started_as = nullptr;

// The real path of `file`, or "" when it does not exist.
std::string real_path(const std::string& file) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(file.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : std::string();
}

// The running program's file, symbolic links resolved; "" when it cannot be told.
std::string program_file() {
#if ZIRUDA_LINUX
  char link[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", link, sizeof link);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof link)
    return std::string(link, static_cast<std::size_t>(length));
#endif
  if (started_as == nullptr || *started_as == '\0') return "";
  // An unset PATH searches the system's default folders, as the shell does.
  const char* path = std::getenv("PATH");
  std::string default_path;
  if (path == nullptr) {
    default_path.resize(::confstr(_CS_PATH, nullptr, 0));
    if (!default_path.empty()) {
      ::confstr(_CS_PATH, default_path.data(), default_path.size());
      default_path.pop_back();  // the terminating NUL
    }
  }
  for (const std::string& candidate : program_candidates(started_as, path ? path : default_path))
    if (::access(candidate.c_str(), X_OK) == 0) return real_path(candidate);
  return "";
}

}  // namespace

void note_started_as(const char* argv0) {
  started_as = argv0;
}

std::vector<std::string> program_candidates(std::string_view argv0, std::string_view search_path) {
  if (argv0.empty()) return {};
  if (argv0.find('/') != std::string_view::npos) return {std::string(argv0)};
  std::vector<std::string> candidates;
  std::size_t from = 0;
  while (true) {
    const std::size_t colon = search_path.find(':', from);
    const std::string_view folder = search_path.substr(from, colon - from);
    candidates.push_back((folder.empty() ? std::string(".") : std::string(folder)) + "/" +
                         std::string(argv0));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  return candidates;
}

std::string manual_beside(std::string_view program, std::string_view manual_from_bin) {
  const std::size_t slash = program.rfind('/');
  if (slash == std::string_view::npos) return "";
  std::string manual(program.substr(0, slash + 1));
  if (!manual_from_bin.empty()) {
    manual += manual_from_bin;
    manual += '/';
  }
  return manual + "ZIRUDA.TXT";
}

// As the system names it, without the ".." of the way from the program's folder.
std::string installed_manual() {
  const std::string manual = manual_beside(program_file(), ZIRUDA_MANUAL_FROM_BIN);
  return manual.empty() ? "" : real_path(manual);
}

}  // namespace ziruda
