// Terminal faults, on the real binary in a pseudo-terminal: the viewer ended by signals at
// random moments, stopped and continued, facing a terminal that stops reading or goes away, and
// keys whose escape sequences arrive in pieces. Whatever happens, the terminal's modes are given
// back as they were found, and the viewer never spins.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/process_stat.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

using namespace std::chrono_literals;

const std::string page_down = "\x1b[6~", page_up = "\x1b[5~", esc = "\x1b";

struct Viewer {
  TempDir dir;
  std::unique_ptr<PtyProgram> p;
  Viewer() {
    dir.write("ZIRUDA.TXT", shipped_document());
    PtyOptions o;
    o.directory = dir.path();
    p = std::make_unique<PtyProgram>(o);
  }
  // In raw mode with its first page drawn, waiting for a key.
  void wait_ready() {
    p->wait_for_raw_mode();
    p->wait_until([&] { return p->row_text(1).find("Line:") != std::string::npos; },
                  PtyProgram::default_deadline, "the frame");
    p->settle();
  }
  // Keys typed one by one, each after the viewer took the one before, without reading any of
  // its output meanwhile: a terminal that has stopped reading.
  void type_unread(int keys) {
    for (int i = 0; i < keys; ++i) {
      p->send(i % 2 ? page_up : page_down);
      std::this_thread::sleep_for(2ms);
    }
  }
};

struct Ending {
  const char* name;
  int signal;
  int moment;  // 0: as soon as started; 1: with the first page shown; 2: while paging
};

void PrintTo(const Ending& e, std::ostream* os) {
  *os << e.name;
}

class EndedBySignal : public ::testing::TestWithParam<Ending> {};

TEST_P(EndedBySignal, TerminalModesComeBack) {
  const Ending& e = GetParam();
  if (e.moment == 0 && under_valgrind()) GTEST_SKIP() << "valgrind loses a signal sent before exec";
  std::mt19937 random(1234u + unsigned(e.signal * 7 + e.moment));
  for (int round = 0; round < 3; ++round) {
    Viewer v;
    if (e.moment == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    } else {
      v.wait_ready();
      if (e.moment == 2) {
        for (int i = 0; i < 20; ++i) v.p->send(i % 3 ? page_down : page_up);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 30));
      }
    }
    v.p->kill(e.signal);
    const ExitStatus status = v.p->wait_exit();
    EXPECT_FALSE(v.p->running()) << "round " << round;
    EXPECT_TRUE(same_modes(v.p->modes_now(), v.p->modes_at_start()))
        << "round " << round << ", " << describe(status);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, EndedBySignal,
    ::testing::Values(Ending{"term_at_start", SIGTERM, 0}, Ending{"term_shown", SIGTERM, 1},
                      Ending{"term_paging", SIGTERM, 2}, Ending{"hup_at_start", SIGHUP, 0},
                      Ending{"hup_shown", SIGHUP, 1}, Ending{"hup_paging", SIGHUP, 2},
                      Ending{"int_at_start", SIGINT, 0}, Ending{"int_shown", SIGINT, 1},
                      Ending{"int_paging", SIGINT, 2}, Ending{"quit_shown", SIGQUIT, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Stopped (by a signal from outside, or by Ctrl+Z typed) the viewer gives the terminal back;
// continued, it takes it again and draws the whole screen anew.
TEST(StopAndContinue, TerminalGivenBackThenScreenRepainted) {
  if (under_valgrind()) GTEST_SKIP() << "valgrind does not stop a program that raises SIGTSTP";
  for (const bool typed : {false, true}) {
    Viewer v;
    v.wait_ready();
    v.p->press(page_down);
    const std::string row1 = v.p->row_text(1), row2 = v.p->row_text(2);
    if (typed)
      v.p->send("\x1a");
    else
      v.p->kill(SIGTSTP);
    ASSERT_TRUE(v.p->wait_until([&] { return process_state(v.p->pid()) == 'T'; },
                                PtyProgram::default_deadline, "the viewer stopped"));
    EXPECT_TRUE(same_modes(v.p->modes_now(), v.p->modes_at_start())) << "modes while stopped";
    v.p->scribble("\x1b[2J\x1b[Hshell output");
    v.p->kill(SIGCONT);
    EXPECT_TRUE(
        v.p->wait_until([&] { return v.p->row_text(1) == row1 && v.p->row_text(2) == row2; },
                        PtyProgram::default_deadline, "the screen drawn again"));
    v.p->press(esc);
    EXPECT_EQ(describe(v.p->wait_exit()), describe(ExitStatus{true, 0, 0}));
    EXPECT_TRUE(same_modes(v.p->modes_now(), v.p->modes_at_start()));
  }
}

// A terminal that stops reading blocks the viewer's output: the viewer waits without using the
// processor, and carries on once the terminal reads again.
TEST(TerminalNotReading, ViewerWaitsWithoutSpinning) {
  Viewer v;
  v.wait_ready();
  v.type_unread(150);
  const long long before = cpu_ticks(v.p->pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LE(cpu_ticks(v.p->pid()) - before, 10) << "ticks of CPU used while blocked";
  v.p->press(esc);
  EXPECT_EQ(describe(v.p->wait_exit(10000ms)), describe(ExitStatus{true, 0, 0}));
  EXPECT_TRUE(same_modes(v.p->modes_now(), v.p->modes_at_start()));
}

// The terminal goes away (its window closed): the viewer ends, whether it waits for a key or is
// blocked writing to the terminal.
TEST(TerminalGone, ViewerEnds) {
  for (const bool blocked : {false, true}) {
    Viewer v;
    v.wait_ready();
    if (blocked) v.type_unread(150);
    const pid_t pid = v.p->pid();
    v.p->hang_up();
    v.p->wait_exit();
    EXPECT_FALSE(v.p->running()) << (blocked ? "blocked" : "waiting") << ": state "
                                 << process_state(pid) << ", CPU ticks " << cpu_ticks(pid);
  }
}

// Escape sequences cut over several reads decode as the whole sequence; a piece that ends in
// ESC is not taken for the Esc key. Each piece goes in once the viewer has read the one before;
// the rest of a sequence belongs to it when it comes within the viewer's escape timeout (40 ms)
// of its start. A try in which the harness itself took longer than that between two pieces (a
// loaded machine) proves nothing either way and is made again with a new viewer.
TEST(KeyFragments, SplitSequencesDecodeTheSame) {
  struct Case {
    std::vector<std::string> parts;
    bool scrolled;  // after the key the left marker shows ←
  };
  const Case cases[] = {
      {{"\x1b", "[C"}, true},     {{"\x1b[", "D"}, false}, {{"\x1b", "[", "1;5", "C"}, true},
      {{"\x1b[1", ";5D"}, false}, {{"\x1bO", "C"}, true},  {{"\x1b", "OD"}, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.parts[0] + c.parts[1];
    bool proved = false;
    for (int attempt = 0; attempt < 10 && !proved; ++attempt) {
      Viewer v;
      v.wait_ready();
      if (!c.scrolled) v.p->press("\x1b[C");  // a column to the right, to come back from
      if (!v.p->press_in_pieces(c.parts)) continue;
      proved = true;
      EXPECT_TRUE(v.p->running()) << name << ": a piece of a sequence was taken for Esc";
      const std::string marker = c.scrolled ? "\u2190" : " ";
      EXPECT_EQ(v.p->row_text(1).rfind(marker, 0), 0u) << name << "\n" << v.p->dump();
      v.p->press(esc);
      EXPECT_EQ(describe(v.p->wait_exit()), describe(ExitStatus{true, 0, 0}));
    }
    EXPECT_TRUE(proved) << name << ": never sent within the escape timeout";
  }
}

}  // namespace
}  // namespace ziruda::test
