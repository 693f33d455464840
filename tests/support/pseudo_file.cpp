/*
 * Tries fixed /sys paths in order and returns the first whose stat size exceeds what a full read
 * yields.
 */
#include "support/pseudo_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace ziruda::test {

std::string pseudo_file() {
  for (const char* path : {"/sys/power/state", "/sys/kernel/mm/transparent_hugepage/enabled",
                           "/sys/kernel/mm/transparent_hugepage/defrag"}) {
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) continue;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened leaves the text empty and is passed over here too.
    if (in.bad() || text.str().empty() || std::streamoff(text.str().size()) >= info.st_size)
      continue;
    return path;
  }
  return "";
}

}  // namespace ziruda::test
