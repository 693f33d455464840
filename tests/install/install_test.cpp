// The installed viewer, as `cmake --install` and the Debian package lay it out: the files of
// the tree, and the viewer started from another directory in a pseudo-terminal. What it shows
// is compared cell by cell with this build's viewer started where the manual lies (doc/), or in
// the directory the installed one was started in when that holds a document of its own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

namespace fs = std::filesystem;

struct Output {
  int status = -1;
  std::string text;  // standard output and error
};

Output run(const std::string& command) {
  Output out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, got);
  const int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string contents(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The installed layout under the prefix, and where each file comes from.
struct Installed {
  const char* path;
  const char* source;  // under the source tree; nullptr: the program
};
constexpr Installed layout[] = {
    {"bin/ziruda", nullptr},
    {"share/ziruda/ZIRUDA.TXT", "doc/ZIRUDA.TXT"},
    {"share/man/man1/ziruda.1", "doc/ziruda.1"},
};

// Both trees, made once for the whole suite: `cmake --install` into a prefix of its own, and
// the Debian package unpacked with dpkg-deb (its prefix is usr/).
struct Trees {
  TempDir install;
  TempDir package;
  TempDir unpacked;
  std::string deb;
  std::string failure;  // what went wrong making them
};
Trees* trees = nullptr;

class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (under_valgrind() || trees != nullptr) return;
    trees = new Trees;
    const std::string build = ZIRUDA_BINARY_DIR;
    Output o = run("'" ZIRUDA_CMAKE_COMMAND "' --install '" + build + "' --prefix '" +
                   trees->install.path() + "'");
    if (o.status != 0) trees->failure = "cmake --install: " + o.text;
    o = run("'" ZIRUDA_CPACK_COMMAND "' -G DEB --config '" + build + "/CPackConfig.cmake' -B '" +
            trees->package.path() + "'");
    if (o.status != 0) trees->failure += "cpack: " + o.text;
    for (const auto& entry : fs::directory_iterator(trees->package.path()))
      if (entry.path().extension() == ".deb") trees->deb = entry.path().string();
    o = run("dpkg-deb -x '" + trees->deb + "' '" + trees->unpacked.path() + "'");
    if (o.status != 0) trees->failure += "dpkg-deb -x: " + o.text;
  }
  static void TearDownTestSuite() {
    delete trees;
    trees = nullptr;
  }
  void SetUp() override {
    if (under_valgrind()) GTEST_SKIP() << "installs and packages: not worth memcheck's time";
    ASSERT_EQ(trees->failure, "");
  }
  static std::map<std::string, std::string> prefixes() {
    return {{"cmake --install", trees->install.path()},
            {"Debian package", trees->unpacked.path() + "/usr"}};
  }
};

// Every regular file under `root`, by its path relative to it.
std::map<std::string, fs::path> files_under(const std::string& root) {
  std::map<std::string, fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) found[fs::relative(entry.path(), root).string()] = entry.path();
  return found;
}

TEST_F(Install, TreeHoldsTheLayoutAndNothingElse) {
  for (const auto& [how, prefix] : prefixes()) {
    SCOPED_TRACE(how);
    // The package holds nothing outside its prefix.
    const std::string root = how == "Debian package" ? trees->unpacked.path() : prefix;
    std::map<std::string, fs::path> found = files_under(root);
    for (const Installed& file : layout) {
      const std::string path = (how == "Debian package" ? "usr/" : "") + std::string(file.path);
      ASSERT_TRUE(found.count(path)) << path << " is missing";
      const fs::path installed = found[path];
      found.erase(path);
      if (file.source != nullptr) {
        EXPECT_EQ(contents(installed), contents(ZIRUDA_SOURCE_DIR "/" + std::string(file.source)))
            << path << " is not " << file.source;
        continue;
      }
      EXPECT_EQ(fs::status(installed).permissions() & fs::perms::others_exec,
                fs::perms::others_exec);
      const Output sections = run("readelf -S --wide '" + installed.string() + "'");
      ASSERT_EQ(sections.status, 0) << sections.text;
      EXPECT_EQ(sections.text.find(".symtab"), std::string::npos) << "not stripped";
      EXPECT_EQ(sections.text.find(".debug_"), std::string::npos) << "not stripped";
    }
    for (const auto& [path, ignored] : found) ADD_FAILURE() << "not in the layout: " << path;
  }
}

TEST_F(Install, PackageNamesItselfForThisMachine) {
  const Output fields = run("dpkg-deb -f '" + trees->deb + "' Package Version Architecture");
  const Output architecture = run("dpkg --print-architecture");
  ASSERT_EQ(fields.status, 0) << fields.text;
  EXPECT_EQ(fields.text, "Package: ziruda\nVersion: 1.0-1\nArchitecture: " + architecture.text);
}

struct Outcome {
  Snapshot screen;
  ExitStatus status;
  std::string dump;
};

// The first screen of `program` (empty: this build's viewer) started in `directory`, then Esc.
Outcome first_screen(const std::string& program, const std::string& directory) {
  PtyOptions options;
  options.program = program;
  options.directory = directory;
  PtyProgram p(options);
  p.wait_for_raw_mode();
  p.settle();
  Outcome o{snapshot(p), {}, p.dump()};
  p.send("\x1b");
  o.status = p.wait_exit();
  return o;
}

void expect_same(const Outcome& installed, const Outcome& expected) {
  EXPECT_EQ(installed.screen, expected.screen) << "installed:\n"
                                               << installed.dump << "expected:\n"
                                               << expected.dump;
  EXPECT_EQ(describe(installed.status), describe(expected.status));
}

TEST_F(Install, ViewerStartedElsewhereShowsItsManual) {
  const Outcome manual = first_screen("", ZIRUDA_SOURCE_DIR "/doc");
  ASSERT_EQ(describe(manual.status), "exit status 0");
  // A copy of the installed tree under another prefix still finds its manual.
  TempDir moved;
  fs::copy(trees->install.path(), moved.path() + "/elsewhere", fs::copy_options::recursive);
  std::map<std::string, std::string> all = prefixes();
  all["moved install"] = moved.path() + "/elsewhere";
  for (const auto& [how, prefix] : all) {
    SCOPED_TRACE(how);
    TempDir empty;
    expect_same(first_screen(prefix + "/bin/ziruda", empty.path()), manual);
  }
}

// The current directory's document comes first, as for the viewer in the build tree: the
// installed manual is taken only where the current directory has none.
TEST_F(Install, CurrentDirectorysDocumentComesFirst) {
  const std::size_t size = contents(ZIRUDA_SOURCE_DIR "/doc/ZIRUDA.TXT").size();
  std::string own;
  while (own.size() < size) own += "A document of this folder, not the manual.\r\n";
  own.resize(size);
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
  } cases[] = {
      {"its own document of the accepted size", "ZIRUDA.TXT", own},
      {"one that matches but for case", "ziruda.txt", own},
      {"one of another size (refused, 97)", "ZIRUDA.TXT", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write(c.name, c.bytes);
    expect_same(first_screen(trees->install.path() + "/bin/ziruda", dir.path()),
                first_screen("", dir.path()));
  }
}

}  // namespace
}  // namespace ziruda::test
