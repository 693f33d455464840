// Where the installed viewer looks for its manual: the program's file from argv[0] and PATH,
// and the manual's path beside it.
#include "program/manual_location.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ziruda {
namespace {

TEST(ManualLocation, ProgramCandidatesFollowTheShellsSearch) {
  struct Case {
    const char* argv0;
    const char* path;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      // A slash: the name itself, relative to the starting directory or absolute; no search.
      {"/opt/z/bin/ziruda", "/usr/bin", {"/opt/z/bin/ziruda"}},
      {"./ziruda", "/usr/bin", {"./ziruda"}},
      {"bin/ziruda", "/usr/bin:/bin", {"bin/ziruda"}},
      // A bare name: each PATH folder in order; an empty entry (leading, inner, trailing) is
      // the current directory.
      {"ziruda", "/usr/local/bin:/usr/bin", {"/usr/local/bin/ziruda", "/usr/bin/ziruda"}},
      {"ziruda", ":/usr/bin", {"./ziruda", "/usr/bin/ziruda"}},
      {"ziruda", "/a::/b", {"/a/ziruda", "./ziruda", "/b/ziruda"}},
      {"ziruda", "/a:", {"/a/ziruda", "./ziruda"}},
      {"ziruda", "", {"./ziruda"}},
      // No name at all (argc of 0): nothing to search for.
      {"", "/usr/bin", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(program_candidates(c.argv0, c.path), c.candidates)
        << "argv0 \"" << c.argv0 << "\", PATH \"" << c.path << "\"";
}

TEST(ManualLocation, ManualLiesBesideTheProgramsFolder) {
  struct Case {
    const char* program;
    const char* from_bin;
    const char* manual;
  };
  const Case cases[] = {
      {"/usr/bin/ziruda", "../share/ziruda", "/usr/bin/../share/ziruda/ZIRUDA.TXT"},
      {"/home/u/ziruda/bin/ziruda", "../share/ziruda",
       "/home/u/ziruda/bin/../share/ziruda/ZIRUDA.TXT"},
      {"/ziruda", "../share/ziruda", "/../share/ziruda/ZIRUDA.TXT"},
      // An install whose data folder is the program's own, or deeper.
      {"/opt/z/ziruda", "", "/opt/z/ZIRUDA.TXT"},
      {"/opt/z/ziruda", "data", "/opt/z/data/ZIRUDA.TXT"},
      // No program file known, or no folder in its name: no manual.
      {"", "../share/ziruda", ""},
      {"ziruda", "../share/ziruda", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(manual_beside(c.program, c.from_bin), c.manual) << c.program << " + " << c.from_bin;
}

}  // namespace
}  // namespace ziruda
