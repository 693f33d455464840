// The real program in a pseudo-terminal, under a parent that runs it as a shell runs a job:
// every signal whose default action ends a program gives the terminal back before the signal
// ends it (the shell still sees the signal), and the modes the viewer pushes are pushed once
// per stop it handled and popped once per push, whatever mixes of stops and continues come.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/manual_folder.h"
#include "support/process_stat.h"
#include "support/pty_harness.h"
#include "support/sanitizers.h"
#include "support/shell_screen.h"

namespace ziruda::test {
namespace {

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

struct Ending {
  const char* name;
  int signal;
  bool fault;  // a sanitizer reports it (and ends the program its own way) where it runs
  bool core;   // its default action writes a core
};

const Ending endings[] = {
    {"SIGUSR1", SIGUSR1, false, false},     {"SIGUSR2", SIGUSR2, false, false},
    {"SIGALRM", SIGALRM, false, false},     {"SIGVTALRM", SIGVTALRM, false, false},
    {"SIGPROF", SIGPROF, false, false},     {"SIGXCPU", SIGXCPU, false, true},
    {"SIGXFSZ", SIGXFSZ, false, true},      {"SIGABRT", SIGABRT, false, true},
    {"SIGSYS", SIGSYS, false, true},        {"SIGTRAP", SIGTRAP, false, true},
    {"SIGPIPE", SIGPIPE, false, false},     {"SIGTERM", SIGTERM, false, false},
    {"SIGHUP", SIGHUP, false, false},       {"SIGQUIT", SIGQUIT, false, true},
    {"SIGSEGV", SIGSEGV, true, true},       {"SIGBUS", SIGBUS, true, true},
    {"SIGFPE", SIGFPE, true, true},         {"SIGILL", SIGILL, true, true},
#ifdef SIGPWR
    {"SIGPWR", SIGPWR, false, false},
#endif
#ifdef SIGSTKFLT
    {"SIGSTKFLT", SIGSTKFLT, false, false},
#endif
};

void PrintTo(const Ending& e, std::ostream* os) {
  *os << e.name;
}

class EndingSignal : public ManualFolder, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingSignal, GivesTheTerminalBackThenEndsTheProgram) {
  const Ending& e = GetParam();
#ifdef ZIRUDA_EMULATOR
  // qemu-user reports a core-dumping signal of its program on the terminal itself.
  if (e.core) GTEST_SKIP() << "qemu-user writes over the terminal";
#endif
  PtyProgram p(options());
  const ShellScreen shell = start_after_shell(p);
  wait_ready(p);
  p.send("\x1b[B");  // the page scrolls: the scrolling region is set
  p.settle();
  p.kill(e.signal);
  const std::string status = describe(p.wait_exit());
  if (e.fault && sanitized) {
    EXPECT_NE(status, "still running");  // the sanitizer's report ends it
  } else {
    EXPECT_EQ(status, "killed by signal " + std::to_string(e.signal));
  }
  expect_shell_screen_back(p, shell);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(endings),
                         [](const auto& info) { return std::string(info.param.name); });

using Signals = ManualFolder;

// One the program was started with ignored (nohup, a background job) stays ignored.
TEST_F(Signals, OneIgnoredAtTheStartStaysIgnored) {
  PtyOptions o = options();
  o.ignored_signals = {SIGUSR1, SIGHUP};
  PtyProgram p(o);
  wait_ready(p);
  p.kill(SIGUSR1);
  p.kill(SIGHUP);
  p.settle();
  EXPECT_TRUE(p.running());
  p.send("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
}

// What comes from outside while the viewer shows its page.
enum class Outside {
  bare_continue,  // a SIGCONT that follows no stop (kill -CONT)
  stop_signal,    // SIGSTOP, which cannot be handled, then SIGCONT
  terminal_stop,  // SIGTSTP from the shell's side, then SIGCONT (fg)
  typed_ctrl_z,   // Ctrl+Z in the kitty keyboard protocol's form, then SIGCONT
};

struct Mix {
  const char* what;
  bool alternate_screen;
  std::vector<Outside> events;
  int handled_stops;
};

TEST_F(Signals, TheModesArePushedOncePerHandledStopAndPoppedOncePerPush) {
  if (under_valgrind()) GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP";
  using enum Outside;
  const Mix mixes[] = {
      {"three bare continues", true, {bare_continue, bare_continue, bare_continue}, 0},
      {"stop signals", true, {stop_signal, stop_signal}, 0},
      {"stops and continues",
       true,
       {terminal_stop, bare_continue, typed_ctrl_z, stop_signal, terminal_stop},
       3},
      {"on the main screen",
       false,
       {bare_continue, terminal_stop, stop_signal, typed_ctrl_z, bare_continue},
       2},
  };
  for (const Mix& m : mixes) {
    SCOPED_TRACE(m.what);
    PtyOptions o = options();
    o.kitty_keyboard = true;
    if (!m.alternate_screen) o.environment["ZIRUDA_NO_ALTSCREEN"] = "1";
    PtyProgram p(o);
    const ShellScreen shell = start_after_shell(p);
    wait_ready(p);
    for (const Outside event : m.events) {
      if (event == terminal_stop) p.kill(SIGTSTP);
      if (event == stop_signal) p.kill(SIGSTOP);
      if (event == typed_ctrl_z) p.send("\x1b[122;5u");
      if (event != bare_continue) {
        p.wait_until([&] { return process_state(p.pid()) == 'T'; }, PtyProgram::default_deadline,
                     "the stop");
      }
      p.kill(SIGCONT);
      p.wait_until([&] { return process_state(p.pid()) != 'T'; }, PtyProgram::default_deadline,
                   "the continue");
      p.wait_for_raw_mode();
      p.settle();
      EXPECT_NE(p.row_text(1).find("Line:"), std::string::npos) << "the page repainted\n"
                                                                << p.dump();
    }
    p.send("\x1b[27u");  // Esc
    EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
    const std::string& out = p.output();
    const std::size_t pushes = 1 + std::size_t(m.handled_stops);
    EXPECT_EQ(count(out, "\x1b[>1u"), pushes) << "the keyboard protocol pushed";
    EXPECT_EQ(count(out, "\x1b[<u"), pushes) << "and popped";
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
    EXPECT_TRUE(p.cursor_visible());
    if (m.alternate_screen) {
      EXPECT_EQ(count(out, "\x1b[?1049h"), pushes) << "the alternate screen entered";
      EXPECT_EQ(count(out, "\x1b[?1049l"), pushes) << "and left";
      EXPECT_EQ(count(out, "\x1b[22;0;0t"), count(out, "\x1b[23;0;0t")) << "the title pushes";
      expect_shell_screen_back(p, shell);
    } else {
      EXPECT_EQ(count(out, "\x1b[?1049"), 0u);
    }
  }
}

}  // namespace
}  // namespace ziruda::test
