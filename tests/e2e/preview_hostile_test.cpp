// --preview FILE against files that are no document, or stop being one while shown: each either
// shows as a document or ends with its line on standard error and its status, and none hangs,
// spins, crashes or leaves the terminal changed. A program that spins never tells that it awaits
// a key, so every wait for one below proves it does not; one that hangs runs into the deadline.
// doc/reliability.md lists the rows with their outcome.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/platform.h"
#include "support/pseudo_file.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

// How a refusal is shown: before the terminal is taken, the terminal left untouched, with one
// line on standard error. (Were it shown on the framed message, which waits for a key, the
// message's own line would come first on standard error: flip this one value.)
constexpr bool refusal_on_the_framed_message = false;

enum class Outcome {
  shown,    // a page of the document, a key awaited; Esc ends with 0
  refused,  // the framed message of 97 or 99, or nothing on the terminal (see above)
};

struct Expected {
  Outcome outcome;
  int status = 0;
  std::string err = {};  // standard error exactly
};

// A process of the test's own beside the viewer (a writer, a lock holder), ended with the row.
class Companion {
 public:
  explicit Companion(const std::function<void()>& body) {
    pid_ = fork();
    if (pid_ == 0) {
      body();
      _exit(0);
    }
  }
  ~Companion() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Companion(const Companion&) = delete;
  Companion& operator=(const Companion&) = delete;

 private:
  pid_t pid_ = -1;
};

struct Scene {
  explicit Scene(TempDir& d) : dir(d) {}
  TempDir& dir;
  std::vector<std::unique_ptr<Companion>> companions;
  std::vector<int> descriptors;  // closed with the row
  std::string path(const std::string& name) const { return dir.path() + "/" + name; }
  // Waits until the companion has done its part (it writes a byte to `ready` then).
  void start(const std::function<void(int ready)>& body) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    companions.push_back(std::make_unique<Companion>([&] {
      close(ends[0]);
      body(ends[1]);
    }));
    close(ends[1]);
    char byte;
    EXPECT_EQ(read(ends[0], &byte, 1), 1) << "the companion did its part";
    close(ends[0]);
  }
  ~Scene() {
    for (const int fd : descriptors) close(fd);
  }
};

[[noreturn]] void wait_forever() {
  for (;;) pause();
}

void signal_ready(int ready) {
  const char byte = 1;
  (void)!write(ready, &byte, 1);
}

std::string text_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

struct HostileFile {
  const char* what;
  // Makes the file in the scene; returns FILE as given to --preview.
  std::function<std::string(Scene&)> make;
  Expected today;
  // Done once the first page is shown, before End (the file changed while shown).
  std::function<void(Scene&, const std::string& file)> while_shown = {};
  bool unprivileged = false;  // run as nobody: a file's permissions mean nothing to root
  // The name the status line shows (row 1 from column 3), when it is to be checked.
  std::optional<std::string> status_name = {};
  // Done while End counts the lines (the file changed in the middle of the count).
  std::function<void(Scene&, const std::string& file)> while_counted = {};
};

const std::string tampered = "ziruda: The file ZIRUDA.TXT has been tampered with!\n";
const std::string missing = "ziruda: The file ZIRUDA.TXT is not in the current DOS Directory.\n";

// Rows whose outcome is this viewer's own. A refusal's `err` is its line naming FILE.
std::vector<HostileFile> own_rows() {
  return {
      {"a file without read permission",
       [](Scene& s) {
         const std::string file = s.dir.write("secret.txt", text_lines(50));
         ::chmod(file.c_str(), 0);
         return std::string("secret.txt");
       },
       {Outcome::refused, 97, "ziruda: cannot open secret.txt: Permission denied\n"},
       {},
       true},
      {"a symbolic link loop",
       [](Scene& s) {
         (void)::symlink("loop-b", s.path("loop-a").c_str());
         (void)::symlink("loop-a", s.path("loop-b").c_str());
         return std::string("loop-a");
       },
       {Outcome::refused, 97, "ziruda: cannot open loop-a: Too many levels of symbolic links\n"}},
      {"a sparse file of 2 GiB - 1",
       [](Scene& s) {
         EXPECT_EQ(::truncate(s.dir.write("sparse.bin", "").c_str(), (int64_t{1} << 31) - 1), 0);
         return std::string("sparse.bin");
       },
       {Outcome::shown}},
      {"a sparse file of exactly 2 GiB",
       [](Scene& s) {
         EXPECT_EQ(::truncate(s.dir.write("two.bin", "").c_str(), int64_t{1} << 31), 0);
         return std::string("two.bin");
       },
       {Outcome::refused, 97,
        "ziruda: two.bin has 2147483648 bytes, more than the 2147483647 the viewer can "
        "show\n"}},
      {"a sparse file of 4 GiB",
       [](Scene& s) {
         EXPECT_EQ(::truncate(s.dir.write("four.bin", "").c_str(), int64_t{1} << 32), 0);
         return std::string("four.bin");
       },
       {Outcome::refused, 97,
        "ziruda: four.bin has 4294967296 bytes, more than the 2147483647 the viewer can "
        "show\n"}},
      {"a file held open for writing and locked by another process",
       [](Scene& s) {
         const std::string file = s.dir.write("busy.txt", text_lines(50));
         s.start([file](int ready) {
           const int fd = ::open(file.c_str(), O_WRONLY);
           struct flock lock {};
           lock.l_type = F_WRLCK;
           lock.l_whence = SEEK_SET;
           if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
           signal_ready(ready);
           wait_forever();
         });
         return std::string("busy.txt");
       },
       {Outcome::refused, 97,
        "ziruda: busy.txt is held open for writing (or locked) by another program; start "
        "again when it is done\n"}},
      {"a file locked (flock, exclusive) by another process that only reads it",
       [](Scene& s) {
         const std::string file = s.dir.write("locked.txt", text_lines(50));
         s.start([file](int ready) {
           const int fd = ::open(file.c_str(), O_RDONLY);
           if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
           signal_ready(ready);
           wait_forever();
         });
         return std::string("locked.txt");
       },
       // A build without flock (the POSIX-only one) cannot see this lock.
       ZIRUDA_HAVE_FLOCK
           ? Expected{Outcome::refused, 97,

                      "ziruda: locked.txt is held open for writing (or locked) by another "
                      "program; start again when it is done\n"}
           : Expected{Outcome::shown}},
      {"a name of 255 bytes",
       [](Scene& s) {
         const std::string name = std::string(251, 'n') + ".txt";
         s.dir.write(name, text_lines(50));
         return name;
       },
       {Outcome::shown},
       {},
       false,
       std::string(63, 'n')},
      {"a name of invalid UTF-8",
       [](Scene& s) {
         s.dir.write("bad\xff\xfe.txt", text_lines(50));
         return std::string("bad\xff\xfe.txt");
       },
       {Outcome::shown},
       {},
       false,
       std::string("bad??.txt")},
      {"a name that starts with -",
       [](Scene& s) {
         s.dir.write("-rf", text_lines(50));
         return std::string("-rf");
       },
       {Outcome::shown},
       {},
       false,
       std::string("-rf")},
      {"a name with ESC and BEL",
       [](Scene& s) {
         s.dir.write("a\x1b[2Jb\x07.txt", text_lines(50));
         return std::string("a\x1b[2Jb\x07.txt");
       },
       {Outcome::shown},
       {},
       false,
       std::string("a?[2Jb?.txt")},
      {"a regular file taken for a folder (a slash after its name)",
       [](Scene& s) {
         s.dir.write("notes.txt", text_lines(5));
         return std::string("notes.txt/");
       },
       {Outcome::refused, 97, "ziruda: cannot open notes.txt/: Not a directory\n"}},
      {"a name longer than the system takes",
       [](Scene&) { return std::string(5000, 'x'); },
       {Outcome::refused, 97,
        "ziruda: cannot open " + std::string(5000, 'x') + ": File name too long\n"}},
      {"a missing name with ESC and BEL",
       [](Scene&) { return std::string("gone\x1b]0;x\x07"); },
       {Outcome::refused, 99, "ziruda: there is no file 'gone'$'\\033'']0;x'$'\\007'\n"}},
  };
}

// Rows whose outcome other work changes: files that are no regular file (refused before the
// terminal is taken, named by kind), pseudo-files (refused), and a file that changes while shown
// (the preview follows it). Each row's `today` is the one to update.
std::vector<HostileFile> changed_elsewhere_rows() {
  const auto kind = [](const std::string& file, const std::string& what) {
    return "ziruda: " + file + " is " + what + ", not a regular file\n";
  };
  std::vector<HostileFile> rows = {
      {"a FIFO with no writer",
       [](Scene& s) {
         EXPECT_EQ(::mkfifo(s.path("fifo").c_str(), 0644), 0);
         return std::string("fifo");
       },
       {Outcome::refused, 97, kind("fifo", "a FIFO")}},
      {"a FIFO with a slow writer",
       [](Scene& s) {
         const std::string fifo = s.path("slow");
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
         s.start([fifo](int ready) {
           signal(SIGPIPE, SIG_DFL);
           signal_ready(ready);
           const int fd = ::open(fifo.c_str(), O_WRONLY);  // until the viewer opens it
           for (int i = 0; fd >= 0 && i < 600; ++i) {
             if (write(fd, "slow\r\n", 6) < 0) break;
             usleep(100000);
           }
           wait_forever();
         });
         return std::string("slow");
       },
       {Outcome::refused, 97, kind("slow", "a FIFO")}},
      {"/dev/zero",
       [](Scene&) { return std::string("/dev/zero"); },
       {Outcome::refused, 97, kind("/dev/zero", "a device")}},
      {"/dev/urandom",
       [](Scene&) { return std::string("/dev/urandom"); },
       {Outcome::refused, 97, kind("/dev/urandom", "a device")}},
      {"/dev/null",
       [](Scene&) { return std::string("/dev/null"); },
       {Outcome::refused, 97, kind("/dev/null", "a device")}},
      {"the terminal itself (/dev/tty)",
       [](Scene&) { return std::string("/dev/tty"); },
       {Outcome::refused, 97, kind("/dev/tty", "a device")}},
      {"a symbolic link to /dev/zero",
       [](Scene& s) {
         (void)::symlink("/dev/zero", s.path("zeros").c_str());
         return std::string("zeros");
       },
       {Outcome::refused, 97, kind("zeros", "a device")}},
      {"a socket",
       [](Scene& s) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = s.path("sock");
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         EXPECT_EQ(listen(fd, 1), 0);
         s.descriptors.push_back(fd);
         return std::string("sock");
       },
       {Outcome::refused, 97, kind("sock", "a socket")}},
      {"a /proc file (its size 0, its content readable)",
       [](Scene&) { return std::string("/proc/version"); },
       {Outcome::refused, 97, "ziruda: cannot read /proc/version: Invalid argument\n"}},
      {"a file that grows while shown",
       [](Scene& s) {
         s.dir.write("growing.txt", text_lines(50));
         return std::string("growing.txt");
       },
       {Outcome::shown},
       [](Scene& s, const std::string& file) {
         const int fd = ::open(s.path(file).c_str(), O_WRONLY | O_APPEND);
         const std::string more = text_lines(5000);
         EXPECT_EQ(write(fd, more.data(), more.size()), ssize_t(more.size()));
         close(fd);
       }},
      {"a file that shrinks to 0 while shown",
       [](Scene& s) {
         s.dir.write("shrinking.txt", text_lines(5000));
         return std::string("shrinking.txt");
       },
       {Outcome::shown},
       [](Scene& s, const std::string& file) {
         EXPECT_EQ(::truncate(s.path(file).c_str(), 0), 0);
       }},
      {"a file replaced while shown",
       [](Scene& s) {
         s.dir.write("replaced.txt", text_lines(5000));
         return std::string("replaced.txt");
       },
       {Outcome::shown},
       [](Scene& s, const std::string& file) {
         const std::string other = s.dir.write("other.txt", "another file\r\n");
         EXPECT_EQ(::rename(other.c_str(), s.path(file).c_str()), 0);
       }},
      {"a sparse file of 2 GiB - 1 cut to 0 while End counts its lines",
       [](Scene& s) {
         EXPECT_EQ(::truncate(s.dir.write("cut.bin", "").c_str(), (int64_t{1} << 31) - 1), 0);
         return std::string("cut.bin");
       },
       {Outcome::shown},
       {},
       false,
       {},
       [](Scene& s, const std::string& file) {
         EXPECT_EQ(::truncate(s.path(file).c_str(), 0), 0);
       }},
  };
  // A /sys file, where this machine has one that claims more bytes than it gives.
  if (const std::string file = pseudo_file(); !file.empty()) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    rows.push_back(
        {"a /sys file (its size 4096, its content shorter)",
         [file](Scene&) { return file; },
         {Outcome::refused, 97,
          "ziruda: " + file + " gives fewer bytes than the " + std::to_string(info.st_size) +
              " its size says: a pseudo-file (as under /proc and /sys) cannot be shown\n"}});
  }
  return rows;
}

bool shows(const PtyProgram& p, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (p.row_text(r).find(text) != std::string::npos) return true;
  return false;
}

// The longest a key's work may take here: a read through 2 GiB, on a loaded machine or under
// the sanitizers.
constexpr auto long_work = std::chrono::seconds(120);

void run(const HostileFile& row) {
  SCOPED_TRACE(row.what);
  TempDir dir;
  Scene scene(dir);
  const std::string file = row.make(scene);
  if (row.unprivileged) {
    // The folder open to the user the viewer runs as; the file itself stays closed to it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    if (unprivileged_user() == 0) GTEST_SKIP() << "no user without privileges to run as";
  }
  PtyOptions o;
  o.directory = dir.path();
  o.arguments = {"--preview", file};
  o.unprivileged = row.unprivileged;
  PtyProgram p(o);
  const Expected& e = row.today;
  switch (e.outcome) {
    case Outcome::shown:
      ASSERT_TRUE(p.settle(long_work)) << p.dump();
      ASSERT_TRUE(p.running()) << p.dump();
      EXPECT_NE(p.row_text(1).find("Line:"), std::string::npos) << p.dump();
      if (row.status_name) {
        EXPECT_EQ(p.row_text(1).substr(2, row.status_name->size()), *row.status_name) << p.dump();
      }
      if (row.while_shown) row.while_shown(scene, file);
      p.press("\x1b[6~", long_work);  // PgDn: on one line of 2 GiB, a search for its end
      // End: reads to the file's end.
      if (row.while_counted) {
        // A quarter of the file read: the count is under way (a count that ends first only
        // leaves this row nothing to show).
        const long long before = proc_io_field(p.pid(), "rchar:");
        p.send("\x1b[F");
        p.wait_until(
            [&] { return proc_io_field(p.pid(), "rchar:") - before >= (1 << 29) || !p.running(); },
            long_work, "a quarter counted");
        row.while_counted(scene, file);
        // The preview reads its changed file again when the watch tells it, which the stat
        // poll of a POSIX-only build does up to a quarter second later: a key sent before that
        // redraw would be dropped with the keys typed while it draws.
        p.wait_until([&] { return shows(p, "Read again") || !p.running(); }, long_work,
                     "the changed file read again");
        p.settle(long_work);
      } else {
        p.press("\x1b[F", long_work);
      }
      EXPECT_NE(p.row_text(1).find("Line:"), std::string::npos) << p.dump();
      p.press("\x1b");
      break;
    case Outcome::refused:
      if (refusal_on_the_framed_message) {
        ASSERT_TRUE(p.settle()) << p.dump();
        EXPECT_TRUE(shows(p, "To exit this program, press any key.")) << p.dump();
        p.press("q");
      }
      break;
  }
  const ExitStatus status = p.wait_exit();
  EXPECT_EQ(describe(status), "exit status " + std::to_string(e.status)) << p.dump();
  const std::string message_line = !refusal_on_the_framed_message || e.outcome != Outcome::refused
                                       ? ""
                                   : e.status == 99 ? missing
                                                    : tampered;
  EXPECT_EQ(p.piped_errors(), message_line + e.err);
  if (e.outcome == Outcome::refused && !refusal_on_the_framed_message) {
    EXPECT_EQ(p.output(), "") << "the terminal untouched";
  }
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  std::string output = p.output();
  if (e.outcome != Outcome::shown) std::erase(output, '\a');  // the framed message's tone
  EXPECT_EQ(first_foreign_control(output), "");
  EXPECT_FALSE(p.alternate_screen());
  EXPECT_TRUE(p.cursor_visible());
}

TEST(PreviewOfHostileFiles, OwnOutcomes) {
  for (const HostileFile& row : own_rows()) run(row);
}

TEST(PreviewOfHostileFiles, OutcomesOtherWorkChanges) {
  for (const HostileFile& row : changed_elsewhere_rows()) run(row);
}

}  // namespace
}  // namespace ziruda::test
