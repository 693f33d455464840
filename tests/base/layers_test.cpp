// The layers of src/ depend one way, from the ground up: base; console and document, each on
// base alone; viewer and reporting on those (reporting never on the viewer); the program's top
// on everything. The terminal stands beside them behind the console's Device seam: it builds on
// base and the console alone, and only the top (program/ and main.cpp) includes it, so that the
// screens never see how a terminal is driven. Every #include "..." of every source file is held
// to that order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace ziruda {
namespace {

// The layers each layer may include, itself among them.
const std::map<std::string, std::set<std::string>> allowed = {
    {"base", {"base"}},
    {"console", {"base", "console"}},
    {"terminal", {"base", "console", "terminal"}},
    {"document", {"base", "document"}},
    {"viewer", {"base", "console", "document", "viewer"}},
    {"reporting", {"base", "console", "document", "reporting"}},
    {"program", {"base", "console", "terminal", "document", "viewer", "reporting", "program"}},
    // main.cpp stands above every layer.
    {"main.cpp", {"base", "console", "terminal", "document", "viewer", "reporting", "program"}},
};

TEST(Layers, EveryIncludeRunsDownTheLayers) {
  const std::filesystem::path src = std::filesystem::path(ZIRUDA_SOURCE_DIR) / "src";
  const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/[^"]+")");
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::filesystem::path relative = std::filesystem::relative(entry.path(), src);
    const std::string layer = relative.begin()->string();
    const auto rule = allowed.find(layer);
    ASSERT_NE(rule, allowed.end()) << relative << " lies in no layer";
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      EXPECT_TRUE(rule->second.count(match[1].str()) == 1)
          << relative.string() << ":" << number << " (" << layer << ") includes " << match[1];
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace ziruda
