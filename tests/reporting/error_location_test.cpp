// The numbers a user copies from the error report lead back to the folder and line of the call.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/errors.h"

namespace ziruda {
namespace {

TEST(ErrorLocation, ModuleOfTheFileAndLineOfTheCall) {
  struct Case {
    const char* file;
    unsigned line;
    uint32_t location;
  } cases[] = {
      // The example of doc/error-report.md.
      {"/src/ziruda/src/document/document_file.cpp", 157, 13172893},
      {"/src/ziruda/src/program/startup.cpp", 70, 101 * 65536 + 70},
      {"/src/ziruda/src/console/console.cpp", 1, 501 * 65536 + 1},
      // Only the file's own folder counts, not the folders of the checkout.
      {"/home/me/reporting/ziruda/src/viewer/frame.cpp", 12, 302 * 65536 + 12},
      {"/home/me/console/ziruda/src/reporting/fatal_exit.cpp", 40, 403 * 65536 + 40},
      {"/home/me/document/ziruda/src/main.cpp", 7, 601 * 65536 + 7},
      {"main.cpp", 9, 601 * 65536 + 9},
      // A file not yet numbered still names its folder.
      {"/src/ziruda/src/viewer/new_part.cpp", 5, 300 * 65536 + 5},
      {"/src/ziruda/tools/other.cpp", 5, 600 * 65536 + 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(location_of(Site::current(c.file, c.line)), c.location) << c.file;
}

// Every source file of the program has its own module number, so that a reported location
// leads to one file: a new file must be given its number in src/base/errors.cpp.
TEST(ErrorLocation, EverySourceFileHasItsOwnModuleNumber) {
  std::map<uint32_t, std::string> seen;
  const std::filesystem::path src = std::filesystem::path(ZIRUDA_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    const uint32_t module = module_of(path);
    EXPECT_NE(module % 100, 0u) << path << " has no module number in src/base/errors.cpp";
    const auto [it, fresh] = seen.emplace(module, path);
    EXPECT_TRUE(fresh) << path << " and " << it->second << " share module " << module;
  }
}

}  // namespace
}  // namespace ziruda
