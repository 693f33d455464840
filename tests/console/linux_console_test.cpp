/*
 * Checks how the console's shift state turns Left and Right into their ten-column forms, over
 * tables of states and keys, and what the calls answer when the descriptor is no console. A state
 * that could not be read is nullopt and leaves the key as it is.
 */
#include "console/linux_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ziruda {
namespace {

// The shift state's bits: Shift 1, AltGr 2, Ctrl 4, Alt 8.
constexpr unsigned char shift = 1, ctrl = 4, alt = 8;

TEST(LinuxConsole, CtrlInTheShiftStateMakesLeftAndRightMoveTenColumns) {
  struct Case {
    std::optional<unsigned char> state;
    // The Ctrl bit alone decides: ctrl | shift is 4 | 1 = 5 and gives the ten-column form, while
    // Alt by itself, 8, does not.
    bool ctrl_form;
  } cases[] = {{std::nullopt, false}, {0, false},           {shift, false},    {alt, false},
               {ctrl, true},          {ctrl | shift, true}, {ctrl | alt, true}};
  for (const Case& c : cases) {
    const std::string state = c.state ? std::to_string(*c.state) : "unknown";
    EXPECT_EQ(console_key(key_text_of(Command::column_left), c.state),
              key_text_of(c.ctrl_form ? Command::ten_left : Command::column_left))
        << "shift state " << state;
    EXPECT_EQ(console_key(key_text_of(Command::column_right), c.state),
              key_text_of(c.ctrl_form ? Command::ten_right : Command::column_right))
        << "shift state " << state;
  }
}

TEST(LinuxConsole, OnlyLeftAndRightLookAtTheShiftState) {
  for (const CommandKey& key : command_keys) {
    const KeyText text = key_text_of(key.command);
    const bool horizontal =
        key.command == Command::column_left || key.command == Command::column_right;
    EXPECT_EQ(console_key_needs_shift_state(text), horizontal) << key.terminfo_name;
    if (!horizontal) {
      EXPECT_EQ(console_key(text, ctrl), text) << key.terminfo_name;
    }
  }
  for (const KeyText& other : {esc_key, KeyText{"a"}, KeyText{}, extended_key(0)}) {
    EXPECT_FALSE(console_key_needs_shift_state(other));
    EXPECT_EQ(console_key(other, ctrl), other);
  }
}

// Off a local console the calls fail and say so: the tone goes out as escape sequences and the
// bell, Left stays Left.
TEST(LinuxConsole, OffTheConsoleTheCallsSayTheyCouldNotBeMade) {
  // A pipe gives descriptors that are open but are no console, so the calls fail on what the
  // descriptor is and not because it is closed.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(play_console_tone(fds[1], 800, 250));
  EXPECT_FALSE(console_shift_state(fds[0]).has_value());
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace ziruda
