/*
 * Feeds made-up environments and terminal descriptions to profile_of and compares the profile that
 * comes back, then checks the byte strings sent when the screen is taken and given back. The small
 * helpers build the inputs: xterm_like is the base description, and the others copy it and alter a
 * field, so a change there moves expected values in several tests. The last test differs in kind:
 * it calls describe_terminal, and so depends on the terminfo entries installed on the machine that
 * runs it.
 */
#include "terminal/terminal_profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ziruda {
namespace {

// The tables rely on the members left at their defaults: unless a helper changes them, the
// alternate screen may be taken and NO_COLOR is off.
TerminalEnvironment environment(const char* term, const char* locale = "en_US.UTF-8") {
  TerminalEnvironment env;
  env.term = term;
  env.locale_name = locale;
  return env;
}

// A description as terminfo gives it: 256 colours, xenl, the xterm key forms (application mode).
TerminalDescription xterm_like() {
  TerminalDescription d;
  d.colours = 256;
  d.last_column_holds = true;
  d.erase_keeps_background = true;
  // The order matters, because the profile's sequences are compared as a list. Of these four,
  // profile_of drops the second and third, which leaves Home and Ctrl+Left.
  d.keys = {{"\x1bOH", extended_key(scan::home)},
            {"\x1bOD", extended_key(scan::left)},
            {"\x1bOC", extended_key(scan::right)},
            {"\x1b[1;5D", extended_key(scan::ctrl_left)}};
  d.enter_alternate_screen = "\x1b[?1049h";
  d.leave_alternate_screen = "\x1b[?1049l";
  return d;
}

// As the Linux console's and the older terminals' descriptions are: no smcup, no rmcup.
TerminalDescription without_alternate_screen() {
  TerminalDescription d = xterm_like();
  d.colours = 8;
  d.enter_alternate_screen.clear();
  d.leave_alternate_screen.clear();
  return d;
}

// An empty value stands for a description that names no number of colours, which is a different
// input from having no description at all.
TerminalDescription with_colours(std::optional<int> colours) {
  TerminalDescription d = xterm_like();
  d.colours = colours;
  return d;
}

// Keeps the order and drops the keys, so the big table can compare plain strings; the keys paired
// with them have a test of their own.
std::vector<std::string> sequences_of(const TerminalProfile& p) {
  std::vector<std::string> out;
  for (const auto& entry : p.key_sequences) out.push_back(entry.first);
  return out;
}

// Lets a failed comparison print a word instead of a number. A new depth needs a case here: two
// depths that both fell through to "?" would compare as equal.
const char* name_of(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::mono:
      return "mono";
    case ColourDepth::ansi16:
      return "ansi16";
    case ColourDepth::truecolor:
      return "truecolor";
  }
  return "?";
}

struct ProfileCase {
  const char* what;
  TerminalEnvironment env;
  // Empty means that terminfo does not know the terminal, and profile_of must then work from the
  // environment alone.
  std::optional<TerminalDescription> description;
  ColourDepth colours;
  bool last_column_holds;
  ToneMethod tones;
  bool ctrl_arrows_from_shift_state;
  bool alternate_screen;  // the profile has the description's smcup and rmcup
  std::vector<std::string> sequences;
};

TerminalEnvironment with_colorterm(const char* value) {
  TerminalEnvironment env = environment("xterm-256color");
  env.colorterm = value;
  return env;
}

TerminalEnvironment keeping_main_screen(const char* term) {
  TerminalEnvironment env = environment(term);
  env.alternate_screen = false;  // ZIRUDA_NO_ALTSCREEN=1
  return env;
}

TerminalEnvironment with_no_color(const char* term) {
  TerminalEnvironment env = environment(term);
  env.no_color = true;
  return env;
}

// The application-mode Right and Left are left out on every terminal: ESC O C / ESC O D are
// Ctrl+Right / Ctrl+Left.
const std::vector<std::string> xterm_keys = {"\x1bOH", "\x1b[1;5D"};
constexpr auto bell = ToneMethod::bell;

TEST(TerminalProfile, EachTerminalGetsItsFamilyColoursAndKeys) {
  // A row of 256 colours still expects ansi16, since truecolor comes only from COLORTERM. Eight
  // colours also give ansi16, while two or none named give mono. The console's tones and
  // Ctrl+arrow handling go with a TERM that begins with "linux", so "linux-16color" has them
  // without a description and "xterm-linux" does not.
  const ProfileCase cases[] = {
      {"xterm", environment("xterm-256color"), xterm_like(), ColourDepth::ansi16, true, bell, false,
       true, xterm_keys},
      {"24-bit colour", with_colorterm("truecolor"), xterm_like(), ColourDepth::truecolor, true,
       bell, false, true, xterm_keys},
      {"24-bit colour, other name", with_colorterm("24bit"), xterm_like(), ColourDepth::truecolor,
       true, bell, false, true, xterm_keys},
      {"COLORTERM naming no depth", with_colorterm("yes"), xterm_like(), ColourDepth::ansi16, true,
       bell, false, true, xterm_keys},
      {"NO_COLOR wins over 24-bit colour", with_no_color("xterm-256color"), xterm_like(),
       ColourDepth::mono, true, bell, false, true, xterm_keys},
      {"eight colours", environment("xterm"), with_colours(8), ColourDepth::ansi16, true, bell,
       false, true, xterm_keys},
      {"two colours", environment("vt220"), with_colours(2), ColourDepth::mono, true, bell, false,
       true, xterm_keys},
      {"no colours named", environment("vt100"), with_colours(std::nullopt), ColourDepth::mono,
       true, bell, false, true, xterm_keys},
      {"the user keeps the main screen", keeping_main_screen("xterm-256color"), xterm_like(),
       ColourDepth::ansi16, true, bell, false, false, xterm_keys},
      {"no alternate screen described", environment("vt100"), without_alternate_screen(),
       ColourDepth::ansi16, true, bell, false, false, xterm_keys},
      {"undescribed: an ANSI terminal of eight colours, no alternate screen",
       environment("xterm-kitty"),
       std::nullopt,
       ColourDepth::ansi16,
       false,
       bell,
       false,
       false,
       {}},
      {"undescribed, NO_COLOR",
       with_no_color("foot"),
       std::nullopt,
       ColourDepth::mono,
       false,
       bell,
       false,
       false,
       {}},
      {"Linux console", environment("linux"), without_alternate_screen(), ColourDepth::ansi16, true,
       ToneMethod::linux_console, true, false, xterm_keys},
      {"Linux console, undescribed",
       environment("linux-16color"),
       std::nullopt,
       ColourDepth::ansi16,
       false,
       ToneMethod::linux_console,
       true,
       false,
       {}},
      {"PuTTY under its own TERM: an ANSI terminal like any other", environment("putty-256color"),
       xterm_like(), ColourDepth::ansi16, true, bell, false, true, xterm_keys},
      {"a family is known by the start of TERM", environment("xterm-linux"), xterm_like(),
       ColourDepth::ansi16, true, bell, false, true, xterm_keys},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalProfile p = profile_of(c.env, c.description);
    EXPECT_EQ(p.described, c.description.has_value());
    EXPECT_STREQ(name_of(p.colours), name_of(c.colours));
    EXPECT_EQ(p.last_column_holds, c.last_column_holds);
    // Needs no column in the table: each description used there comes from xterm_like, which sets
    // this to true, and an undescribed terminal must give false.
    EXPECT_EQ(p.erase_keeps_background, c.description.has_value());
    EXPECT_EQ(p.tones, c.tones);
    EXPECT_EQ(p.ctrl_arrows_from_shift_state, c.ctrl_arrows_from_shift_state);
    EXPECT_EQ(p.enter_alternate_screen, c.alternate_screen ? "\x1b[?1049h" : "");
    EXPECT_EQ(p.leave_alternate_screen, c.alternate_screen ? "\x1b[?1049l" : "");
    // Expected for every row, described or not, the Linux console included.
    EXPECT_TRUE(p.ask_keyboard_protocol);
    EXPECT_EQ(sequences_of(p), c.sequences);
    // No row passes a locale name, so the en_US.UTF-8 default of environment() applies throughout.
    EXPECT_TRUE(p.utf8);
  }
}

TEST(TerminalProfile, TheKeySequencesKeepTheirKeysAndOrder) {
  const TerminalProfile p = profile_of(environment("xterm"), xterm_like());
  // Stops the test before the indexing below could run past the end. Four keys go in and two come
  // out, so Ctrl+Left, fourth in the description, is at index 1.
  ASSERT_EQ(p.key_sequences.size(), 2u);
  EXPECT_EQ(p.key_sequences[0].second, extended_key(scan::home));
  EXPECT_EQ(p.key_sequences[1].second, extended_key(scan::ctrl_left));
}

TEST(TerminalProfile, Utf8FromTheCLibraryElseFromTheLocalesName) {
  struct Case {
    // Three states: true or false is the C library's answer and settles the matter, while an empty
    // value leaves it to the name. The name is matched without regard to case, with or without the
    // hyphen, and also before a modifier such as "@euro".
    std::optional<bool> locale_utf8;
    const char* name;
    bool utf8;
  } cases[] = {
      {true, "", true},
      {false, "en_US.UTF-8", false},  // the C library knows better than the name
      {std::nullopt, "en_US.UTF-8", true},
      {std::nullopt, "C.utf8", true},
      {std::nullopt, "de_DE.Utf-8@euro", true},
      {std::nullopt, "en_US.ISO-8859-1", false},
      {std::nullopt, "C", false},
      {std::nullopt, "", false},
  };
  for (const Case& c : cases) {
    TerminalEnvironment env = environment("xterm", c.name);
    env.locale_utf8 = c.locale_utf8;
    EXPECT_EQ(profile_of(env, xterm_like()).utf8, c.utf8)
        << c.name << " " << (c.locale_utf8 ? (*c.locale_utf8 ? "utf-8" : "other") : "no locale");
    // The same answer is wanted without a description, since the character set depends on the
    // locale and not on terminfo.
    EXPECT_EQ(profile_of(env, std::nullopt).utf8, c.utf8) << c.name;
  }
}

TEST(TerminalProfile, TheDescribedSizeStandsInWhenTheTerminalTellsNone) {
  // Zero counts as no size, just like an absent value: both rows and columns then fall back to 25
  // by 80.
  struct Case {
    std::optional<int> rows, columns;
    int fallback_rows, fallback_columns;
  } cases[] = {
      {24, 80, 24, 80}, {30, 100, 30, 100}, {std::nullopt, std::nullopt, 25, 80}, {0, 0, 25, 80}};
  for (const Case& c : cases) {
    TerminalDescription d = xterm_like();
    d.described_rows = c.rows;
    d.described_columns = c.columns;
    const TerminalProfile p = profile_of(environment("xterm"), d);
    EXPECT_EQ(p.fallback_rows, c.fallback_rows);
    EXPECT_EQ(p.fallback_columns, c.fallback_columns);
  }
  const TerminalProfile undescribed = profile_of(environment("xterm"), std::nullopt);
  EXPECT_EQ(undescribed.fallback_rows, 25);
  EXPECT_EQ(undescribed.fallback_columns, 80);
}

// The whole name is compared, not its start: "dumb" is refused, but "dumb-but-not-quite" is
// accepted.
TEST(TerminalProfile, UnsetEmptyAndDumbTermNameNoTerminal) {
  EXPECT_FALSE(names_a_terminal(""));
  EXPECT_FALSE(names_a_terminal("dumb"));
  for (const char* term : {"xterm", "linux", "dumb-but-not-quite", "vt100"})
    EXPECT_TRUE(names_a_terminal(term)) << term;
}

TEST(TerminalProfile, RestoreBytesUndoWhatWasAskedForInReverseOrder) {
  // The literal is split after each \x1b because a hex escape takes in every hex digit that
  // follows, so "\x1b7" would be read as a single character. ESC 7 and ESC 8 save and restore the
  // cursor around the reset of the scrolling region, which moves the cursor to the top left
  // corner. After them the colours are reset and the cursor is shown.
  const std::string looks =
      "\x1b"
      "7\x1b[r\x1b"
      "8\x1b[0m\x1b[?25h";
  EXPECT_EQ(restore_bytes("", false, false), looks);
  EXPECT_EQ(restore_bytes("", true, false), "\x1b[<u" + looks);
  // The second flag adds the Linux console's two sequences that put the bell's pitch and length
  // back to their defaults.
  EXPECT_EQ(restore_bytes("", false, true), "\x1b[10]\x1b[11]" + looks);
  EXPECT_EQ(restore_bytes("", true, true), "\x1b[<u\x1b[10]\x1b[11]" + looks);
  // The keyboard mode popped on the alternate screen, where it was pushed; the region, colours
  // and cursor then set on the main screen (the cursor saved there is the main screen's).
  EXPECT_EQ(restore_bytes("\x1b[?1049l", true, false), "\x1b[<u\x1b[?1049l" + looks);
}

TEST(TerminalProfile, StartBytesEnterTheScreenAndSetTheNormalCursorKeys) {
  // ESC [ ? 1 l turns application cursor keys off, so plain arrows arrive as ESC [ C and ESC [ D.
  // That leaves ESC O C and ESC O D free to mean Ctrl+Right and Ctrl+Left. It follows the screen
  // switch, and is sent even when there is no switch.
  EXPECT_EQ(start_bytes("\x1b[?1049h"), "\x1b[?1049h\x1b[?1l");
  EXPECT_EQ(start_bytes(""), "\x1b[?1l");
}

TEST(TerminalProfile, LongScreenSwitchesAreNotTaken) {
  TerminalDescription d = xterm_like();
  // Only the leaving sequence is too long here, at 8 + 40 = 48 bytes, yet both must come back
  // empty. The two are taken as a pair, because a screen that was entered but could not be left
  // would strand the user on it.
  d.leave_alternate_screen = "\x1b[?1049l" + std::string(40, 'x');
  EXPECT_EQ(profile_of(environment("xterm"), d).enter_alternate_screen, "");
  EXPECT_EQ(profile_of(environment("xterm"), d).leave_alternate_screen, "");
}

// The description read through libtinfo, of a terminal every system that has terminfo knows.
TEST(TerminalDescription, TheCommandKeysComeFromTheirTerminfoNames) {
  const auto xterm = describe_terminal("xterm-256color", STDERR_FILENO);
  ASSERT_TRUE(xterm.has_value());
  EXPECT_EQ(xterm->colours, 256);
  EXPECT_TRUE(xterm->last_column_holds);
  EXPECT_TRUE(xterm->erase_keeps_background);
  // Compared as a whole, so the order in which describe_terminal lists its keys is part of what is
  // checked.
  const std::vector<std::pair<std::string, Key>> keys = {
      {"\x1bOH", extended_key(scan::home)},         {"\x1bOF", extended_key(scan::end)},
      {"\x1b[5~", extended_key(scan::page_up)},     {"\x1b[6~", extended_key(scan::page_down)},
      {"\x1bOA", extended_key(scan::up)},           {"\x1bOB", extended_key(scan::down)},
      {"\x1bOD", extended_key(scan::left)},         {"\x1bOC", extended_key(scan::right)},
      {"\x1b[1;5D", extended_key(scan::ctrl_left)}, {"\x1b[1;5C", extended_key(scan::ctrl_right)},
  };
  EXPECT_EQ(xterm->keys, keys);
  // Its alternate screen, with the window title saved and restored around it.
  EXPECT_EQ(xterm->enter_alternate_screen, "\x1b[?1049h\x1b[22;0;0t");
  EXPECT_EQ(xterm->leave_alternate_screen, "\x1b[?1049l\x1b[23;0;0t");
  const auto tmux = describe_terminal("tmux-256color", STDERR_FILENO);
  ASSERT_TRUE(tmux.has_value());
  EXPECT_EQ(tmux->enter_alternate_screen, "\x1b[?1049h");
  EXPECT_EQ(tmux->leave_alternate_screen, "\x1b[?1049l");

  const auto console = describe_terminal("linux", STDERR_FILENO);
  ASSERT_TRUE(console.has_value());
  EXPECT_EQ(console->colours, 8);
  // The ten keys listed above for xterm, less Ctrl+Left and Ctrl+Right.
  EXPECT_EQ(console->keys.size(), 8u) << "no Ctrl+arrow capabilities";
  EXPECT_EQ(console->enter_alternate_screen, "") << "no alternate screen";
  EXPECT_EQ(console->leave_alternate_screen, "");

  // An unknown name gives an empty result and not a description with default values, which is how
  // the caller can tell that a terminal is undescribed.
  EXPECT_FALSE(describe_terminal("no-such-terminal-anywhere", STDERR_FILENO).has_value());
}

}  // namespace
}  // namespace ziruda
