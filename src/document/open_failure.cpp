/*
 * Gathers what is needed to name a failed open: a link's target, a file's kind, and one
 * process-wide result that each new note overwrites.
 */
#include "document/open_failure.h"

#include <sys/stat.h>
#include <unistd.h>

namespace ziruda {

namespace {
OpenResult g_result;
}

std::string link_target(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  // readlink cuts a long target without an error, so a full buffer counts as failure: 4095 bytes
  // pass, 4096 give "".
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return "";
  target.resize(static_cast<std::size_t>(length));
  return target;
}

std::string file_kind(unsigned mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void note_open_result(const OpenResult& result) {
  g_result = result;
}

const OpenResult& last_open_result() {
  return g_result;
}

}  // namespace ziruda
