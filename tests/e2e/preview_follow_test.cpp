// --preview follows its file: written again in place, replaced by a file renamed over it, written
// by ziruda-docgen, removed and brought back, caught while written. The page keeps its line and
// its sideways scroll, the status line says what happened, and no key is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/process_stat.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

// "<tag> line N of the draft", lines 1 to `lines`, each padded so that the sideways scroll
// has room.
std::string draft(const std::string& tag, int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += tag + " line " + std::to_string(n) + " of the draft\r\n";
  return text;
}

std::string notice(const PtyProgram& p) {
  return p.row_text(1, 51, 60);
}
std::string line_field(const PtyProgram& p) {
  return p.row_text(1, 67, 78);
}
std::string line_of(int n) {
  std::string digits = std::to_string(n);
  return "Line: " + std::string(6 - digits.size(), ' ') + digits;
}

void write_whole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The ways an author's tools write a file again.
enum class Way { in_place, rename_over, by_the_tool };

struct Writer {
  TempDir& dir;
  std::string path;  // the followed file

  void write(Way way, const std::string& bytes) const {
    switch (way) {
      case Way::in_place:
        write_whole(path, bytes);
        break;
      case Way::rename_over: {
        const std::string fresh = dir.write("fresh.tmp", bytes);
        ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
        break;
      }
      case Way::by_the_tool: {
        // The tool's source notation is the text itself here: no braces, no markup.
        std::string source;
        for (std::size_t at = 0; at < bytes.size();) {
          const std::size_t end = bytes.find("\r\n", at);
          source += bytes.substr(at, end - at) + "\n";
          at = end + 2;
        }
        const std::string source_path = dir.write("draft.src.txt", source);
        const std::string command =
            shell_command_of(ZIRUDA_DOCGEN_BINARY) + " " + source_path + " " + path;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        break;
      }
    }
  }
};

struct Started {
  TempDir dir;
  std::string path;
  std::unique_ptr<PtyProgram> p;

  explicit Started(const std::string& bytes) {
    path = dir.write("draft.txt", bytes);
    PtyOptions o;
    o.directory = dir.path();
    o.arguments = {"--preview", "draft.txt"};
    p = std::make_unique<PtyProgram>(o);
    p->wait_for_raw_mode();
    p->wait_until([&] { return line_field(*p) == line_of(1); }, PtyProgram::default_deadline,
                  "the first page");
    p->settle();
  }
  Writer writer() { return {dir, path}; }
};

// A generous deadline for a reading again: "within half a second", on a loaded machine.
constexpr PtyProgram::Duration reload_deadline{10000};

struct WayCase {
  const char* name;
  Way way;
};

void PrintTo(const WayCase& c, std::ostream* os) {
  *os << c.name;
}

class FollowedFile : public ::testing::TestWithParam<WayCase> {};

TEST_P(FollowedFile, IsReadAgainWithItsLineAndScrollKept) {
  Started s(draft("first", 200));
  PtyProgram& p = *s.p;
  p.press("\x1b[6~");  // PgDn: line 24
  p.press("\x1b[C");   // Right: one column
  p.wait_until([&] { return line_field(p) == line_of(24) && p.row_text(2, 1, 4) == "irst"; });
  EXPECT_EQ(notice(p), std::string(10, ' '));

  s.writer().write(GetParam().way, draft("second", 300));
  p.wait_until([&] { return p.row_text(2, 1, 25) == "econd line 24 of the draf"; }, reload_deadline,
               "the page read again");
  p.settle();
  EXPECT_EQ(notice(p), "Read again") << p.dump();
  EXPECT_EQ(line_field(p), line_of(24));
  EXPECT_EQ(p.row_text(24, 1, 14), "econd line 46 ") << p.dump();
  EXPECT_EQ(p.row_text(1, 1, 1), "←") << "the sideways scroll stays";

  // The next command takes the word away; the new document is the one paged through.
  p.press("\x1b[B");
  p.wait_until([&] { return line_field(p) == line_of(25); });
  p.settle();
  EXPECT_EQ(notice(p), std::string(10, ' '));
  p.press("\x1b[F");  // End: the new document's last page
  p.wait_until([&] { return line_field(p) == line_of(278); });
  EXPECT_EQ(p.row_text(24, 1, 16), "second line 300 ") << "End takes the scroll back to 0";

  p.send("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_EQ(p.piped_errors(), "");
}

// 100 times in a row, with a key between each two: no error, no key lost, no busy wait.
TEST_P(FollowedFile, FollowsAHundredWritingsWithoutALostKeyOrABusyWait) {
  Started s(draft("r0", 100));
  PtyProgram& p = *s.p;
  const Writer writer = s.writer();
  int line = 1;
  for (int round = 1; round <= 100; ++round) {
    const std::string tag = "r" + std::to_string(round);
    writer.write(GetParam().way, draft(tag, 100));
    const std::string top = tag + " line " + std::to_string(line) + " ";
    ASSERT_TRUE(p.wait_until([&] { return p.row_text(2, 1, int(top.size())) == top; },
                             reload_deadline, "round " + std::to_string(round)));
    p.settle();
    // Down on odd rounds, Up on even ones: each key counts once.
    p.press(round % 2 ? "\x1b[B" : "\x1b[A");
    line += round % 2 ? 1 : -1;
    ASSERT_TRUE(p.wait_until([&] { return line_field(p) == line_of(line); },
                             PtyProgram::default_deadline, "the key of round " + tag));
  }
  p.settle();
  ASSERT_TRUE(p.running());

  // Waiting with nothing to do takes no processor time worth the name: a second of it costs
  // well under a tenth of a second.
  const long long before = cpu_ticks(p.pid());
  ::usleep(1000 * 1000);
  EXPECT_LT(cpu_ticks(p.pid()) - before, ::sysconf(_SC_CLK_TCK) / 10);

  p.send("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_EQ(p.piped_errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, FollowedFile,
                         ::testing::Values(WayCase{"in_place", Way::in_place},
                                           WayCase{"rename_over", Way::rename_over},
                                           WayCase{"by_the_tool", Way::by_the_tool}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FollowedFile, NowShorterShowsItsLastFullPage) {
  Started s(draft("long", 200));
  PtyProgram& p = *s.p;
  p.press("\x1b[6~");
  p.press("\x1b[6~");
  p.wait_until([&] { return line_field(p) == line_of(47); });
  s.writer().write(Way::rename_over, draft("short", 40));
  p.wait_until([&] { return line_field(p) == line_of(18); }, reload_deadline, "the last page");
  p.settle();
  EXPECT_EQ(p.row_text(2, 1, 14), "short line 18 ") << p.dump();
  EXPECT_EQ(p.row_text(24, 1, 14), "short line 40 ") << p.dump();
  EXPECT_EQ(notice(p), "Read again");
}

// Below the last full page (Down goes on to the last line), the same draft written again keeps
// the page where it was.
TEST(FollowedFile, APageBelowTheLastFullPageStaysThere) {
  Started s(draft("same", 30));
  PtyProgram& p = *s.p;
  for (int line = 2; line <= 12; ++line) {
    p.press("\x1b[B");
    p.wait_until([&] { return line_field(p) == line_of(line); });
  }
  s.writer().write(Way::rename_over, draft("same", 30));
  p.wait_until([&] { return notice(p) == "Read again"; }, reload_deadline, "the word");
  p.settle();
  EXPECT_EQ(line_field(p), line_of(12));
  EXPECT_EQ(p.row_text(2, 1, 13), "same line 12 ") << p.dump();
}

// Removed: the page stays with the word; back: read again.
TEST(FollowedFile, GoneKeepsThePageUntilTheFileIsBack) {
  Started s(draft("here", 100));
  PtyProgram& p = *s.p;
  p.press("\x1b[B");
  p.wait_until([&] { return line_field(p) == line_of(2); });
  ASSERT_EQ(::unlink(s.path.c_str()), 0);
  p.wait_until([&] { return notice(p) == " File gone"; }, reload_deadline, "the word");
  EXPECT_EQ(p.row_text(2, 1, 12), "here line 2 ");
  p.press("\x1b[B");  // the page that stays is still paged through
  p.wait_until([&] { return line_field(p) == line_of(3); });
  EXPECT_EQ(notice(p), " File gone") << "the word stays while the file is gone";

  s.writer().write(Way::in_place, draft("back", 100));
  p.wait_until([&] { return p.row_text(2, 1, 12) == "back line 3 "; }, reload_deadline,
               "the file back");
  p.settle();
  EXPECT_EQ(notice(p), "Read again");
}

// Caught half written: what shows in the end is the whole file, once its writer is done.
TEST(FollowedFile, CaughtWhileWrittenIsReadAgainWhenDone) {
  Started s(draft("old", 100));
  PtyProgram& p = *s.p;
  const std::string whole = draft("new", 100);
  const int fd = ::open(s.path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, whole.data(), 100), 100);
  p.settle();  // the viewer has heard of the writing and waits again
  ASSERT_EQ(::write(fd, whole.data() + 100, whole.size() - 100), ssize_t(whole.size() - 100));
  ::close(fd);
  p.wait_until([&] { return p.row_text(24, 1, 12) == "new line 23 "; }, reload_deadline,
               "the whole file");
  p.settle();
  EXPECT_EQ(p.row_text(2, 1, 11), "new line 1 ");
  EXPECT_EQ(notice(p), "Read again");
  EXPECT_TRUE(p.running());
}

}  // namespace
}  // namespace ziruda::test
