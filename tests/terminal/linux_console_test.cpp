/*
 * Checks that a held Ctrl turns plain Left and Right into their Ctrl forms, that the other keys
 * tried pass through unchanged, and that the console calls report failure on a pipe.
 */
#include "terminal/linux_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ziruda {
namespace {

// The shift state's bits: Shift 1, AltGr 2, Ctrl 4, Alt 8.
constexpr unsigned char shift = 1, ctrl = 4, alt = 8;

TEST(LinuxConsole, CtrlInTheShiftStateMakesLeftAndRightMoveTenColumns) {
  // An empty state means unknown and must leave the key plain, as 0 does. Ctrl counts beside other
  // modifiers too: ctrl | shift is 5 and ctrl | alt is 12, both with bit 4 set.
  struct Case {
    std::optional<unsigned char> state;
    bool ctrl_form;
  } cases[] = {{std::nullopt, false}, {0, false},           {shift, false},    {alt, false},
               {ctrl, true},          {ctrl | shift, true}, {ctrl | alt, true}};
  const Key left = extended_key(scan::left), right = extended_key(scan::right);
  for (const Case& c : cases) {
    const std::string state = c.state ? std::to_string(*c.state) : "unknown";
    EXPECT_EQ(console_key(left, c.state), c.ctrl_form ? extended_key(scan::ctrl_left) : left)
        << "shift state " << state;
    EXPECT_EQ(console_key(right, c.state), c.ctrl_form ? extended_key(scan::ctrl_right) : right)
        << "shift state " << state;
  }
}

TEST(LinuxConsole, OnlyLeftAndRightLookAtTheShiftState) {
  for (const Key key : {extended_key(scan::left), extended_key(scan::right)})
    EXPECT_TRUE(console_key_needs_shift_state(key));
  for (const Key other : {extended_key(scan::home), extended_key(scan::up),
                          extended_key(scan::down), extended_key(scan::ctrl_left),
                          extended_key(scan::page_down), esc_key, character_key('a'), other_key}) {
    EXPECT_FALSE(console_key_needs_shift_state(other));
    // Ctrl is the state that would change Left or Right, so passing it here shows that these keys
    // ignore it.
    EXPECT_EQ(console_key(other, ctrl), other);
  }
}

// Off a local console the calls fail and say so: the tone goes out as escape sequences and the
// bell, Left stays Left.
TEST(LinuxConsole, OffTheConsoleTheCallsSayTheyCouldNotBeMade) {
  int fds[2];
  // A pipe gives open descriptors that are not a console, so the calls fail for that reason and
  // not for a bad number.
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(play_console_tone(fds[1], 800, 250));
  EXPECT_FALSE(console_shift_state(fds[0]).has_value());
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace ziruda
