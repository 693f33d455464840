// The command line read the GNU way, and names from outside quoted before they reach a terminal.
#include "program/options.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "program/quote.h"

namespace ziruda {
namespace {

using Action = Options::Action;

// What bash writes for `script`.
std::string bash_prints(const std::string& script) {
  // The child writes into out[1] and this process reads from out[0].
  int out[2];
  if (::pipe(out) != 0) return "(no pipe)";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child before bash starts: the pipe's write end becomes its standard
  // output, and the read end it does not need is closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The script is passed as a C string and would end at a NUL, so a name tested through it cannot
  // contain one.
  const char* argv[] = {"bash", "-c", script.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawnp(&pid, "bash", &actions, nullptr, const_cast<char* const*>(argv), environ);
  // This process then closes its own write end. While that stayed open, the read loop would never
  // see the end of the output. If bash could not be started, the loop ends at once with nothing
  // read.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string back;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    back.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  // Reaps the child. Its exit status is not examined, since a failing script shows in the text
  // returned.
  if (spawned == 0) ::waitpid(pid, &status, 0);
  return back;
}

// Arguments are taken from left to right, and the first help, version or error settles the
// outcome: --help before --bogus gives help, and the other order gives a usage error. A preview
// name read before --help is dropped. A long option may be shortened, as --he and --pre show.
TEST(Options, EachCommandLineGivesItsActionOrAUsageError) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    const char* preview;  // nullptr: none
    const char* error;    // the usage error's text, exactly
  } cases[] = {
      {{}, Action::view, nullptr, ""},
      {{"--help"}, Action::help, nullptr, ""},
      {{"--he"}, Action::help, nullptr, ""},
      {{"--version"}, Action::version, nullptr, ""},
      {{"--v"}, Action::version, nullptr, ""},
      {{"--preview", "doc/ZIRUDA.TXT"}, Action::view, "doc/ZIRUDA.TXT", ""},
      {{"--preview=doc/a b.txt"}, Action::view, "doc/a b.txt", ""},
      {{"--pre", "x.txt"}, Action::view, "x.txt", ""},
      // An option's argument is taken whatever it looks like.
      {{"--preview", "--help"}, Action::view, "--help", ""},
      {{"--preview", "x", "--help"}, Action::help, nullptr, ""},
      {{"--help", "--bogus"}, Action::help, nullptr, ""},
      {{"--bogus", "--help"}, Action::usage_error, nullptr, "unknown option '--bogus'"},
      {{"-h"}, Action::help, nullptr, ""},
      {{"-V"}, Action::version, nullptr, ""},
      {{"-v"}, Action::usage_error, nullptr, "unknown option '-v'"},
      {{"-hV"}, Action::usage_error, nullptr, "unknown option '-hV'"},
      {{"notes.txt"},
       Action::usage_error,
       nullptr,
       "unexpected argument 'notes.txt'; to view a file of your own: ziruda --preview FILE"},
      {{"-"},
       Action::usage_error,
       nullptr,
       "unexpected argument '-'; to view a file of your own: ziruda --preview FILE"},
      {{"--", "--help"},
       Action::usage_error,
       nullptr,
       "unexpected argument '--help'; to view a file of your own: ziruda --preview FILE"},
      {{"--preview", "a", "x"},
       Action::usage_error,
       nullptr,
       "unexpected argument 'x'; to view a file of your own: ziruda --preview FILE"},
      {{"--preview"}, Action::usage_error, nullptr, "option '--preview' needs a FILE"},
      {{"--preview="}, Action::usage_error, nullptr, "--preview needs a FILE, not an empty name"},
      {{"--preview", "a", "--preview", "b"},
       Action::usage_error,
       nullptr,
       "only one --preview FILE"},
      {{"--help=yes"}, Action::usage_error, nullptr, "option '--help' takes no argument"},
      {{"--"}, Action::view, nullptr, ""},
      // A control character in an argument never reaches the terminal raw.
      {{"\x1b[2J"},
       Action::usage_error,
       nullptr,
       "unexpected argument $'\\033''[2J'; to view a file of your own: ziruda --preview FILE"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep the arguments apart in a failure message, even those holding blanks.
    for (const auto& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const Options o = parse_options(c.args);
    EXPECT_EQ(o.action, c.action);
    // Also requires the preview to be absent for help, version and usage errors.
    EXPECT_EQ(o.preview.has_value(), c.preview != nullptr);
    // The check above does not stop the test, so the option is tested again before it is
    // dereferenced.
    if (c.preview != nullptr && o.preview) {
      EXPECT_EQ(*o.preview, c.preview);
    }
    EXPECT_EQ(o.error, c.error);
  }
}

TEST(Options, HelpAndVersionGoToStandardOutputAUsageErrorToStandardError) {
  // A status of nullopt means there is no answer and the viewer is to run.
  struct Case {
    std::vector<std::string> args;
    std::optional<ExitStatus> status;
    const char* out_starts;  // "" for nothing
    const char* err;
  } cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--help"}, ExitStatus::ok, "Usage: ziruda [--preview FILE]\n", ""},
      {{"--version"}, ExitStatus::ok, "ziruda 1.0\n", ""},
      {{"--bogus"},
       ExitStatus::usage,
       "",
       "ziruda: unknown option '--bogus'\n"
       "Usage: ziruda [--preview FILE]\n"
       "Try 'ziruda --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
    const auto answer = answer_without_viewer(parse_options(c.args), true);
    const std::string out = answer ? answer->out : "", err = answer ? answer->err : "";
    EXPECT_EQ(answer ? std::optional<ExitStatus>(answer->status) : std::nullopt, c.status);
    EXPECT_TRUE(out.starts_with(c.out_starts)) << out;
    // Every text starts with an empty string, so the check above cannot prove that nothing was
    // written. This one does.
    EXPECT_EQ(out.empty(), *c.out_starts == '\0');
    EXPECT_EQ(err, c.err);
  }
}

TEST(Options, HelpNamesTheInstalledManualAndEveryExitStatus) {
  // The blank in the folder's name makes the help quote the path, so it can be pasted into a
  // shell.
  const std::string help = help_text("/opt/my docs/share/ziruda/ZIRUDA.TXT", true);
  EXPECT_NE(help.find("installed as\n  '/opt/my docs/share/ziruda/ZIRUDA.TXT'\n"
                      "To read it, type this in any directory without a ZIRUDA.TXT of its own:\n"
                      "  ziruda\n"),
            std::string::npos)
      << help;
  EXPECT_EQ(help_text("", true).find("  ziruda\n"), std::string::npos)
      << "no manual installed: nothing to type for it";
  // The blank after the number keeps status 1 from being found in the line for 130.
  for (const int status : {0, 1, 2, 70, 71, 97, 99, 130})
    EXPECT_NE(help.find("\n  " + std::to_string(status) + " "), std::string::npos) << status;
  // Both whole texts are measured line by line, with the newline not counted. The walk relies on
  // each text ending in a newline.
  for (const std::string_view line : {help, help_text("", true)})
    for (std::size_t at = 0, next; at < line.size(); at = next + 1) {
      next = line.find('\n', at);
      EXPECT_LE(next - at, 80u) << line.substr(at, next - at);
    }
}

// A name with nothing special stays bare, and an empty one becomes a pair of quotes. Otherwise
// printable runs go into single quotes and other bytes become octal escapes in $'...': the newline
// in a\nb is byte 10, written \012. Without UTF-8 the two bytes of a letter such as C3 9C are
// escaped too, as \303\234.
TEST(Quote, NamesComeOutAsAShellTakesThemWithNothingATerminalActsOn) {
  // Some literals are split after a hex escape because the escape would take in following letters
  // such as b and e as further digits.
  struct Case {
    std::string text;
    bool utf8;
    std::string quoted;
  } cases[] = {
      {"/home/u/docs/ZIRUDA.TXT", true, "/home/u/docs/ZIRUDA.TXT"},
      {"", true, "''"},
      {"my docs", true, "'my docs'"},
      {"it's", true, "'it'\\''s'"},
      {"a\nb", true, "'a'$'\\012''b'"},
      {"\x1b]0;title\x07", true, "$'\\033'']0;title'$'\\007'"},
      {"\x7f", true, "$'\\177'"},
      {"\xc3\x9c"
       "bersicht",
       true,
       "'\xc3\x9c"
       "bersicht'"},
      {"\xc3\x9c"
       "bersicht",
       false, "$'\\303\\234''bersicht'"},
      {"\xc2\x9b"
       "2J",
       true, "$'\\302\\233''2J'"},  // C1 CSI as UTF-8
      {"\xe2\x80\xae"
       "txt",
       true, "$'\\342\\200\\256''txt'"},             // right-to-left override
      {"\xff\xc3", true, "$'\\377\\303'"},           // no well-formed character
      {"\xe0\x80\x80", true, "$'\\340\\200\\200'"},  // overlong
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quoted(c.text, c.utf8), c.quoted);
  }
}

// Whatever a name holds, bash reads the quoted form back as the name's bytes.
TEST(Quote, BashReadsEveryQuotedNameBackAsItWas) {
  // Holds what a shell would otherwise act on: quotes, a variable, a command substitution and a
  // backslash.
  std::vector<std::string> names = {"a'b'c", "'", "''", "$HOME", "`id`", "a\\b", "-n", "\xc3\x9c"};
  std::string every_byte;
  // Starts at 1 because neither a file name nor a shell argument can hold a NUL.
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  names.push_back(every_byte);
  for (const bool utf8 : {true, false})
    for (const std::string& name : names) {
      const std::string q = quoted(name, utf8);
      for (const char ch : q) {
        const auto byte = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up may stay as they are only when the terminal takes UTF-8.
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && (utf8 || byte < 0x80)) << q;
      }
      // The name follows the %s format, so printf treats -n as data. Reading the pipe directly
      // also keeps trailing newlines, which $(...) would drop.
      EXPECT_EQ(bash_prints("printf %s " + q), name) << q;
    }
}

}  // namespace
}  // namespace ziruda
