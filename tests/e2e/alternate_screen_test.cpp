// The real program in a pseudo-terminal: the alternate screen, entered before the first frame
// and left on every way out, so that the shell's screen comes back as it was; the Linux console
// and the user who asks for it stay on the main screen; the cursor keys set to their normal mode
// at the start and after a resume. Then a real tmux: paging adds nothing to the pane's history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "support/key_wait_notices.h"
#include "support/manual_folder.h"
#include "support/process_stat.h"
#include "support/pty_harness.h"
#include "support/shell_screen.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

constexpr const char* enter_screen = "\x1b[?1049h";
constexpr const char* normal_cursor_keys = "\x1b[?1l";

struct AlternateScreen : ManualFolder {
  // The first frame came on the alternate screen, after the cursor keys were set to normal.
  static void expect_entered_first(const PtyProgram& p) {
    const std::string& out = p.output();
    EXPECT_TRUE(out.starts_with(std::string(enter_screen) + "\x1b[22;0;0t" + normal_cursor_keys))
        << "into the alternate screen before anything else";
    EXPECT_LT(out.find(enter_screen), out.find("\x1b[2J")) << "before the first frame";
    EXPECT_TRUE(p.alternate_screen()) << p.dump();
  }
};

TEST_F(AlternateScreen, EveryWayOutGivesTheShellItsScreenBack) {
  struct Case {
    const char* what;
    std::function<void(PtyProgram&)> end;
    const char* status;
  } cases[] = {
      {"Esc", [](PtyProgram& p) { p.press("\x1b"); }, "exit status 0"},
      {"Ctrl+C", [](PtyProgram& p) { p.press("\x03"); }, "exit status 130"},
      {"SIGINT", [](PtyProgram& p) { p.kill(SIGINT); }, "exit status 130"},
      {"SIGTERM", [](PtyProgram& p) { p.kill(SIGTERM); }, "killed by signal 15"},
      {"SIGHUP", [](PtyProgram& p) { p.kill(SIGHUP); }, "killed by signal 1"},
      {"SIGQUIT", [](PtyProgram& p) { p.kill(SIGQUIT); }, "killed by signal 3"},
  };
  for (const Case& c : cases) {
#ifdef ZIRUDA_EMULATOR
    // qemu-user reports a core-dumping signal of its program on the terminal itself.
    if (std::string_view(c.what) == "SIGQUIT") continue;
#endif
    PtyProgram p(options());
    const ShellScreen shell = start_after_shell(p);
    wait_ready(p);
    expect_entered_first(p);
    p.press("\x1b[B");  // the page scrolls: the scrolling region is set
    c.end(p);
    EXPECT_EQ(describe(p.wait_exit()), c.status) << c.what;
    expect_shell_screen_back(p, shell, c.what);
    EXPECT_EQ(first_foreign_control(p.output()), "") << c.what;
  }
}

TEST_F(AlternateScreen, TheFatalScreenAndTheErrorReportAreLeftToo) {
  struct Case {
    const char* what;
    bool cut_short;  // else the document is missing
    const char* shown;
    const char* status;
  } cases[] = {
      {"a missing document", false, "To exit this program, press any key.", "exit status 99"},
      {"the error report", true, "(Press any key to exit.)", "exit status 70"},
  };
  for (const Case& c : cases) {
    TempDir here;
    const std::string file =
        c.cut_short ? here.write("ZIRUDA.TXT", shipped_document()) : std::string();
    PtyOptions o = options();
    o.directory = here.path();
    PtyProgram p(o);
    const ShellScreen shell = start_after_shell(p);
    p.wait_for_raw_mode();
    if (c.cut_short) {
      wait_ready(p);
      ASSERT_EQ(truncate(file.c_str(), 32767), 0);
      p.press("\x1b[F");  // End reads past the new end
    }
    p.wait_until(
        [&] {
          for (int r = 1; r <= 25; ++r)
            if (p.row_text(r).find(c.shown) != std::string::npos) return true;
          return false;
        },
        PtyProgram::default_deadline, c.what);
    p.settle();
    expect_entered_first(p);
    p.press("q");
    EXPECT_EQ(describe(p.wait_exit()), c.status) << c.what;
    expect_shell_screen_back(p, shell, c.what);
  }
}

TEST_F(AlternateScreen, CtrlZShowsTheShellsScreenAndTheResumeComesBackToThePage) {
  if (under_valgrind()) GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP";
  PtyProgram p(options());
  const ShellScreen shell = start_after_shell(p);
  wait_ready(p);
  p.press("\x1b[B");
  const Snapshot page = snapshot(p);
  const std::size_t before_stop = p.output().size();
  p.kill(SIGTSTP);
  p.wait_until([&] { return process_state(p.pid()) == 'T' && !p.alternate_screen(); },
               PtyProgram::default_deadline, "the stop");
  expect_shell_screen_back(p, shell, "stopped");
  // The shell writes its lines and puts the cursor keys in application mode.
  p.scribble("\r\n[1]+  Stopped\r\n$ fg\r\n\x1b[?1h");
  p.kill(SIGCONT);
  p.wait_for_raw_mode();
  p.wait_until([&] { return p.alternate_screen() && snapshot(p) == page; },
               PtyProgram::default_deadline, "the page again");
  const std::string resumed = p.output().substr(before_stop);
  const std::size_t entered = resumed.find(std::string(enter_screen) + "\x1b[22;0;0t");
  ASSERT_NE(entered, std::string::npos);
  EXPECT_NE(resumed.find(normal_cursor_keys, entered), std::string::npos);
  // Right moves one column again, as the normal mode's ESC [ C.
  p.press("\x1b[C");
  p.wait_until([&] { return p.cell(1, 1).character == U'\u2190'; }, PtyProgram::default_deadline,
               "one column to the right");
  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_FALSE(p.alternate_screen());
  EXPECT_NE(p.row_text(8).find("[1]+  Stopped"), std::string::npos) << p.dump();
}

// The Linux console has no alternate screen, and a user may keep the main one: the viewer then
// draws there as it always has, and a way out that cuts it short leaves the shell's prompt on a
// line of its own below the page.
TEST_F(AlternateScreen, TheMainScreenWhereThereIsNoneOrTheUserKeepsIt) {
  struct Case {
    const char* what;
    const char* term;
    bool keep_main_screen;
  } cases[] = {
      {"the Linux console", "linux", false},
      {"ZIRUDA_NO_ALTSCREEN=1", "xterm-256color", true},
  };
  for (const Case& c : cases) {
    for (const bool stop : {false, true}) {
      if (stop && under_valgrind()) continue;
      SCOPED_TRACE(std::string(c.what) + (stop ? ", Ctrl+Z" : ", Ctrl+C"));
      PtyOptions o = options();
      o.term = c.term;
      if (c.keep_main_screen) o.environment["ZIRUDA_NO_ALTSCREEN"] = "1";
      PtyProgram p(o);
      start_after_shell(p);
      wait_ready(p);
      EXPECT_FALSE(p.alternate_screen());
      EXPECT_EQ(p.output().find("1049"), std::string::npos);
      EXPECT_TRUE(p.output().starts_with(normal_cursor_keys));
      const std::string legend = p.row_text(25);
      if (stop) {
        p.kill(SIGTSTP);
        p.wait_until([&] { return process_state(p.pid()) == 'T' && p.cursor_visible(); },
                     PtyProgram::default_deadline, "the stop");
      } else {
        p.press("\x03");
        EXPECT_EQ(describe(p.wait_exit()), "exit status 130");
      }
      EXPECT_EQ(p.row_text(24), legend) << p.dump();
      EXPECT_EQ(p.row_text(25), std::string(80, ' ')) << p.dump();
      EXPECT_EQ(p.cursor_row(), 25);
      EXPECT_EQ(p.cursor_column(), 1);
      EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
    }
  }
}

// A real tmux, of its own (its own socket, no configuration), the viewer in its one pane.
class Tmux {
 public:
  explicit Tmux(const std::string& command) : socket_(dir_.path() + "/socket") {
    run("-f /dev/null new-session -d -x 80 -y 25 " + quoted(command));
  }
  ~Tmux() { run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string run(const std::string& arguments) const {
    const std::string line = "tmux -S " + quoted(socket_) + " " + arguments + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(line.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }
  std::string pane() const { return run("capture-pane -p"); }
  int history_size() const { return std::stoi("0" + run("display-message -p '#{history_size}'")); }
  bool wait_for(const std::function<bool()>& condition) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char ch : text) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
  }

 private:
  TempDir dir_;
  std::string socket_;
};

// The viewer's key-wait notices, taken on a Unix socket of the test's own through
// ziruda-key-wait-relay: a key goes to the pane only once the viewer awaits one, as the
// pseudo-terminal harness sends its keys.
class KeyWaitListener {
 public:
  KeyWaitListener() : path_(dir_.path() + "/notices") {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0)
      ADD_FAILURE() << "no socket for the notices at " << path_;
  }
  ~KeyWaitListener() {
    if (peer_ >= 0) close(peer_);
    close(listener_);
  }
  KeyWaitListener(const KeyWaitListener&) = delete;
  KeyWaitListener& operator=(const KeyWaitListener&) = delete;

  // The viewer started through the relay, under the emulator where a cross build runs.
  std::string viewer_command() const {
    const std::string relay = ZIRUDA_KEY_WAIT_RELAY_BINARY;
    return shell_command_of(relay) + " " + path_ + " " + shell_command_of(ZIRUDA_BINARY);
  }
  // A notice newer than the `seen`-th that came with no part of a key pending, within the
  // deadline; the count of notices then.
  std::optional<long long> wait_after(long long seen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      const int fd = peer_ >= 0 ? peer_ : listener_;
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 20);
      if (peer_ < 0) {
        if (p.revents & POLLIN) {
          peer_ = accept(listener_, nullptr, nullptr);
          if (peer_ >= 0) fcntl(peer_, F_SETFL, O_NONBLOCK);
        }
        continue;
      }
      notices_.read_from(peer_);
      if (notices_.count() > seen && notices_.whole_key()) return notices_.count();
    }
    return std::nullopt;
  }
  long long count() const { return notices_.count(); }

 private:
  TempDir dir_;
  std::string path_;
  int listener_ = -1;
  int peer_ = -1;
  KeyWaitNotices notices_;
};

bool tmux_installed() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

TEST_F(AlternateScreen, InTmuxPagingAddsNothingToThePanesHistory) {
  if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed (script/bootstrap installs it)";
  struct Case {
    const char* what;
    const char* environment;
    bool history_grows;
  } cases[] = {
      {"the alternate screen", "", false},
      {"the main screen kept", "ZIRUDA_NO_ALTSCREEN=1 ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The viewer in a shell, the pane kept for a while after it.
    KeyWaitListener notices;
    Tmux tmux("cd " + Tmux::quoted(dir.path()) + " && " + c.environment +
              "TERM=tmux-256color LC_ALL=C.UTF-8 " + notices.viewer_command() + "; sleep 30");
    ASSERT_TRUE(notices.wait_after(0)) << "the first page, a key awaited\n" << tmux.pane();
    ASSERT_TRUE(tmux.wait_for([&] { return tmux.pane().find("Line:") != std::string::npos; }))
        << tmux.pane();
    EXPECT_EQ(tmux.history_size(), 0);
    for (int n = 1; n <= 10; ++n) {
      const long long seen = notices.count();
      tmux.run("send-keys Down");
      ASSERT_TRUE(notices.wait_after(seen)) << n << ": the line drawn, a key awaited";
      const std::string line =
          "Line:" + std::string(n + 1 < 10 ? 6 : 5, ' ') + std::to_string(n + 1);
      ASSERT_TRUE(tmux.wait_for([&] { return tmux.pane().find(line) != std::string::npos; }))
          << n << "\n"
          << tmux.pane();
    }
    if (c.history_grows) {
      EXPECT_GE(tmux.history_size(), 10) << "the check sees the lines scrolled out";
    } else {
      EXPECT_EQ(tmux.history_size(), 0) << tmux.run("capture-pane -p -S -50");
    }
    tmux.run("send-keys Escape");
    ASSERT_TRUE(tmux.wait_for([&] { return tmux.pane().find("Line:") == std::string::npos; }))
        << tmux.pane();
    if (!c.history_grows) {
      EXPECT_EQ(tmux.history_size(), 0) << "nothing of the pages after the end either";
    }
  }
}

}  // namespace
}  // namespace ziruda::test
