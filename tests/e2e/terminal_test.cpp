// The real program in a pseudo-terminal: what the terminal device itself answers for (the
// display it reports, clearing and repainting, colours, the terminal's modes on every way out,
// signals, keys that must not end the program).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process_stat.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

const TermColour black = TermColour::of_index(0);
const TermColour light_grey = TermColour::of_index(7);
const TermColour ansi_red = TermColour::of_index(1);  // the PC's red (4)

// A folder holding the shipped document, so that the program gets to its key loop.
struct WithDocument : ::testing::Test {
  TempDir dir;
  WithDocument() { dir.write("ZIRUDA.TXT", shipped_document()); }

  PtyOptions options() const {
    PtyOptions o;
    o.directory = dir.path();
    return o;
  }
  // As the user who keeps the viewer on the main screen (where its last screen stays) has it.
  PtyOptions main_screen_options() const {
    PtyOptions o = options();
    o.environment["ZIRUDA_NO_ALTSCREEN"] = "1";
    return o;
  }
  // Started, in raw mode, its first frame drawn and the program waiting for a key.
  static void wait_ready(PtyProgram& p) {
    p.wait_for_raw_mode();
    p.wait_until([&] { return p.output().find("\x1b[2J") != std::string::npos; },
                 PtyProgram::default_deadline, "the first frame");
    p.settle();
  }
  // Ready, then a line on: the page has scrolled, so the page's scrolling region is set.
  static void wait_scrolled(PtyProgram& p) {
    wait_ready(p);
    p.press("\x1b[B");
  }
};

// What a shell had left on the terminal before the program started.
constexpr const char* shell_text =
    "\x1b[1;1Hqq-prompt$\x1b[10;30Hqq-output\x1b[25;70Hqq-last\x1b[28;90Hqq-below";

bool all_cells(const PtyProgram& p, const std::function<bool(const TermCell&)>& check) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (!check(p.cell(r, c))) return false;
  return true;
}

// Every parameter of every SGR sequence in `output`.
std::vector<int> sgr_numbers(const std::string& output) {
  std::vector<int> numbers;
  for (std::size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 1)) {
    const std::size_t end = output.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || output[end] != 'm') continue;
    std::string params = output.substr(at + 2, end - at - 2);
    for (std::size_t from = 0; from <= params.size();) {
      const std::size_t semi = std::min(params.find(';', from), params.size());
      if (semi > from) numbers.push_back(std::stoi(params.substr(from, semi - from)));
      from = semi + 1;
    }
  }
  return numbers;
}

// A cleared cell as it is seen: a blank shows no foreground colour.
bool blank_on_black(const TermCell& c) {
  return c.character == U' ' && c.bg == black && !c.blink && !c.reverse && !c.underline;
}

bool shows_shell_text(const PtyProgram& p) {
  for (int r = 1; r <= 30; ++r) {
    const std::string text = p.row_text(r);
    if (text.find("qq-") != std::string::npos) return true;
  }
  return false;
}

TEST_F(WithDocument, TheStartClearsTheTerminalAndEscEndsWithTheModesRestored) {
  PtyOptions o = options();
  o.rows = 30;
  o.columns = 100;
  PtyProgram p(o);
  p.scribble(shell_text);
  wait_ready(p);
  EXPECT_FALSE(shows_shell_text(p)) << p.dump();
  EXPECT_EQ(p.cell(12, 40).bg, black) << "the page's colours, not the terminal's own";
  p.press("\x1b");
  const ExitStatus status = p.wait_exit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  EXPECT_TRUE(p.cursor_visible());
  EXPECT_TRUE(shows_shell_text(p)) << "the shell's screen is back\n" << p.dump();
  EXPECT_EQ(first_foreign_control(p.output()), "");
}

TEST_F(WithDocument, FortyColumnRefusalOnANarrowTerminal) {
  PtyOptions o = options();
  o.columns = 60;
  PtyProgram p(o);
  p.scribble(shell_text);
  const ExitStatus status = p.wait_exit();
  EXPECT_TRUE(status.exited && status.code == 1) << describe(status) << p.dump();
  EXPECT_FALSE(shows_shell_text(p)) << p.dump();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 40; ++c)
      if (r != 12 || c > 36) {
        EXPECT_TRUE(blank_on_black(p.cell(r, c))) << r << "," << c;
      }
  EXPECT_EQ(p.row_text(12).substr(0, 36), " You are in a 40-column video mode! ") << p.dump();
  for (int c = 1; c <= 36; ++c) {
    EXPECT_EQ(p.cell(12, c).fg, light_grey) << c;
    EXPECT_EQ(p.cell(12, c).bg, ansi_red) << c;
  }
  EXPECT_EQ(p.cell(12, 37).bg, black);
  EXPECT_EQ(p.row_text(11).find_first_not_of(' '), std::string::npos) << p.dump();
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  EXPECT_EQ(p.output().find("\x1b[?1049h"), std::string::npos) << "the refusal stays to be read";
}

TEST_F(WithDocument, ATerminalWithoutADescriptionIsTakenForAnAnsiTerminal) {
  PtyOptions o = options();
  o.term = "no-such-terminal";
  PtyProgram p(o);
  wait_ready(p);
  EXPECT_NE(p.row_text(1).find("Line:"), std::string::npos) << p.dump();
  EXPECT_NE(p.row_text(25).find("KEYS:"), std::string::npos) << p.dump();
  p.press("\x1b");
  const ExitStatus status = p.wait_exit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
}

TEST_F(WithDocument, UnusableTerminalsGetThePlainRefusalLine) {
  struct Case {
    const char* what;
    int rows;
    const char* term;
    bool piped;
  } cases[] = {
      {"24 rows", 24, "xterm-256color", false},
      {"TERM=dumb", 25, "dumb", false},
      {"TERM unset", 25, "", false},
      {"standard output a pipe", 25, "xterm-256color", true},
  };
  for (const Case& c : cases) {
    PtyOptions o = options();
    o.rows = c.rows;
    o.term = c.term;
    o.stdout_to_pipe = c.piped;
    PtyProgram p(o);
    const ExitStatus status = p.wait_exit();
    EXPECT_TRUE(status.exited && status.code == 1) << c.what << ": " << describe(status);
    const std::string& text = c.piped ? p.piped_output() : p.output();
    const std::string line = "You are in an unsupported video mode!";
    EXPECT_TRUE(text == line + "\n" || text == line + "\r\n") << c.what << ": [" << text << "]";
    if (c.piped) {
      EXPECT_EQ(p.output(), "") << c.what;
    }
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now())) << c.what;
  }
}

// Descriptions of terminals of other kinds, compiled by tic into `folder` for TERMINFO.
bool compile_descriptions(TempDir& dir, const std::string& folder) {
  const std::string source =
      dir.write("descriptions.src",
                "zz-hp|moves the cursor as HP terminals do,\n"
                "\tcols#80, lines#25, cup=\\E&a%p1%dy%p2%dC, clear=\\EH\\EJ,\n"
                "zz-nocup|cannot place the cursor,\n"
                "\tcols#80, lines#25, bel=^G,\n"
                "zz-padded|ANSI moves with padding,\n"
                "\tcols#80, lines#25, cup=\\E[%i%p1%d;%p2%dH$<5>,\n"
                "\tclear=\\E[H\\E[2J,\n");
  const std::string command = "tic -o '" + folder + "' '" + source + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The viewer speaks ANSI only: a terminal whose description moves the cursor otherwise, or
// cannot, gets the plain refusal and a line that names it, and is sent nothing else.
TEST_F(WithDocument, ATerminalThatDoesNotTakeAnsiCursorMovesIsRefusedByName) {
  const std::string folder = dir.path() + "/terminfo";
  if (!compile_descriptions(dir, folder)) GTEST_SKIP() << "tic (ncurses-bin) is not there";
  struct Case {
    const char* term;
    bool refused;
  } cases[] = {{"vt52", true}, {"zz-hp", true}, {"zz-nocup", true}, {"zz-padded", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    PtyOptions o = options();
    o.term = c.term;
    o.environment["TERMINFO"] = folder;  // the system's descriptions after it
    PtyProgram p(o);
    if (!c.refused) {
      wait_ready(p);
      EXPECT_NE(p.row_text(1).find("Line:"), std::string::npos) << p.dump();
      p.send("\x1b");
    }
    const ExitStatus status = p.wait_exit();
    if (c.refused) {
      EXPECT_EQ(describe(status), "exit status 1");
      std::string out = p.output();
      std::erase(out, '\r');
      EXPECT_EQ(out, "You are in an unsupported video mode!\n") << "only the line, no sequence";
      EXPECT_EQ(p.piped_errors(), "ziruda: TERM is " + std::string(c.term) +
                                      ", a terminal that does not take ANSI cursor moves; the "
                                      "viewer speaks only ANSI (xterm-256color and the like)\n");
    } else {
      EXPECT_EQ(describe(status), "exit status 0");
    }
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  }
}

TEST_F(WithDocument, TheModesAreRestoredOnEveryWayOut) {
  struct Case {
    const char* what;
    std::function<void(PtyProgram&)> end;
    ExitStatus expected;
  } cases[] = {
      {"Esc", [](PtyProgram& p) { p.press("\x1b"); }, {true, 0, 0}},
      {"Ctrl+C", [](PtyProgram& p) { p.press("\x03"); }, {true, 130, 0}},
      {"Ctrl+C in the kitty form", [](PtyProgram& p) { p.press("\x1b[99;5u"); }, {true, 130, 0}},
      {"SIGINT", [](PtyProgram& p) { p.kill(SIGINT); }, {true, 130, 0}},
      {"SIGTERM", [](PtyProgram& p) { p.kill(SIGTERM); }, {false, -1, SIGTERM}},
      {"SIGHUP", [](PtyProgram& p) { p.kill(SIGHUP); }, {false, -1, SIGHUP}},
      {"SIGQUIT", [](PtyProgram& p) { p.kill(SIGQUIT); }, {false, -1, SIGQUIT}},
  };
  for (const Case& c : cases) {
    PtyProgram p(options());
    wait_ready(p);
    c.end(p);
    const ExitStatus status = p.wait_exit();
    EXPECT_EQ(describe(status), describe(c.expected)) << c.what;
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now())) << c.what;
    EXPECT_TRUE(p.cursor_visible()) << c.what;
  }
}

// On the main screen Ctrl+C leaves the page as it stands, moved up a line so that the shell's
// prompt starts on a line of its own below it rather than over the key legend.
TEST_F(WithDocument, OnTheMainScreenCtrlCLeavesThePageWithALineBelowIt) {
  PtyProgram p(main_screen_options());
  wait_ready(p);
  const std::size_t before = p.output().size();
  const Snapshot shown = snapshot(p);
  p.press("\x03");
  const ExitStatus status = p.wait_exit();
  EXPECT_TRUE(status.exited && status.code == 130) << describe(status);
  const std::string after = p.output().substr(before);
  EXPECT_EQ(after.find("\x1b[2J"), std::string::npos) << "the screen was cleared";
  const Snapshot left = snapshot(p);
  EXPECT_TRUE(std::equal(shown.begin() + 80, shown.end(), left.begin())) << p.dump();
  EXPECT_TRUE(
      std::all_of(left.end() - 80, left.end(),
                  [](const TermCell& c) { return c.character == U' ' && c.bg == TermColour{}; }))
      << "a blank line in the terminal's own colours\n"
      << p.dump();
  EXPECT_EQ(p.cursor_row(), 25);
  EXPECT_EQ(p.cursor_column(), 1);
}

// A line feed on row 24 that moves to row 25, as it does with the whole screen as the scrolling
// region (the viewer scrolls rows 2 to 24 alone while it shows the page).
bool whole_screen_scrolls(PtyProgram& p, const std::string& mark) {
  p.scribble("\x1b[24;1H\n" + mark);
  return p.row_text(25).starts_with(mark);
}

TEST_F(WithDocument, CtrlZGivesTheTerminalBackAndTheResumeRepaints) {
  if (under_valgrind()) GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP";
  PtyProgram p(options());
  wait_scrolled(p);
  const Snapshot shown = snapshot(p);
  p.kill(SIGTSTP);
  // What the program wrote before it stopped may still be on its way: the cursor shows then.
  p.wait_until([&] { return process_state(p.pid()) == 'T' && p.cursor_visible(); },
               PtyProgram::default_deadline, "the stop");
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  EXPECT_TRUE(whole_screen_scrolls(p, "stopped")) << p.dump();
  p.scribble("\x1b[0m\x1b[2J\x1b[5;5Hthe shell wrote here");
  p.kill(SIGCONT);
  p.wait_for_raw_mode();
  p.wait_until([&] { return snapshot(p) == shown; }, PtyProgram::default_deadline, "the repaint");
  p.press("\x1b[B");
  p.press("\x1b");
  const ExitStatus status = p.wait_exit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  EXPECT_TRUE(whole_screen_scrolls(p, "ended")) << p.dump();
}

// The cells of a terminal of `rows` x `columns` that lie outside the 80 x 25 screen whose top
// left cell is at `rows_before` + 1, `columns_before` + 1: all the terminal's own blanks?
bool blank_around(const PtyProgram& p, int rows, int columns, int rows_before, int columns_before) {
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) {
      const bool on_screen = r > rows_before && r <= rows_before + 25 && c > columns_before &&
                             c <= columns_before + 80;
      if (!on_screen && !(p.cell(r, c) == TermCell{})) return false;
    }
  return true;
}

// Where the 80 x 25 screen stands on a terminal of each size: centred, rounding toward the top
// left.
struct Placed {
  int rows, columns;
  int rows_before, columns_before;
};
constexpr Placed placements[] = {{26, 81, 0, 0}, {30, 100, 2, 10}, {60, 200, 17, 60}};

TEST_F(WithDocument, AResizeRepaintsEverything) {
  std::vector<Placed> cases = {{25, 80, 0, 0}};
  cases.insert(cases.end(), std::begin(placements), std::end(placements));
  for (const Placed& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    PtyProgram p(options());
    wait_scrolled(p);
    const Snapshot shown = snapshot(p);
    p.scribble(shell_text);
    p.resize(c.rows, c.columns);
    const auto centred = [&] {
      return snapshot(p, c.rows_before, c.columns_before) == shown &&
             blank_around(p, c.rows, c.columns, c.rows_before, c.columns_before);
    };
    p.wait_until(centred, PtyProgram::default_deadline, "the repaint, centred");
    // Scrolling still moves the page's rows alone.
    p.press("\x1b[A");
    p.press("\x1b[B");
    p.wait_until(centred, PtyProgram::default_deadline, "a line back and on");
    p.press("\x1b");
    EXPECT_TRUE(p.wait_exit().exited);
  }
}

// Started on a larger terminal, the viewer draws the very screen of an 80 x 25 one, centred;
// so does the framed message of a missing document.
TEST_F(WithDocument, OnALargerTerminalEveryScreenStandsCentred) {
  PtyProgram reference(options());
  wait_ready(reference);
  const Snapshot first_page = snapshot(reference);
  reference.press("\x1b[6~");  // PgDn
  const Snapshot second_page = snapshot(reference);
  reference.send("\x1b");
  reference.wait_exit();
  for (const Placed& c : placements) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    PtyOptions o = options();
    o.rows = c.rows;
    o.columns = c.columns;
    PtyProgram p(o);
    wait_ready(p);
    EXPECT_TRUE(snapshot(p, c.rows_before, c.columns_before) == first_page) << p.dump();
    EXPECT_TRUE(blank_around(p, c.rows, c.columns, c.rows_before, c.columns_before)) << p.dump();
    p.press("\x1b[6~");
    EXPECT_TRUE(snapshot(p, c.rows_before, c.columns_before) == second_page) << p.dump();
    EXPECT_TRUE(blank_around(p, c.rows, c.columns, c.rows_before, c.columns_before)) << p.dump();
    p.send("\x1b");
    EXPECT_EQ(describe(p.wait_exit()), "exit status 0");

    TempDir empty;
    o.directory = empty.path();
    PtyProgram fatal(o);
    const std::string message = "The file ZIRUDA.TXT is not in the current DOS Directory.";
    const auto shows_message = [&] {
      for (std::size_t k = 0; k < message.size(); ++k)
        if (fatal.cell(11 + c.rows_before, 13 + c.columns_before + int(k)).character !=
            char32_t(message[k]))
          return false;
      return true;
    };
    fatal.wait_until(shows_message, PtyProgram::default_deadline, "the message of 99, centred");
    fatal.settle();
    EXPECT_EQ(fatal.cell(10 + c.rows_before, 6 + c.columns_before).character, U'\u2554')
        << fatal.dump();
    EXPECT_TRUE(blank_around(fatal, c.rows, c.columns, c.rows_before, c.columns_before))
        << fatal.dump();
    fatal.send("q");
    EXPECT_EQ(describe(fatal.wait_exit()), "exit status 99");
  }
}

// A window made smaller than 80 x 25 while the viewer runs shows, in place of the screen, a
// notice of the size it needs, centred in what there is; keys work as ever meanwhile, and the
// screen comes back, as the keys left it, once the window is large enough.
TEST_F(WithDocument, AWindowTooSmallShowsTheNoticeAndKeysGoOn) {
  PtyProgram p(options());
  wait_scrolled(p);  // line 2 at the top
  const std::string third_line = p.row_text(3);
  p.resize(24, 80);
  const std::string notice = "needs 80 x 25; now 80 x 24";
  p.wait_until([&] { return p.row_text(12).substr(27, notice.size()) == notice; },
               PtyProgram::default_deadline, "the notice");
  p.settle();
  EXPECT_EQ(p.row_text(12), std::string(27, ' ') + notice + std::string(27, ' ')) << p.dump();
  for (const int row : {1, 11, 13, 24}) EXPECT_EQ(p.row_text(row), std::string(80, ' '));
  EXPECT_FALSE(p.cursor_visible());
  const std::size_t before_key = p.output().size();
  p.press("x");  // a key the viewer refuses: its tone sounds under the notice
  p.wait_until([&] { return p.output().find('\a', before_key) != std::string::npos; },
               PtyProgram::default_deadline, "the tone");
  p.press("\x1b[B");  // Down, unseen
  p.resize(20, 60);
  const std::string smaller = "needs 80 x 25; now 60 x 20";
  p.wait_until([&] { return p.row_text(10).substr(17, smaller.size()) == smaller; },
               PtyProgram::default_deadline, "the notice of the new size");
  p.settle();
  p.resize(30, 100);
  p.wait_until(
      [&] {
        const std::string status = p.row_text(3);
        return status.find("Line:      3") != std::string::npos;
      },
      PtyProgram::default_deadline, "the screen again, centred, after the Down");
  p.settle();
  EXPECT_EQ(p.row_text(2 + 2).substr(10), third_line + std::string(10, ' ')) << p.dump();
  EXPECT_TRUE(blank_around(p, 30, 100, 2, 10)) << p.dump();
  p.resize(24, 80);
  p.wait_until([&] { return p.row_text(12).substr(27, notice.size()) == notice; },
               PtyProgram::default_deadline, "the notice again");
  p.settle();
  p.send("\x1b");  // Esc leaves from the notice too
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
}

TEST_F(WithDocument, CtrlCLeavesFromTheNotice) {
  PtyProgram p(options());
  wait_ready(p);
  p.resize(20, 70);
  const std::string notice = "needs 80 x 25; now 70 x 20";
  p.wait_until([&] { return p.row_text(10).find(notice) != std::string::npos; },
               PtyProgram::default_deadline, "the notice");
  p.settle();
  p.send("\x03");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 130");
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
}

TEST_F(WithDocument, NoColorGivesMonochromeOutput) {
  PtyOptions o = options();
  o.environment["NO_COLOR"] = "1";
  PtyProgram p(o);
  wait_ready(p);
  EXPECT_TRUE(all_cells(p, [](const TermCell& c) {
    return c.fg.kind == TermColour::terminal_default && c.bg.kind == TermColour::terminal_default;
  })) << p.dump();
  EXPECT_TRUE(p.cell(1, 5).reverse) << "the status line in the monochrome adapter's reverse";
  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  for (const int n : sgr_numbers(p.output()))
    EXPECT_TRUE(n < 30 || (n > 49 && n < 90) || n > 107) << "colour parameter " << n;
}

TEST_F(WithDocument, TruecolorGivesThePcPalette) {
  PtyOptions o = main_screen_options();
  o.environment["COLORTERM"] = "truecolor";
  PtyProgram p(o);
  wait_ready(p);
  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  // Esc leaves the screen cleared in light grey on black.
  EXPECT_EQ(p.cell(12, 40).bg, TermColour::of_rgb(0, 0, 0));
  EXPECT_EQ(p.cell(12, 40).fg, TermColour::of_rgb(0xAA, 0xAA, 0xAA));
  EXPECT_NE(p.output().find("38;2;170;170;170"), std::string::npos);
  EXPECT_EQ(p.output().find("[37"), std::string::npos) << "no indexed colours";
}

TEST_F(WithDocument, TheLocaleDecidesBetweenGlyphsAndAsciiStandIns) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> locale;
    bool utf8;
  } cases[] = {
      {"LC_ALL=C", {{"LC_ALL", "C"}}, false},
      {"LANG=C.UTF-8", {{"LANG", "C.UTF-8"}}, true},
      // A locale that is not installed still names its character set.
      {"LANG of a locale not installed", {{"LANG", "xx_YY.UTF-8"}}, true},
      {"LC_ALL over LANG", {{"LC_ALL", "xx_YY.ISO-8859-1"}, {"LANG", "C.UTF-8"}}, false},
  };
  for (const Case& c : cases) {
    PtyOptions o = options();
    for (const auto& [name, value] : c.locale) o.environment[name] = value;
    PtyProgram p(o);
    wait_ready(p);
    const std::string legend =
        c.utf8 ? "PgDn, ↑, ↓, ←, →, Ctrl←(←x10)" : "PgDn, ^, v, <, >, Ctrl<(<x10)";
    EXPECT_NE(p.row_text(25).find(legend), std::string::npos) << c.what << "\n" << p.dump();
    p.press("\x1b");
    EXPECT_EQ(describe(p.wait_exit()), "exit status 0") << c.what;
    if (!c.utf8) {
      for (const unsigned char ch : p.output()) ASSERT_LT(ch, 0x80) << c.what;
    }
  }
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(WithDocument, EachToneRingsTheBellOnceOrPlaysOnTheLinuxConsole) {
  struct Case {
    const char* term;
    const char* tone;  // what one tone of 40 Hz for 2 ticks sends
  } cases[] = {
      {"xterm-256color", "\a"},
      {"linux", "\x1b[10;40]\x1b[11;109]\a"},  // a pseudo-terminal has no speaker of its own
  };
  for (const Case& c : cases) {
    PtyOptions o = options();
    o.term = c.term;
    PtyProgram p(o);
    wait_ready(p);
    p.press("x");  // not a command: the low tone
    p.wait_until([&] { return count_of(p.output(), c.tone) == 1; }, PtyProgram::default_deadline,
                 c.term);
    p.press("y");
    p.wait_until([&] { return count_of(p.output(), c.tone) == 2; }, PtyProgram::default_deadline,
                 c.term);
    p.press("\x1b");
    EXPECT_EQ(describe(p.wait_exit()), "exit status 0") << c.term;
    EXPECT_EQ(count_of(p.output(), "\a"), 2u) << c.term;
    if (std::string(c.term) == "linux") {
      EXPECT_NE(p.output().rfind("\x1b[10]\x1b[11]"), std::string::npos)
          << "the bell's own tone back";
    }
  }
}

TEST_F(WithDocument, OnTheMainScreenEscLeavesTheScreenClearedLightGreyOnBlack) {
  PtyProgram p(main_screen_options());
  wait_ready(p);
  EXPECT_FALSE(all_cells(p, blank_on_black)) << "the viewer's frame is drawn";
  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_TRUE(all_cells(p, blank_on_black)) << p.dump();
  EXPECT_EQ(p.cursor_row(), 1);
  EXPECT_EQ(p.cursor_column(), 1);
  EXPECT_TRUE(p.cursor_visible());
}

TEST_F(WithDocument, KeysThatAreNoCommandDoNotEndTheProgram) {
  const char* inputs[] = {
      "\x1b[A",                                // Up
      "\x1b[1;5D",                             // Ctrl+Left
      "\x1bOP",                                // F1
      "\x1b[15~",                              // F5
      "\x1b[<0;10;5M",                         // a mouse report
      "\x1b[M !!",                             // an old mouse report
      "\x1b[200~text \x1b with esc\x1b[201~",  // a paste
      "\x1bx",                                 // Alt+x
      "\xc3\xa9",                              // a UTF-8 character
      "\x1b[27;5;9~",                          // a modifyOtherKeys form
  };
  PtyProgram p(options());
  wait_ready(p);
  for (const char* input : inputs) {
    p.press(input);
    ASSERT_TRUE(p.running()) << "after " << input << "\n" << p.dump();
  }
  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
}

TEST_F(WithDocument, TheKittyKeyboardProtocolMakesEscImmediateAndIsUndoneAtTheEnd) {
  struct Case {
    const char* what;
    bool kitty;
    const char* esc;
  } cases[] = {
      {"kitty terminal, Esc as CSI 27 u", true, "\x1b[27u"},
      {"kitty terminal, a plain ESC", true, "\x1b"},
      {"other terminal", false, "\x1b"},
  };
  for (const Case& c : cases) {
    PtyOptions o = options();
    o.kitty_keyboard = c.kitty;
    PtyProgram p(o);
    wait_ready(p);
    const std::size_t push = p.output().find("\x1b[>1u");
    EXPECT_EQ(push != std::string::npos, c.kitty) << c.what;
    p.press(c.esc);
    EXPECT_EQ(describe(p.wait_exit()), "exit status 0") << c.what;
    const std::size_t pop = p.output().rfind("\x1b[<u");
    EXPECT_EQ(pop != std::string::npos, c.kitty) << c.what;
    if (c.kitty) {
      EXPECT_GT(pop, push) << c.what;
    }
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now())) << c.what;
    EXPECT_EQ(first_foreign_control(p.output()), "") << c.what;
  }
}

TEST_F(WithDocument, ATerminalThatGoesAwayEndsTheProgram) {
  PtyProgram p(options());
  wait_ready(p);
  p.hang_up();
  const ExitStatus status = p.wait_exit();
  EXPECT_TRUE((status.exited && status.code == 70) || status.signal == SIGHUP) << describe(status);
}

}  // namespace
}  // namespace ziruda::test
