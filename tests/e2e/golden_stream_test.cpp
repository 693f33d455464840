// Every byte the real program writes to the terminal, run by run, against the streams kept in
// golden_streams/<case>.bin: the manual with every command key, each colour adapter and the
// ASCII stand-ins, a resize, a stop and resume, documents of odd bytes, the framed fatal ends,
// the error report and the refusals. Any change in what reaches the terminal shows here, to the
// byte; a change that means to alter the bytes rewrites the files with ZIRUDA_UPDATE_GOLDEN=1
// and commits them with it.
//
// Each key goes in only once the program has settled after the one before, so a run's stream
// is the same every time; the few parts that may vary are evened out by normalised() alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/verify.h"
#include "support/process_stat.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

// The keys as the terminal sends them.
constexpr const char *home = "\x1b[H", *end = "\x1b[F", *page_up = "\x1b[5~",
                     *page_down = "\x1b[6~", *up = "\x1b[A", *down = "\x1b[B", *left = "\x1b[D",
                     *right = "\x1b[C", *ctrl_left = "\x1b[1;5D", *ctrl_right = "\x1b[1;5C",
                     *esc = "\x1b";

// What a run does, in order, each step after the program has settled from the one before.
struct Action {
  enum Kind {
    key,          // send `text` (the last Esc or key of a run is followed by the wait for the end)
    resize,       // the terminal becomes `rows` x `columns` (another size than before)
    stop_resume,  // Ctrl+Z from the shell's side (SIGTSTP), then the shell's fg (SIGCONT)
    cut_short,    // the document loses all but its first 32767 bytes
  } kind;
  std::string text;
  int rows = 0, columns = 0;
};

Action press(const char* text) {
  return {Action::key, text};
}
Action resize_to(int rows, int columns) {
  return {Action::resize, "", rows, columns};
}
const Action stop_and_resume{Action::stop_resume, ""}, cut_short{Action::cut_short, ""};

// A document of exactly the size the program accepts: `pattern` repeated and cut there.
std::string of_accepted_size(const std::string& pattern) {
  std::string doc;
  while (doc.size() < std::size_t(expected_document_size)) doc += pattern;
  doc.resize(std::size_t(expected_document_size));
  return doc;
}

// Lines joined by a VT or FF before their line feed, comment lines, rules, colour codes left
// open and CR-less line ends.
std::string joined_lines_document() {
  std::string pattern;
  for (int n = 1; n <= 40; ++n) {
    const std::string num = std::to_string(n);
    pattern += "Line " + num + " joined\v to the next\r\n";
    pattern += "\f rule " + num + "\r\n";
    pattern += "\vcomment " + num + "\r\n";
    pattern += "\x01open yellow " + num + "\n";
    pattern += "\x02light red\x02 and a wide line" + std::string(std::size_t(n * 3), '.') + "\r\n";
    pattern += "\f\x0f\r\n";
  }
  return of_accepted_size(pattern);
}

std::string every_byte_document() {
  std::string pattern;
  for (int b = 0; b < 256; ++b) pattern += char(b);
  return of_accepted_size(pattern + "\r\n");
}

struct Case {
  const char* name;  // also the golden file's name
  // The document in the program's folder; nullptr: none.
  std::function<std::string()> document = shipped_document;
  std::map<std::string, std::string> environment = {};
  std::string term = "xterm-256color";
  int rows = 25, columns = 80;
  bool kitty_keyboard = false;
  // The program ends by itself before any key (a refusal).
  bool refused = false;
  std::vector<Action> actions = {};
  int status = 0;  // the exit status at the end
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {.name = "manual_every_key",
       .actions = {press(page_down),  press(page_down), press(page_down), press(down),
                   press(down),       press(up),        press(right),     press(right),
                   press(ctrl_right), press(left),      press(ctrl_left), press(end),
                   press(page_up),    press(up),        press(down),      press(page_down),
                   press(home),       press(up),        press(page_up),   press(left),
                   press(end),        press(home),      press(esc)}},
      {.name = "manual_refused_key_tone", .actions = {press(down), press("x"), press(esc)}},
      {.name = "manual_refused_key_tone_linux",
       .term = "linux",
       .actions = {press("x"), press(esc)}},
      {.name = "manual_monochrome",
       .environment = {{"NO_COLOR", "1"}},
       .actions = {press(page_down), press(right), press(end), press(home), press(esc)}},
      {.name = "manual_truecolor",
       .environment = {{"COLORTERM", "truecolor"}},
       .actions = {press(page_down), press(right), press(end), press(home), press(esc)}},
      {.name = "manual_ascii_terminal",
       .environment = {{"LC_ALL", "C"}},
       .actions = {press(page_down), press(right), press(end), press(esc)}},
      {.name = "manual_kitty_keyboard",
       .kitty_keyboard = true,
       .actions = {press(down), press("\x1b[27u")}},
      {.name = "manual_resize",
       .actions = {press(down), resize_to(30, 100), press(down), resize_to(25, 80), press(up),
                   press(esc)}},
      {.name = "manual_stop_and_resume",
       .actions = {press(down), stop_and_resume, press(down), press(esc)}},
      {.name = "joined_lines",
       .document = joined_lines_document,
       .actions = {press(page_down), press(down), press(right), press(ctrl_right), press(end),
                   press(page_up), press(home), press(esc)}},
      {.name = "every_byte_value",
       .document = every_byte_document,
       .actions = {press(page_down), press(ctrl_right), press(end), press(home), press(esc)}},
      {.name = "fatal_missing_document",
       .document = nullptr,
       .actions = {press("q")},
       .status = 99},
      {.name = "fatal_wrong_size",
       .document = [] { return std::string("x"); },
       .actions = {press("q")},
       .status = 97},
      {.name = "error_report_document_cut_short",
       .actions = {press(down), cut_short, press(end), press("x")},
       .status = 70},
      {.name = "refusal_24_rows", .rows = 24, .refused = true, .status = 1},
      {.name = "refusal_no_term", .term = "", .refused = true, .status = 1},
      {.name = "refusal_40_columns", .columns = 60, .refused = true, .status = 1},
  };
  return all;
}

// The parts of a stream that may rightly differ between two runs or two builds, evened out:
//
// - The error report's "at Counter L": L names the source file and line of the failing call,
//   and moving code moves it. Its digits become "#" (the count of digits is kept, since the
//   line is centred by its length). Which file raised the error is checked on its own by
//   FatalEnd.ADocumentCutShortWhileShownGivesTheErrorReportWhichStaysAfterTheEnd and the
//   error-location tests.
//
// Nothing else varies: every key waits for the program to settle, the tones here are each one
// due at once, and the terminal's answers to the program's queries never reach the stream.
std::string normalised(std::string stream) {
  const std::string counter = " at Counter";
  for (std::size_t at = stream.find(counter); at != std::string::npos;
       at = stream.find(counter, at + 1)) {
    std::size_t i = at + counter.size();
    if (i < stream.size() && (stream[i] == ' ' || stream[i] == '-')) ++i;  // the sign
    for (; i < stream.size() && stream[i] >= '0' && stream[i] <= '9'; ++i) stream[i] = '#';
  }
  return stream;
}

// Waits for output beyond `before`, then for the program to settle.
void settle_after(PtyProgram& p, std::size_t before, const std::string& what) {
  p.wait_until([&] { return p.output().size() > before; }, PtyProgram::default_deadline, what);
  p.settle();
}

// One run of `c`: the program's whole output, and its exit status.
std::string run(const Case& c, const TempDir& dir) {
  PtyOptions o;
  o.directory = dir.path();
  o.rows = c.rows;
  o.columns = c.columns;
  o.term = c.term;
  o.environment = c.environment;
  o.kitty_keyboard = c.kitty_keyboard;
  PtyProgram p(o);
  if (!c.refused) {
    // Started: the cursor hidden once the first screen (the page or a framed message) is drawn.
    p.wait_until([&] { return !p.cursor_visible(); }, PtyProgram::default_deadline, "the start");
    p.settle();
  }
  for (std::size_t i = 0; i < c.actions.size(); ++i) {
    const Action& a = c.actions[i];
    const bool last = i + 1 == c.actions.size();
    const std::size_t before = p.output().size();
    switch (a.kind) {
      case Action::key:
        if (last)
          p.send(a.text);
        else
          p.press(a.text);
        break;
      case Action::resize:
        // The kernel's signal alone: with the harness's own as well, the program may take
        // the two as one resize or as two, and repaint once or twice.
        p.resize(a.rows, a.columns, false);
        settle_after(p, before, "the repaint after the resize");
        break;
      case Action::stop_resume:
        p.kill(SIGTSTP);
        p.wait_until([&] { return process_state(p.pid()) == 'T' && p.cursor_visible(); },
                     PtyProgram::default_deadline, "the stop");
        {
          const std::size_t stopped_at = p.output().size();
          p.kill(SIGCONT);
          p.wait_for_raw_mode();
          settle_after(p, stopped_at, "the repaint after the resume");
        }
        break;
      case Action::cut_short: {
        const std::string file = dir.path() + "/ZIRUDA.TXT";
        EXPECT_EQ(truncate(file.c_str(), 32767), 0) << c.name;
        break;
      }
    }
  }
  EXPECT_EQ(describe(p.wait_exit()), "exit status " + std::to_string(c.status)) << c.name;
  return p.output();
}

// Bytes with the unprintable ones escaped, for a failure message.
std::string escaped(const std::string& bytes) {
  std::string out;
  for (const unsigned char b : bytes) {
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7f) {
      out += char(b);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

// "" when the streams agree, else where they first differ, with the bytes around that place.
std::string first_difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const std::size_t from = at < 60 ? 0 : at - 60;
  auto rest = [&](const std::string& s) {
    return at >= s.size() ? std::string("(the stream ends here)") : escaped(s.substr(at, 60));
  };
  std::ostringstream out;
  out << "the streams first differ at byte " << at << " (golden " << expected.size()
      << " bytes, this run " << actual.size()
      << ")\n  before it:        " << escaped(expected.substr(from, at - from))
      << "\n  golden from it:   " << rest(expected) << "\n  this run from it: " << rest(actual);
  return out.str();
}

std::string golden_path(const Case& c) {
  return std::string(ZIRUDA_SOURCE_DIR) + "/tests/e2e/golden_streams/" + c.name + ".bin";
}

bool updating() {
  const char* update = std::getenv("ZIRUDA_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// How many times each case runs: the stream must come out the same every time. More with
// ZIRUDA_GOLDEN_REPEAT=n, to look for streams that are not reproducible.
int repeats() {
  const char* n = std::getenv("ZIRUDA_GOLDEN_REPEAT");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : 1;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class GoldenStream : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenStream, TheProgramWritesTheSameBytes) {
  const Case& c = GetParam();
  if (c.name == std::string("manual_stop_and_resume") && under_valgrind())
    GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP";
  for (int round = 0; round < repeats(); ++round) {
    TempDir dir;
    if (c.document) dir.write("ZIRUDA.TXT", c.document());
    const std::string actual = normalised(run(c, dir));
    if (updating()) {
      std::ofstream(golden_path(c), std::ios::binary) << actual;
      return;
    }
    std::ifstream in(golden_path(c), std::ios::binary);
    ASSERT_TRUE(in.good()) << c.name << ": no golden file " << golden_path(c)
                           << " (run with ZIRUDA_UPDATE_GOLDEN=1 to make it)";
    std::stringstream expected;
    expected << in.rdbuf();
    const std::string difference = first_difference(expected.str(), actual);
    if (!difference.empty()) {
      const std::string kept =
          std::string(ZIRUDA_BINARY_DIR) + "/golden_stream_" + c.name + ".failed.bin";
      std::ofstream(kept, std::ios::binary) << actual;
      FAIL() << c.name << " (round " << round + 1 << "): " << difference << "\n  (rewrite "
             << golden_path(c)
             << " with ZIRUDA_UPDATE_GOLDEN=1 if the change is meant; this run's stream is in "
             << kept << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenStream, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ziruda::test
