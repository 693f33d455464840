// The real program in a pseudo-terminal on the ways out that only the terminal itself can take:
// a terminal gone without a SIGHUP to tell, Ctrl+Z sent as a key by the kitty keyboard protocol,
// the Linux console's Left and Right where its shift state cannot be had.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

#include "support/manual_folder.h"
#include "support/process_stat.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

using namespace std::chrono_literals;

using WayOut = ManualFolder;

// The terminal's other end closes and no SIGHUP comes (the session leader ignores it): the
// program learns of it from a read that returns nothing, or from a write that fails, and ends
// quietly with 70.
TEST_F(WayOut, ATerminalGoneWithoutASignalEndsWith70) {
  struct Case {
    const char* what;
    bool writing;  // blocked in a write to a terminal that stopped reading
  } cases[] = {{"waiting for a key", false}, {"blocked writing", true}};
  for (const Case& c : cases) {
    PtyOptions o = options();
    o.hangup_signal_ignored = true;
    PtyProgram p(o);
    wait_ready(p);
    if (c.writing) {
      // Keys that each draw a page, taken one by one while nothing reads the output.
      for (int i = 0; i < 150; ++i) {
        p.send(i % 2 ? "\x1b[5~" : "\x1b[6~");
        std::this_thread::sleep_for(2ms);
      }
    }
    p.hang_up();
    EXPECT_EQ(describe(p.wait_exit()), "exit status 70") << c.what;
  }
}

// Under the kitty keyboard protocol Ctrl+Z comes as a key: the program stops as the terminal's
// own Ctrl+Z stops it, with the terminal given back and the protocol undone; continued, it
// takes the terminal and the protocol again and draws the screen anew.
TEST_F(WayOut, CtrlZInTheKittyFormStopsAndTheResumeTakesTheProtocolAgain) {
  if (under_valgrind()) GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP";
  PtyOptions o = options();
  o.kitty_keyboard = true;
  PtyProgram p(o);
  wait_ready(p);
  p.press("\x1b[B");
  const Snapshot shown = snapshot(p);
  ASSERT_NE(p.output().find("\x1b[>1u"), std::string::npos) << "the protocol was asked for";
  p.send("\x1b[122;5u");
  p.wait_until([&] { return process_state(p.pid()) == 'T' && p.cursor_visible(); },
               PtyProgram::default_deadline, "the stop");
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  const std::size_t popped = p.output().rfind("\x1b[<u");
  ASSERT_NE(popped, std::string::npos) << "the protocol undone while stopped";
  EXPECT_GT(popped, p.output().rfind("\x1b[>1u"));
  p.scribble("\x1b[0m\x1b[2J\x1b[5;5Hthe shell wrote here");
  p.kill(SIGCONT);
  p.wait_for_raw_mode();
  p.wait_until([&] { return snapshot(p) == shown; }, PtyProgram::default_deadline, "the repaint");
  EXPECT_GT(p.output().rfind("\x1b[>1u"), popped) << "the protocol taken again";
  p.press("\x1b[27u");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  EXPECT_GT(p.output().rfind("\x1b[<u"), p.output().rfind("\x1b[>1u"));
}

// TERM=linux away from a local console (a remote session): the shift state cannot be had, and
// Left stays one column (not taken for Ctrl+Left).
TEST_F(WayOut, OnTheLinuxProfileOffTheConsoleLeftStaysOneColumn) {
  PtyOptions o = options();
  o.term = "linux";
  PtyProgram p(o);
  wait_ready(p);
  for (const char* key : {"\x1b[C", "\x1b[C", "\x1b[D"}) {
    p.press(key);
  }
  EXPECT_TRUE(p.row_text(1).starts_with("\u2190")) << "one column still scrolled\n" << p.dump();
  p.press("\x1b[D");
  EXPECT_FALSE(p.row_text(1).starts_with("\u2190")) << p.dump();
  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
}

}  // namespace
}  // namespace ziruda::test
