// The watch of a previewed file tells of every way an author's tools change it, through a link
// too, and of nothing else; with nothing going on it asks for no wake-up of its own beyond the
// stat poll where there are no notifications.
#include "document/file_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "base/platform.h"
#include "support/temp_dir.h"

namespace ziruda {
namespace {

// changed() turns true within a generous deadline.
bool hears_of_it(FileWatch& watch) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (watch.changed()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(FileWatch, TellsOfEachWayTheFileChanges) {
  struct Case {
    const char* what;
    std::function<void(test::TempDir&, const std::string&)> change;
  } cases[] = {
      {"written again in place",
       [](test::TempDir& d, const std::string&) { d.write("draft.txt", "two, longer"); }},
      {"a file renamed over it",
       [](test::TempDir& d, const std::string& path) {
         ASSERT_EQ(std::rename(d.write("new.tmp", "three").c_str(), path.c_str()), 0);
       }},
      {"removed", [](test::TempDir&, const std::string& path) { ::unlink(path.c_str()); }},
      {"made unreadable",
       [](test::TempDir&, const std::string& path) { ::chmod(path.c_str(), 0); }},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.write("draft.txt", "one");
    FileWatch watch(path);
    EXPECT_FALSE(watch.changed()) << c.what;
    dir.write("other.txt", "a file beside it");  // not the file
    c.change(dir, path);
    EXPECT_TRUE(hears_of_it(watch)) << c.what;
    EXPECT_FALSE(watch.changed()) << c.what << ": told once";
  }
}

TEST(FileWatch, TellsOfAFileCreatedWhereThereWasNone) {
  test::TempDir dir;
  FileWatch watch(dir.path() + "/draft.txt");
  dir.write("draft.txt", "here now");
  EXPECT_TRUE(hears_of_it(watch));
}

// Through a link the watch hears of the file the link points to, in another folder.
TEST(FileWatch, FollowsTheFileBehindALink) {
  test::TempDir dir, elsewhere;
  const std::string target = elsewhere.write("real.txt", "one");
  const std::string link = dir.path() + "/draft.txt";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  FileWatch watch(link);
  elsewhere.write("real.txt", "two, longer");
  EXPECT_TRUE(hears_of_it(watch));
}

TEST(FileWatch, AsksForALookAgainWhenTold) {
  test::TempDir dir;
  FileWatch watch(dir.write("draft.txt", "one"));
  watch.look_again_after(20);
  EXPECT_GE(watch.wait_ms(), 0);
  EXPECT_TRUE(hears_of_it(watch));
}

// Idle, the wait for a key has no time limit of the watch's where notifications come, and at
// most the poll interval where the status is polled.
TEST(FileWatch, AnIdleWatchSleeps) {
  test::TempDir dir;
  FileWatch watch(dir.write("draft.txt", "one"));
  EXPECT_FALSE(watch.changed());
  if (ZIRUDA_LINUX) {
    EXPECT_GE(watch.descriptor(), 0);
    EXPECT_EQ(watch.wait_ms(), -1);
  } else {
    EXPECT_EQ(watch.descriptor(), -1);
    EXPECT_LE(watch.wait_ms(), FileWatch::poll_interval_ms);
    EXPECT_GT(watch.wait_ms(), 0);
  }
}

}  // namespace
}  // namespace ziruda
