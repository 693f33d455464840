// The module table a reader of an error report looks a number up in (doc/error-report.md) is
// the table the program numbers its files by (src/base/errors.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace ziruda {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<int, std::string> entries(const std::string& text, const std::regex& entry) {
  std::map<int, std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
       it != std::sregex_iterator(); ++it)
    found[std::stoi((*it)[2].str())] = (*it)[1].str();
  return found;
}

TEST(ModuleTable, TheDocumentedTableIsTheProgramsOwn) {
  const std::filesystem::path root(ZIRUDA_SOURCE_DIR);
  const auto program = entries(read_file(root / "src/base/errors.cpp"),
                               std::regex(R"re(\{"([a-z_./]+\.(?:cpp|h))", (\d+)\})re"));
  // The documented rows are "| 201 | src/document/document_file.cpp |".
  std::map<int, std::string> documented;
  const std::string doc = read_file(root / "doc/error-report.md");
  const std::regex row(R"(\| (\d+) \| src/([a-z_./]+\.(?:cpp|h)) \|)");
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), row); it != std::sregex_iterator();
       ++it)
    documented[std::stoi((*it)[1].str())] = (*it)[2].str();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(documented, program);
}

}  // namespace
}  // namespace ziruda
