// The real program in a pseudo-terminal that stops reading what the program writes (a stopped
// tmux pane, XOFF, a slow ssh link), until the viewer's writes block. Ctrl+C in either form and
// the signals that end it still end it at once, the terminal's modes given back; Ctrl+Z cuts the
// frame in progress off, so that nothing of it reaches the shell's screen, and the resume draws
// the page anew.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "base/platform.h"
#include "support/manual_folder.h"
#include "support/process_stat.h"
#include "support/pty_harness.h"
#include "support/sanitizers.h"
#include "support/shell_screen.h"

namespace ziruda::test {
namespace {

using namespace std::chrono_literals;

// A generous deadline for "at once": a terminal that takes nothing is waited for a tenth of a
// second at most after a Ctrl+C; a sanitizer's end of the program takes longer.
const PtyProgram::Duration at_once = under_valgrind() ? 10000ms : sanitized ? 3000ms : 1000ms;

const std::string page_down = "\x1b[6~", page_up = "\x1b[5~";

// The bytes the program has written so far, to files and the terminal alike.
long long bytes_written(pid_t pid) {
  return proc_io_field(pid, "wchar:");
}

// Asleep on two looks in a row: waiting for input, or for the terminal to take output.
bool asleep(const PtyProgram& p) {
  if (process_state(p.pid()) != 'S') return false;
  std::this_thread::sleep_for(10ms);
  return process_state(p.pid()) == 'S';
}

// Keys that each draw a page, typed one at a time while nothing reads the output, until the
// viewer's writes block: asleep after a key, having written nothing for it (whether it took the
// key or left it unread). A viewer not blocked draws every page key it takes while it waits.
void block_the_viewer(PtyProgram& p) {
  p.stop_reading();
  int drew_nothing = 0;
  for (int i = 0; i < 2000; ++i) {
    const long long written = bytes_written(p.pid());
    const long long read = p.bytes_read();
    p.send(i % 2 ? page_up : page_down);
    if (!p.wait_until(
            [&] {
              const bool taken = p.bytes_read() >= read + static_cast<long long>(page_up.size());
              return (taken || p.input_unread() > 0) && asleep(p);
            },
            PtyProgram::default_deadline, "the key taken or left"))
      return;
    drew_nothing = bytes_written(p.pid()) == written ? drew_nothing + 1 : 0;
    if (drew_nothing == 2) return;
  }
  ADD_FAILURE() << "the viewer's output never blocked\n" << p.dump();
}

struct BlockedTerminal : ManualFolder {};

TEST_F(BlockedTerminal, CtrlCAndTheEndingSignalsEndTheViewerAtOnce) {
  if (!ZIRUDA_LINUX || bytes_written(getpid()) < 0)
    GTEST_SKIP() << "only Linux's /proc/PID/io tells when the viewer's writes block";
  struct Case {
    const char* what;
    bool kitty;  // the terminal speaks the kitty keyboard protocol
    std::function<void(PtyProgram&)> act;
    const char* status;
  } cases[] = {
      {"Ctrl+C", false, [](PtyProgram& p) { p.send("\x03"); }, "exit status 130"},
      {"Ctrl+C in the kitty form", true, [](PtyProgram& p) { p.send("\x1b[99;5u"); },
       "exit status 130"},
      {"SIGINT", false, [](PtyProgram& p) { p.kill(SIGINT); }, "exit status 130"},
      {"SIGTERM", false, [](PtyProgram& p) { p.kill(SIGTERM); }, "killed by signal 15"},
      {"SIGHUP", false, [](PtyProgram& p) { p.kill(SIGHUP); }, "killed by signal 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyOptions o = options();
    o.kitty_keyboard = c.kitty;
    PtyProgram p(o);
    wait_ready(p);
    if (c.kitty) {
      ASSERT_NE(p.output().find("\x1b[>1u"), std::string::npos) << "the protocol taken";
    }
    block_the_viewer(p);
    c.act(p);
    // Nothing reads the terminal meanwhile: the restore bytes that do not fit are dropped.
    EXPECT_EQ(describe(p.wait_exit(at_once)), c.status) << p.dump();
    EXPECT_TRUE(same_modes(p.modes_now(), p.modes_at_start()));
  }
}

// What `bytes` show as text: all but the control sequences.
std::string text_in(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      text += bytes[i];
      continue;
    }
    if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
    } else {
      ++i;  // ESC 7, ESC 8 and the like
    }
  }
  return text;
}

TEST_F(BlockedTerminal, CtrlZCutsTheFrameOffAndNothingOfItReachesTheShellsScreen) {
  if (under_valgrind()) GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP";
  if (!ZIRUDA_LINUX || bytes_written(getpid()) < 0)
    GTEST_SKIP() << "only Linux's /proc/PID/io tells when the viewer's writes block";
  constexpr const char* leave_screen = "\x1b[?1049l";
  constexpr const char* enter_screen = "\x1b[?1049h";
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "Ctrl+Z typed" : "SIGTSTP from the shell's side");
    PtyProgram p(options());
    const ShellScreen shell = start_after_shell(p);
    wait_ready(p);
    block_the_viewer(p);
    if (typed)
      p.send("\x1a");
    else
      p.kill(SIGTSTP);
    // The terminal reads again: what was queued, then the way back to the shell's screen.
    p.read_again();
    ASSERT_TRUE(p.wait_until([&] { return process_state(p.pid()) == 'T' && !p.alternate_screen(); },
                             PtyProgram::default_deadline, "the stop"));
    expect_shell_screen_back(p, shell, "stopped");
    const std::size_t left = p.output().rfind(leave_screen);

    p.kill(SIGCONT);
    p.wait_for_raw_mode();
    p.wait_until(
        [&] { return p.alternate_screen() && p.row_text(1).find("Line:") != std::string::npos; },
        PtyProgram::default_deadline, "the page again");
    p.settle();
    const std::size_t entered = p.output().find(enter_screen, left);
    ASSERT_NE(entered, std::string::npos);
    EXPECT_EQ(text_in(p.output().substr(left, entered - left)), "")
        << "only mode changes between leaving the page's screen and entering it again";
    // The resume drew the whole page: a repaint of everything changes no cell.
    const Snapshot resumed = snapshot(p);
    EXPECT_NE(p.row_text(25).find("KEYS:"), std::string::npos) << p.dump();
    p.resize(25, 80);
    p.settle();
    EXPECT_TRUE(snapshot(p) == resumed) << p.dump();

    p.send("\x1b");
    EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
    // The shell's screen holds nothing of the page.
    expect_shell_screen_back(p, shell, "ended");
  }
}

}  // namespace
}  // namespace ziruda::test
