// Ctrl+C during long work between two console operations (as the count through a large
// document is), on the real terminal device in a pseudo-terminal: the work stops at its next
// piece, the program ends with 130 and the terminal is given back. The kitty form of Ctrl+C
// comes as bytes that no key read takes meanwhile; the device looks for it all the same.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "support/pty_harness.h"

namespace ziruda::test {
namespace {

TEST(LongWork, CtrlCInEitherFormStopsItAtTheNextPiece) {
  struct Case {
    const char* what;
    bool kitty;
    std::function<void(PtyProgram&)> press;
  } cases[] = {
      {"Ctrl+C as the interrupt character", false, [](PtyProgram& p) { p.send("\x03"); }},
      {"SIGINT", false, [](PtyProgram& p) { p.kill(SIGINT); }},
      {"Ctrl+C in the kitty form", true, [](PtyProgram& p) { p.send("\x1b[99;5u"); }},
  };
  for (const Case& c : cases) {
    PtyOptions o;
    o.program = ZIRUDA_LONG_WORK_BINARY;
    o.kitty_keyboard = c.kitty;
    o.environment["ZIRUDA_NO_ALTSCREEN"] = "1";  // so that the screen it leaves can be read
    PtyProgram p(o);
    p.wait_for_raw_mode();
    p.wait_until([&] { return p.row_text(1).starts_with("working"); }, PtyProgram::default_deadline,
                 "the work begun");
    c.press(p);
    // The work would go on for 20 s.
    EXPECT_EQ(describe(p.wait_exit()), "exit status 130") << c.what;
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now())) << c.what;
    EXPECT_TRUE(p.cursor_visible()) << c.what;
    // The screen is left as it is, moved up a line so that the shell's prompt has its own.
    const std::string& out = p.output();
    EXPECT_EQ(out.find("\x1b[2J", out.rfind("working")), std::string::npos) << "no clearing";
    EXPECT_EQ(p.cursor_row(), 25) << c.what;
    EXPECT_EQ(p.cursor_column(), 1) << c.what;
  }
}

}  // namespace
}  // namespace ziruda::test
