// The end of the real program in a pseudo-terminal comes soon after Esc whatever was typed
// before it, and Ctrl+C ends the end's wait for tones at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/console.h"
#include "support/manual_folder.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double ticks_per_second = 18.2;
constexpr double refusal_ticks = 2;  // the tone of a key that is no command

struct EndOfARun : ManualFolder {
  PtyOptions options(bool kitty = false) const {
    PtyOptions o = ManualFolder::options();
    o.kitty_keyboard = kitty;
    return o;
  }
};

std::size_t bells_in(const std::string& output) {
  std::size_t n = 0;
  for (const char c : output) n += c == '\a';
  return n;
}

// Every cell blank: the program has cleared the screen for its end and waits for the tones.
bool cleared(const PtyProgram& p) {
  for (int r = 1; r <= 25; ++r)
    if (p.row_text(r).find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

// A paste of 10 000 letters, then Esc: each letter is refused, but the tones never pile up. The
// bells rung are no more than the tones that fit into the time the run took and the bound, and
// the end comes as soon as the last of those has played (it used to come after 18 minutes).
TEST_F(EndOfARun, APasteOfLettersThenEscEndsWithinTheBound) {
  PtyProgram p(options());
  wait_ready(p);
  const Clock::time_point pasted = Clock::now();
  p.send(std::string(10000, 'x') + "\x1b");
  // Room for a slow machine (valgrind, a loaded one): the tones alone would take 18 minutes.
  const ExitStatus status = p.wait_exit(std::chrono::seconds(30));
  const double seconds = std::chrono::duration<double>(Clock::now() - pasted).count();
  EXPECT_EQ(describe(status), "exit status 0");
  const std::size_t bells = bells_in(p.output());
  EXPECT_GE(bells, 1u);
  EXPECT_LE(double(bells),
            seconds * ticks_per_second / refusal_ticks + Console::max_tone_wait / refusal_ticks + 2)
      << "in " << seconds << " s";
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
}

// Letters, Esc, and Ctrl+C while the end waits for their tones: the program ends at once with
// 130 and gives the terminal back (it used to end with 0 once every tone had played).
TEST_F(EndOfARun, CtrlCInTheEndsWaitEndsAtOnceWith130) {
  struct Case {
    const char* what;
    bool kitty;
    const char* ctrl_c;
  } cases[] = {{"Ctrl+C as the interrupt character", false, "\x03"},
               {"Ctrl+C in the kitty form", true, "\x1b[99;5u"}};
  for (const Case& c : cases) {
    // The wait lasts about half a second: on a machine too busy to see it begin, try again.
    bool seen_in_the_wait = false;
    for (int attempt = 0; attempt < 5 && !seen_in_the_wait; ++attempt) {
      PtyProgram p(options(c.kitty));
      wait_ready(p);
      p.send(std::string(50, 'x') + (c.kitty ? "\x1b[27u" : "\x1b"));
      p.wait_until([&] { return cleared(p) || !p.running(); }, PtyProgram::default_deadline,
                   "the screen cleared for the end");
      if (!p.running()) continue;  // the wait was over before it could be seen
      p.send(c.ctrl_c);
      const ExitStatus status = p.wait_exit();
      if (status.exited && status.code == 0) continue;  // the wait ended before the Ctrl+C came
      seen_in_the_wait = true;
      EXPECT_EQ(describe(status), "exit status 130") << c.what;
      EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now())) << c.what;
      EXPECT_TRUE(p.cursor_visible()) << c.what;
    }
    EXPECT_TRUE(seen_in_the_wait) << c.what << ": the end's wait was never caught";
  }
}

}  // namespace
}  // namespace ziruda::test
