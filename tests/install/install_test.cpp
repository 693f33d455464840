// The installed viewer, as `cmake --install` and the Debian package lay it out: the files of
// the tree, and the viewer started from another directory in a pseudo-terminal. What it shows
// is compared cell by cell with this build's viewer started where the manual lies (doc/), or in
// the directory the installed one was started in when that holds a document of its own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
  const char* source;         // under the source tree (compressed where the path ends in .gz), or
                              // nullptr: a program; "": made by the build
  bool package_only = false;  // only in the Debian package
};
constexpr Installed layout[] = {
    {"bin/ziruda", nullptr},
    {"bin/ziruda-docgen", nullptr},
    {"share/ziruda/ZIRUDA.TXT", "doc/ZIRUDA.TXT"},
    {"share/man/man1/ziruda.1.gz", "doc/ziruda.1"},
    {"share/man/man1/ziruda-docgen.1.gz", "doc/ziruda-docgen.1"},
    {"share/doc/ziruda/copyright", "cmake/debian/copyright"},
    {"share/doc/ziruda/changelog.Debian.gz", ""},
    {"share/lintian/overrides/ziruda", "cmake/debian/lintian-overrides", true},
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
      if (file.package_only && how != "Debian package") continue;
      const std::string path = (how == "Debian package" ? "usr/" : "") + std::string(file.path);
      ASSERT_TRUE(found.count(path)) << path << " is missing";
      const fs::path installed = found[path];
      found.erase(path);
      const bool compressed = path.ends_with(".gz");
      if (compressed) {
        // gzip -9 without a name or a time: the same bytes from every build.
        const std::string bytes = contents(installed);
        ASSERT_GE(bytes.size(), 10u);
        EXPECT_EQ(bytes.substr(3, 5), std::string(5, '\0')) << path << " keeps a name or a time";
        EXPECT_EQ(bytes[8], '\2') << path << " is not compressed at the best level";
      }
      if (file.source != nullptr && *file.source != '\0') {
        const std::string source = ZIRUDA_SOURCE_DIR "/" + std::string(file.source);
        EXPECT_EQ(
            compressed ? run("gzip -dc '" + installed.string() + "'").text : contents(installed),
            contents(source))
            << path << " is not " << file.source;
        continue;
      }
      if (file.source != nullptr) continue;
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

// Debian's own check of a package: not one error or warning (the overrides the package
// carries say why its programs are static).
TEST_F(Install, LintianFindsNoErrorNorWarning) {
  const Output o =
      run("lintian --fail-on error,warning --tag-display-limit 0 '" + trees->deb + "'");
  std::string hints;
  std::istringstream lines(o.text);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("E: ") || line.starts_with("W: ")) hints += line + "\n";
  EXPECT_EQ(hints, "");
  EXPECT_EQ(o.status, 0) << o.text;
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

// `line` as a shell runs it, with `bin` first on PATH, in `directory`.
PtyOptions typed(const std::string& line, const std::string& bin, const std::string& directory) {
  PtyOptions o;
  o.program = "/bin/sh";
  o.arguments = {"-c", "exec " + line};  // the program itself, not the shell, in the terminal
  o.directory = directory;
  const char* path = std::getenv("PATH");
  o.environment["PATH"] = bin + (path != nullptr ? ":" + std::string(path) : "");
  return o;
}

// The lines of `text` that are a command to type: indented by two blanks, starting with
// "ziruda"; and the commands in single quotes ('ziruda --help').
std::vector<std::string> commands_in(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  ziruda")) found.push_back(line.substr(2));
    for (std::size_t at = line.find("'ziruda"); at != std::string::npos;
         at = line.find("'ziruda", at + 1))
      found.push_back(line.substr(at + 1, line.find('\'', at + 1) - at - 1));
  }
  return found;
}

// Every command line that --help, or a usage error, gives works as it is written: from an
// installed tree, in a directory of no document; from the build tree, none is given for a
// manual it does not have.
TEST_F(Install, EveryCommandTheHelpGivesWorks) {
  const Outcome manual = first_screen("", ZIRUDA_SOURCE_DIR "/doc");
  std::map<std::string, std::string> bins;
  for (const auto& [how, prefix] : prefixes()) bins[how] = prefix + "/bin";
  bins["build tree"] = fs::path(ZIRUDA_BINARY).parent_path().string();
  for (const auto& [how, bin] : bins) {
    SCOPED_TRACE(how);
    const Output help = run("'" + bin + "/ziruda' --help");
    ASSERT_EQ(help.status, 0) << help.text;
    EXPECT_EQ(help.text.find("/../"), std::string::npos) << help.text;
    const bool installed = how != "build tree";
    if (installed) {
      const std::string path = fs::canonical(bin + "/../share/ziruda/ZIRUDA.TXT").string();
      EXPECT_NE(help.text.find("\n  " + path + "\n"), std::string::npos) << help.text;
    }
    std::vector<std::string> commands = commands_in(help.text);
    EXPECT_EQ(commands.empty(), !installed) << help.text;
    for (const std::string& c : commands_in(run("'" + bin + "/ziruda' --bogus").text))
      commands.push_back(c);
    for (const std::string& command : commands) {
      SCOPED_TRACE(command);
      TempDir empty;
      if (command == "ziruda") {
        PtyProgram p(typed(command, bin, empty.path()));
        p.wait_for_raw_mode();
        p.settle();
        EXPECT_EQ(snapshot(p), manual.screen) << p.dump();
        p.send("\x1b");
        EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
        continue;
      }
      const Output o = run("cd '" + empty.path() + "' && PATH='" + bin + "':\"$PATH\" " + command);
      EXPECT_EQ(o.status, 0) << o.text;
      EXPECT_TRUE(o.text.starts_with("Usage: ziruda")) << o.text;
    }
  }
}

// The README's round of an author, as it is written there, with the installed commands: the
// tool writes the document from its source, the viewer shows it, changed, whatever its size.
TEST_F(Install, TheReadmesAuthorLoopWorksAsWritten) {
  // The code block that runs ziruda-docgen, its comments left out.
  std::vector<std::string> loop, block;
  std::istringstream readme(contents(ZIRUDA_SOURCE_DIR "/README.md"));
  bool code = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("```")) {
      if (code && !block.empty() && block.front().starts_with("ziruda-docgen ")) loop = block;
      code = !code;
      block.clear();
    } else if (code) {
      block.push_back(line.substr(0, line.find("  #")));
    }
  }
  ASSERT_EQ(loop.size(), 2u) << "the README's author loop: ziruda-docgen, then ziruda --preview";
  ASSERT_TRUE(loop[1].starts_with("ziruda --preview ")) << loop[1];
  const std::string bin = trees->install.path() + "/bin";
  TempDir tree;
  fs::create_directory(tree.path() + "/doc");
  std::string source = contents(ZIRUDA_SOURCE_DIR "/doc/ziruda.src.txt");
  const std::string before = "This manual is itself a ziruda document.";
  const std::string after = "This draft, edited, is a ziruda document.";
  ASSERT_NE(source.find(before), std::string::npos);
  source.replace(source.find(before), before.size(), after);
  std::ofstream(tree.path() + "/doc/ziruda.src.txt", std::ios::binary) << source;

  const Output written = run("cd '" + tree.path() + "' && PATH='" + bin + "':\"$PATH\" " + loop[0]);
  ASSERT_EQ(written.status, 0) << loop[0] << ": " << written.text;
  PtyProgram p(typed(loop[1], bin, tree.path()));
  p.wait_for_raw_mode();
  const auto shows_edit = [&] {
    for (int row = 2; row <= 24; ++row)
      if (p.row_text(row).find(after) != std::string::npos) return true;
    return false;
  };
  p.wait_until(shows_edit, PtyProgram::default_deadline, "the edited line");
  p.settle();
  EXPECT_EQ(p.row_text(1).substr(1, 11), " ZIRUDA.TXT") << p.dump();
  p.send("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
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
