// Terminal faults, on the real binary in a pseudo-terminal: the viewer ended by signals at any
// moment, stopped and continued, facing a terminal that stops reading or goes away, and keys
// whose escape sequences arrive in pieces. Whatever happens, the terminal's modes are given
// back as they were found and the viewer never spins.
#include <gtest/gtest.h>
#include <pty.h>

#include <random>

#include "e2e/reliability_job.h"
#include "support/temp_dir.h"

namespace ziruda {
namespace {

using reliability::ViewerJob;

// The modes of a fresh pseudo-terminal: what the viewer finds, and must leave.
termios fresh_modes() {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  termios t{};
  if (openpty(&master, &slave, nullptr, nullptr, &size) == 0) {
    tcgetattr(master, &t);
    close(master);
    close(slave);
  }
  return t;
}

std::string differences(const termios& a, const termios& b) {
  std::string d;
  if (a.c_iflag != b.c_iflag) d += " iflag";
  if (a.c_oflag != b.c_oflag) d += " oflag";
  if (a.c_cflag != b.c_cflag) d += " cflag";
  if (a.c_lflag != b.c_lflag) d += " lflag";
  for (int i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i]) d += " c_cc[" + std::to_string(i) + "]";
  return d;
}

const std::string page_down = "\x1b[6~", page_up = "\x1b[5~", esc = "\x1b";

struct Folder {
  test::TempDir dir;
  Folder() { dir.write("ZIRUDA.TXT", test::shipped_document()); }
  const std::string& path() const { return dir.path(); }
};

// The viewer is up: raw modes, and the frame on row 1.
bool viewer_shown(ViewerJob& job) {
  return job.raw() && job.row(1).find("Line:") != std::string::npos;
}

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
  std::mt19937 random(1234 + e.signal * 7 + e.moment);
  for (int round = 0; round < 3; ++round) {
    Folder folder;
    ViewerJob job(folder.path());
    if (e.moment == 0) {
      job.pump(int(random() % 20));
    } else {
      ASSERT_TRUE(job.wait_for([&] { return viewer_shown(job); })) << job.row(1);
      if (e.moment == 2) {
        for (int i = 0; i < 20; ++i) job.send(i % 3 ? page_down : page_up);
        job.pump(int(random() % 30));
      }
    }
    kill(job.viewer(), e.signal);
    const auto status = job.wait_exit();
    ASSERT_TRUE(status.has_value()) << "still running after the signal, round " << round;
    EXPECT_EQ(differences(job.modes(), fresh_modes()), "") << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, EndedBySignal,
    ::testing::Values(Ending{"term_at_start", SIGTERM, 0}, Ending{"term_shown", SIGTERM, 1},
                      Ending{"term_paging", SIGTERM, 2}, Ending{"hup_at_start", SIGHUP, 0},
                      Ending{"hup_shown", SIGHUP, 1}, Ending{"hup_paging", SIGHUP, 2},
                      Ending{"int_at_start", SIGINT, 0}, Ending{"int_shown", SIGINT, 1},
                      Ending{"int_paging", SIGINT, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndedByKey, EscAndCtrlCGiveTheModesBack) {
  for (const std::string& key : {esc, std::string("\x03")}) {
    Folder folder;
    ViewerJob job(folder.path());
    ASSERT_TRUE(job.wait_for([&] { return viewer_shown(job); })) << job.row(1);
    job.send(page_down);
    job.send(key);
    const auto status = job.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, key == esc ? 0 : 130);
    EXPECT_EQ(differences(job.modes(), fresh_modes()), "");
  }
}

// Stopped (by a signal from outside, or Ctrl+Z typed), the viewer gives the terminal back; once
// continued it takes it again and draws the whole screen anew.
TEST(StopAndContinue, TerminalGivenBackThenScreenRepainted) {
  for (const bool typed : {false, true}) {
    Folder folder;
    ViewerJob job(folder.path());
    ASSERT_TRUE(job.wait_for([&] { return viewer_shown(job); })) << job.row(1);
    job.send(page_down);
    job.pump(50);
    const std::string shown_row1 = job.row(1);
    if (typed)
      job.send("\x1a");
    else
      kill(job.viewer(), SIGTSTP);
    ASSERT_TRUE(job.wait_for([&] { return job.state() == 'T'; })) << "not stopped: " << job.state();
    EXPECT_EQ(differences(job.modes(), fresh_modes()), "") << "modes while stopped";
    job.blank_screen();
    kill(job.viewer(), SIGCONT);
    ASSERT_TRUE(job.wait_for([&] { return job.raw() && job.row(1) == shown_row1; }))
        << "no repaint after continuing: " << job.row(1);
    job.send(esc);
    ASSERT_TRUE(job.wait_exit().has_value());
    EXPECT_EQ(differences(job.modes(), fresh_modes()), "");
  }
}

// A terminal that stops reading blocks the viewer's output; the viewer then waits, it does
// not spin, and it carries on once the terminal reads again.
TEST(TerminalNotReading, ViewerWaitsWithoutSpinning) {
  Folder folder;
  ViewerJob job(folder.path());
  ASSERT_TRUE(job.wait_for([&] { return viewer_shown(job); })) << job.row(1);
  // Keys enough for far more output than the terminal holds, none of it read.
  for (int i = 0; i < 400; ++i) job.send_unread(i % 2 ? page_up : page_down);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = job.cpu_ticks();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LE(job.cpu_ticks() - before, 10) << "CPU used while the terminal does not read";
  job.pump(500);
  job.send(esc);
  const auto status = job.wait_exit(10000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

// The terminal goes away (its window closed): the viewer ends, whether it was waiting for a key
// or blocked writing to the terminal.
TEST(TerminalGone, ViewerEnds) {
  for (const bool blocked : {false, true}) {
    Folder folder;
    ViewerJob job(folder.path());
    ASSERT_TRUE(job.wait_for([&] { return viewer_shown(job); })) << job.row(1);
    if (blocked)
      for (int i = 0; i < 400; ++i) job.send_unread(i % 2 ? page_up : page_down);
    job.close_terminal();
    const auto status = job.wait_exit(5000);
    EXPECT_TRUE(status.has_value()) << (blocked ? "blocked" : "waiting") << ", state "
                                    << job.state() << ", CPU ticks " << job.cpu_ticks();
  }
}

// Escape sequences cut over several reads decode as the whole sequence.
TEST(KeyFragments, SplitSequencesDecodeTheSame) {
  Folder folder;
  ViewerJob job(folder.path());
  ASSERT_TRUE(job.wait_for([&] { return viewer_shown(job); })) << job.row(1);
  struct Piece {
    std::vector<std::string> parts;
    const char* left_marker;  // after the key: the left marker shows ← or is blank
  };
  const Piece pieces[] = {
      {{"\x1b", "[C"}, "←"},    {{"\x1b[", "D"}, " "}, {{"\x1b", "[", "1;5", "C"}, "←"},
      {{"\x1b[1", ";5D"}, " "}, {{"\x1bO", "C"}, "←"}, {{"\x1b", "OD"}, " "},
  };
  for (const Piece& p : pieces) {
    for (const std::string& part : p.parts) {
      job.send(part);
      job.pump(3);
    }
    EXPECT_TRUE(job.wait_for([&] { return job.row(1).rfind(p.left_marker, 0) == 0; }, 2000))
        << p.parts[0] << "... row 1: " << job.row(1);
  }
  job.send(esc);
  const auto status = job.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << "a piece of a sequence was taken as Esc too early";
}

}  // namespace
}  // namespace ziruda
