#pragma once
// The viewer started as a shell starts a job: on a pseudo-terminal of 25 x 80, in a process
// group of its own that is the terminal's foreground group, under a parent that stays in the
// session (so that the stop signals take effect as they do under a shell). Everything the
// viewer writes is kept byte for byte and fed to libvterm, whose screen the tests read.
//
// Used by the terminal-fault tests, which need what a plain pseudo-terminal run does not give:
// the viewer's own pid under a parent, its stops and continues, its CPU time, the terminal's
// modes after it is gone, and a terminal that stops reading.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "console/cp437.h"

namespace ziruda::reliability {

class ViewerJob {
 public:
  // `dir` becomes the viewer's current directory. The terminal starts in the modes a new
  // pseudo-terminal has (canonical input with echo), which the tests compare against later.
  explicit ViewerJob(const std::string& dir, const std::string& binary = ZIRUDA_BINARY) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    parent_ = forkpty(&master_, nullptr, nullptr, &size);
    if (parent_ < 0) throw std::runtime_error("forkpty");
    if (parent_ == 0) run_parent(report[1], dir, binary);
    close(report[1]);
    if (read(report[0], &viewer_, sizeof viewer_) != sizeof viewer_) viewer_ = -1;
    close(report[0]);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    vt_ = vterm_new(25, 80);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &ViewerJob::reply, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~ViewerJob() {
    if (viewer_ > 0 && !exit_status_) kill(viewer_, SIGKILL);
    if (parent_ > 0 && !exit_status_) {
      kill(parent_, SIGKILL);
      int ignored;
      waitpid(parent_, &ignored, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
  }
  ViewerJob(const ViewerJob&) = delete;
  ViewerJob& operator=(const ViewerJob&) = delete;

  pid_t viewer() const { return viewer_; }
  const std::string& output() const { return output_; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n > 0)
        bytes.remove_prefix(std::size_t(n));
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        return;
      else
        pump(1);
    }
  }

  // Types `bytes` without reading anything the viewer writes meanwhile; what the terminal's
  // input queue cannot take is dropped.
  void send_unread(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) {
    }
  }

  // Reads what the viewer wrote for `ms` milliseconds.
  void pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 5);
      read_available();
    } while (std::chrono::steady_clock::now() < until);
  }

  // Reads until `done` holds or `ms` milliseconds have passed; says whether it held.
  bool wait_for(const std::function<bool()>& done, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      read_available();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 10);
    }
  }

  // The terminal's modes as the viewer left them (the pseudo-terminal keeps them after it).
  termios modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  bool raw() const {
    const termios t = modes();
    return (t.c_lflag & (ICANON | ECHO)) == 0;
  }

  // The glyphs of a row as UTF-8, and one cell's code page 437 byte (-1 when not in it).
  std::string row(int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += utf8_of(code_point(r, c));
    return text;
  }
  char32_t code_point(int r, int c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    return cell.chars[0] == 0 ? U' ' : char32_t(cell.chars[0]);
  }
  // Forget what is on the emulated screen, to see what the viewer draws afresh.
  void blank_screen() { vterm_screen_reset(screen_, 1); }

  // The viewer's state letter from /proc (R, S, T, Z, ...), or 0 when it is gone.
  char state() const {
    std::string stat = read_stat();
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
  }
  // CPU time the viewer has used, in clock ticks.
  long cpu_ticks() const {
    std::istringstream in(read_stat().substr(read_stat().rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

  // Waits up to `ms` for the viewer to end; its exit status (128 + n when killed by signal n).
  std::optional<int> wait_exit(int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!exit_status_) {
      read_available();
      int status = 0;
      const pid_t done = waitpid(parent_, &status, WNOHANG);
      if (done == parent_) {
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        read_available();
        break;
      }
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exit_status_;
  }

  // The terminal goes away: the master side is closed, as when a terminal window is closed.
  void close_terminal() {
    close(master_);
    master_ = -1;
  }

 private:
  [[noreturn]] static void run_parent(int report, const std::string& dir,
                                      const std::string& binary) {
    // Like a shell: stays in the session, puts the job in the foreground, waits for it.
    signal(SIGHUP, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      for (int s : {SIGHUP, SIGTTOU, SIGINT, SIGQUIT, SIGTSTP, SIGPIPE}) signal(s, SIG_DFL);
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLORTERM");
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    if (write(report, &job, sizeof job) != sizeof job) _exit(125);
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  static void reply(const char* bytes, std::size_t length, void* self) {
    auto* job = static_cast<ViewerJob*>(self);
    if (job->master_ >= 0 && write(job->master_, bytes, length) < 0) {
    }
  }

  void read_available() {
    if (master_ < 0) return;
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, std::size_t(n));
      vterm_input_write(vt_, buffer, std::size_t(n));
    }
  }

  std::string read_stat() const {
    std::ifstream in("/proc/" + std::to_string(viewer_) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  int master_ = -1;
  pid_t parent_ = -1;
  pid_t viewer_ = -1;
  std::optional<int> exit_status_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
};

}  // namespace ziruda::reliability
