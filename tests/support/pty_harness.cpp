#include "support/pty_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/platform.h"
#include "console/cp437.h"

#if ZIRUDA_LINUX
#include <pty.h>  // openpty, login_tty (glibc's libutil)
#include <sys/syscall.h>
#include <utmp.h>
#endif

namespace ziruda::test {

namespace {

using Clock = std::chrono::steady_clock;

int on_termprop(VTermProp prop, VTermValue* value, void* user) {
  auto& props = *static_cast<TerminalProperties*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) props.cursor_visible = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) props.alternate_screen = value->boolean != 0;
  return 1;
}

// Kept by pointer in the VTerm: must outlive it.
const VTermScreenCallbacks screen_callbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = on_termprop;
  return callbacks;
}();

void on_output(const char* bytes, size_t length, void* user) {
  // The terminal's answers to the program's queries go back to the program.
  const int master = *static_cast<int*>(user);
  while (length > 0) {
    const ssize_t n = write(master, bytes, length);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    bytes += n;
    length -= std::size_t(n);
  }
}

// The bytes at the end of `bytes` that start a UTF-8 character but do not finish it. libvterm
// (0.1) takes a character split between two of its input calls for two bad ones, so such a tail
// waits for the rest of the character.
std::size_t incomplete_utf8_tail(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

void set_cloexec(int fd) {
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// A pipe whose ends are closed on exec.
bool cloexec_pipe(int ends[2]) {
#if ZIRUDA_LINUX
  return pipe2(ends, O_CLOEXEC) == 0;
#else
  if (pipe(ends) != 0) return false;
  set_cloexec(ends[0]);
  set_cloexec(ends[1]);
  return true;
#endif
}

// A pseudo-terminal of the given size: openpty where there is one, else POSIX's calls.
bool open_pseudo_terminal(int& master, int& slave, const winsize& size) {
#if ZIRUDA_LINUX
  return openpty(&master, &slave, nullptr, nullptr, &size) == 0;
#else
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  const char* name = ptsname(master);
  slave = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY);
  return slave >= 0 && ioctl(slave, TIOCSWINSZ, &size) == 0;
#endif
}

// Makes `slave` the controlling terminal of a new session and the standard descriptors.
int take_as_terminal(int slave) {
#if ZIRUDA_LINUX
  return login_tty(slave);
#else
  if (setsid() < 0) return -1;
#ifdef TIOCSCTTY
  if (ioctl(slave, TIOCSCTTY, 0) != 0) return -1;
#endif
  for (int fd = 0; fd < 3; ++fd)
    if (dup2(slave, fd) < 0) return -1;
  if (slave > 2) close(slave);
  return 0;
#endif
}

TermColour colour_of(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return {};
  if (VTERM_COLOR_IS_INDEXED(&c)) return TermColour::of_index(c.indexed.idx);
  return TermColour::of_rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// The program runs as a shell would run it: in a process group of its own that is the
// terminal's foreground group, under a session leader that waits for it and ends as it ends.
// (A session leader's own group would be orphaned, and an orphaned group cannot be stopped by
// Ctrl+Z.)
[[noreturn]] void run_under_session_leader(const PtyOptions& options, int slave, int pipe_write,
                                           int error_pipe_write, int report_write) {
  if (take_as_terminal(slave) != 0) _exit(120);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  const pid_t program = fork();
  if (program < 0) _exit(121);
  if (program == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    signal(SIGTTOU, SIG_DFL);
    if (pipe_write >= 0) dup2(pipe_write, STDOUT_FILENO);
    if (options.piped_input) {
      int input[2];
      if (pipe(input) != 0) _exit(123);
      const ssize_t written =
          write(input[1], options.piped_input->data(), options.piped_input->size());
      if (written != static_cast<ssize_t>(options.piped_input->size())) _exit(123);
      close(input[1]);
      dup2(input[0], STDIN_FILENO);
      close(input[0]);
    }
    if (error_pipe_write >= 0) dup2(error_pipe_write, STDERR_FILENO);
    if (chdir(options.directory.c_str()) != 0) _exit(122);
    for (const int sig : options.ignored_signals) signal(sig, SIG_IGN);
    std::vector<std::string> env;
    for (const char* name : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = std::getenv(name);
          value != nullptr && !options.environment.count(name))
        env.push_back(std::string(name) + "=" + value);
    std::map<std::string, std::string> chosen = options.environment;
    chosen.emplace("TERM", options.term);
    chosen.emplace("LC_ALL", "C.UTF-8");
    for (const auto& [name, value] : chosen)
      if (!value.empty()) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* file = options.program.empty() ? ZIRUDA_BINARY : options.program.c_str();
    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv;
#ifdef ZIRUDA_EMULATOR
    // A cross build's viewer runs under the emulator that runs the tests (qemu-user).
    argv.push_back(const_cast<char*>(ZIRUDA_EMULATOR));
#endif
    argv.push_back(const_cast<char*>(file));
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  setpgid(program, program);
  if (options.hangup_signal_ignored) signal(SIGHUP, SIG_IGN);
  const ssize_t ignored = write(report_write, &program, sizeof program);
  (void)ignored;
  close(report_write);
  if (pipe_write >= 0) close(pipe_write);
  if (error_pipe_write >= 0) close(error_pipe_write);
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  // Ends by the same signal (core files are off).
  const int sig = WTERMSIG(status);
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace

bool under_valgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

std::string describe(const ExitStatus& s) {
  if (s.exited) return "exit status " + std::to_string(s.code);
  if (s.signal != 0) return "killed by signal " + std::to_string(s.signal);
  return "still running";
}

PtyProgram::PtyProgram(const PtyOptions& options) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.columns);
  if (!open_pseudo_terminal(master_, slave_, ws)) throw std::runtime_error("openpty");
  set_cloexec(master_);
  set_cloexec(slave_);
  tcgetattr(slave_, &modes_at_start_);
  int out_pipe[2] = {-1, -1};
  if (options.stdout_to_pipe && !cloexec_pipe(out_pipe)) throw std::runtime_error("pipe");
  int error_pipe[2] = {-1, -1};
  if (options.stderr_to_pipe && !cloexec_pipe(error_pipe)) throw std::runtime_error("pipe");
  int report[2];
  if (!cloexec_pipe(report)) throw std::runtime_error("pipe");

  const pid_t leader = fork();
  if (leader < 0) throw std::runtime_error("fork");
  if (leader == 0) {
    close(master_);
    close(report[0]);
    run_under_session_leader(options, slave_, out_pipe[1], error_pipe[1], report[1]);
  }
  leader_ = leader;
  close(report[1]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  pipe_ = out_pipe[0];
  if (pipe_ >= 0) fcntl(pipe_, F_SETFL, O_NONBLOCK);
  if (error_pipe[1] >= 0) close(error_pipe[1]);
  error_pipe_ = error_pipe[0];
  if (error_pipe_ >= 0) fcntl(error_pipe_, F_SETFL, O_NONBLOCK);
  if (read(report[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
  close(report[0]);
  fcntl(master_, F_SETFL, O_NONBLOCK);
  kitty_keyboard_ = options.kitty_keyboard;

  vt_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, on_output, &master_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &screen_callbacks, &props_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyProgram::~PtyProgram() {
  if (!status_) {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    ::kill(leader_, SIGKILL);
    int ignored;
    waitpid(leader_, &ignored, 0);
  }
  vterm_free(vt_);
  if (master_ >= 0) close(master_);
  close(slave_);
  if (pipe_ >= 0) close(pipe_);
  if (error_pipe_ >= 0) close(error_pipe_);
}

void PtyProgram::pump(int timeout_ms) {
  pollfd fds[3] = {
      {reading_ ? master_ : -1, POLLIN, 0}, {pipe_, POLLIN, 0}, {error_pipe_, POLLIN, 0}};
  poll(fds, 3, timeout_ms);  // a descriptor of -1 is passed over
  char buffer[8192];
  while (reading_) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    // What the last read left of a split character goes to the terminal with this one.
    const std::size_t from = output_.size() - incomplete_utf8_tail(output_);
    output_.append(buffer, std::size_t(n));
    if (kitty_keyboard_ &&
        std::string_view(buffer, std::size_t(n)).find("\x1b[?u") != std::string_view::npos)
      on_output("\x1b[?0u", 6, &master_);  // before libvterm answers the query that follows
    const std::size_t to = output_.size() - incomplete_utf8_tail(output_);
    vterm_input_write(vt_, output_.data() + from, to - from);
  }
  while (pipe_ >= 0) {
    const ssize_t n = read(pipe_, buffer, sizeof buffer);
    if (n <= 0) break;
    piped_.append(buffer, std::size_t(n));
  }
  while (error_pipe_ >= 0) {
    const ssize_t n = read(error_pipe_, buffer, sizeof buffer);
    if (n <= 0) break;
    piped_errors_.append(buffer, std::size_t(n));
  }
}

bool PtyProgram::reap() {
  if (status_) return true;
  int status = 0;
  if (waitpid(leader_, &status, WNOHANG) != leader_) return false;
  ExitStatus s;
  s.exited = WIFEXITED(status);
  if (s.exited) s.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) s.signal = WTERMSIG(status);
  status_ = s;
  return true;
}

bool PtyProgram::wait_until(const std::function<bool()>& condition, Duration deadline,
                            const std::string& what) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    pump(0);
    if (condition()) return true;
    if (Clock::now() >= end) break;
    pump(10);
  }
  ADD_FAILURE() << "timed out waiting for " << what << "\n" << dump();
  return false;
}

bool PtyProgram::wait_for_raw_mode(Duration deadline) {
  return wait_until(
      [&] {
        const termios t = modes_now();
        return (t.c_lflag & (ICANON | ECHO)) == 0;
      },
      deadline, "raw mode");
}

namespace {

// The call /proc/<pid>/syscall shows the process blocked in, or -1 (running, or not shown).
long blocked_call(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return in >> number ? number : -1;
}

char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  stat >> pid_field >> name >> state;
  return state.size() == 1 ? state[0] : '\0';
}

// The numbers of the calls that wait for input, as /proc shows them. Natively they are this
// build's own; under an emulator (qemu-user) /proc shows the host's calls, so they are learnt
// from a child of this process blocked in a read and in a poll of an empty pipe.
std::vector<long> learn_input_wait_calls() {
#if !ZIRUDA_LINUX
  return {};  // not looked at: see settle()
#elif !defined(ZIRUDA_EMULATOR)
  std::vector<long> calls = {SYS_read, SYS_ppoll, SYS_pselect6};
#ifdef SYS_poll
  calls.insert(calls.end(), {SYS_poll, SYS_select});
#endif
  return calls;
#else
  std::vector<long> calls;
  for (const bool by_poll : {false, true}) {
    int fds[2];
    if (pipe(fds) != 0) continue;
    const pid_t child = fork();
    if (child == 0) {
      char byte;
      pollfd p{fds[0], POLLIN, 0};
      if (by_poll) poll(&p, 1, -1);
      const ssize_t ignored = read(fds[0], &byte, 1);
      (void)ignored;
      _exit(0);
    }
    // The same call on two looks in a row, asleep: the child is in it, not on its way.
    long last = -1;
    for (int look = 0; child > 0 && look < 1000; ++look) {
      const long now = process_state(child) == 'S' ? blocked_call(child) : -1;
      if (now >= 0 && now == last) {
        calls.push_back(now);
        break;
      }
      last = now;
      usleep(5000);
    }
    if (child > 0) {
      ::kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    close(fds[1]);
  }
  return calls;
#endif
}

const std::vector<long>& input_wait_calls() {
  static const std::vector<long> calls = learn_input_wait_calls();
  return calls;
}

}  // namespace

bool PtyProgram::blocked_in_input() const {
  // Asleep (not running towards the call), and in one of the calls that wait for input.
  const std::vector<long>& waits = input_wait_calls();
  if (process_state(pid_) != 'S') return false;
  const long number = blocked_call(pid_);
  return number >= 0 && std::find(waits.begin(), waits.end(), number) != waits.end();
}

bool PtyProgram::settle(Duration quiet, Duration deadline) {
  const auto end = Clock::now() + deadline;
  std::size_t seen = output_.size();
  auto quiet_since = Clock::now();
  // /proc/<pid>/syscall is Linux's; elsewhere (and in a POSIX-only build) a quiet spell tells.
  const bool can_see_syscall = ZIRUDA_LINUX && !input_wait_calls().empty() &&
                               std::ifstream("/proc/" + std::to_string(pid_) + "/syscall").good();
  int calm_looks = 0;  // looks in a row that found the program waiting with nothing to do
  while (Clock::now() < end) {
    pump(10);
    if (output_.size() != seen) {
      seen = output_.size();
      quiet_since = Clock::now();
      calm_looks = 0;
      continue;
    }
    if (reap()) return true;
    if (can_see_syscall) {
      // Waiting in poll or read, every byte sent taken, nothing written: twice in a row, since
      // one look can fall in the moment between a read's return and the work on what it read.
      calm_looks = blocked_in_input() && input_pending() == 0 ? calm_looks + 1 : 0;
      if (calm_looks >= 2) return true;
    } else if (Clock::now() - quiet_since >= quiet) {
      return true;
    }
  }
  ADD_FAILURE() << "the program did not settle\n" << dump();
  return false;
}

int PtyProgram::input_pending() const {
  int n = 0;
  if (ioctl(slave_, FIONREAD, &n) != 0) return 0;
  return n;
}

ExitStatus PtyProgram::wait_exit(Duration deadline) {
  wait_until([&] { return reap(); }, deadline, "the program's end");
  pump(0);
  return status_.value_or(ExitStatus{});
}

bool PtyProgram::running() {
  pump(0);
  return !reap();
}

long long PtyProgram::bytes_read() const {
#if ZIRUDA_LINUX
  std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
  std::string field;
  long long value = -1;
  while (in >> field >> value)
    if (field == "rchar:") return value;
#endif
  return -1;
}

void PtyProgram::press(std::string_view keys) {
  const long long before = bytes_read();
  send(keys);
  if (before >= 0)
    wait_until([&] { return bytes_read() >= before + static_cast<long long>(keys.size()); },
               default_deadline, "the program to read the keys");
  settle();
}

void PtyProgram::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pump(1);
      continue;
    }
    if (n <= 0) break;
    bytes.remove_prefix(std::size_t(n));
  }
}

void PtyProgram::resize(int rows, int columns, bool own_signal) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  vterm_set_size(vt_, rows, columns);
  ioctl(master_, TIOCSWINSZ, &ws);
  if (own_signal) ::kill(pid_, SIGWINCH);  // also when the size stays the same
}

void PtyProgram::kill(int signal) {
  ::kill(pid_, signal);
}

void PtyProgram::hang_up() {
  close(master_);
  master_ = -1;
}

void PtyProgram::scribble(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

TermCell PtyProgram::cell(int row, int column) const {
  VTermScreenCell c;
  VTermPos pos{row - 1, column - 1};
  TermCell out;
  if (!vterm_screen_get_cell(screen_, pos, &c)) return out;
  out.character = c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
  out.fg = colour_of(c.fg, true);
  out.bg = colour_of(c.bg, false);
  out.bold = c.attrs.bold;
  out.underline = c.attrs.underline != 0;
  out.reverse = c.attrs.reverse;
  out.blink = c.attrs.blink;
  return out;
}

std::string PtyProgram::row_text(int row) const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string out;
  for (int c = 1; c <= cols; ++c) out += utf8_of(cell(row, c).character);
  return out;
}

int PtyProgram::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyProgram::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

termios PtyProgram::modes_now() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

std::string PtyProgram::dump() const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::ostringstream out;
  out << "screen " << rows << "x" << cols << ", cursor " << cursor_row() << "," << cursor_column()
      << (props_.cursor_visible ? " shown" : " hidden")
      << (props_.alternate_screen ? ", alternate screen" : "") << ", "
      << (status_ ? describe(*status_) : std::string("running")) << ", " << output_.size()
      << " bytes written\n";
  for (int r = 1; r <= rows; ++r) {
    std::string text = row_text(r);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << (r < 10 ? " " : "") << r << "|" << text << "\n";
  }
  if (!piped_errors_.empty()) out << "standard error:\n" << piped_errors_;
  return out.str();
}

std::string first_foreign_control(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::string at = " at byte " + std::to_string(i);
    if (c == '\r' || c == '\n') continue;
    if (c >= 0xC2 && c <= 0xF4) {  // a UTF-8 character: its continuation bytes are no controls
      while (i + 1 < bytes.size() && (static_cast<unsigned char>(bytes[i + 1]) & 0xC0) == 0x80) ++i;
      continue;
    }
    if (c >= 0x7F && c <= 0x9F) return "control byte " + std::to_string(c) + at;
    if (c >= 0x20) continue;
    if (c != 0x1B) return "control byte " + std::to_string(c) + at;
    if (i + 1 < bytes.size() && std::strchr("M78", bytes[i + 1]) != nullptr) {
      // reverse index, saving and restoring the cursor
      ++i;
      continue;
    }
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return "a lone ESC" + at;
    std::size_t j = i + 2;
    if (j < bytes.size() && std::strchr("?<>", bytes[j]) != nullptr) ++j;
    while (j < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
      ++j;
    // t: the window title saved and restored around the alternate screen (xterm's smcup/rmcup)
    if (j >= bytes.size() || std::strchr("mHJKPCDr@hlcuMLt", bytes[j]) == nullptr)
      return "the sequence " + std::string(bytes.substr(i + 1, j - i)) + at;
    i = j;
  }
  return "";
}

Snapshot snapshot(const PtyProgram& p, int rows_before, int columns_before) {
  Snapshot cells;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      TermCell cell = p.cell(r + rows_before, c + columns_before);
      if (cell.character == U' ' && !cell.underline && !cell.reverse) {
        cell.fg = TermColour{};  // not seen on a blank
        cell.bold = false;
      }
      cells.push_back(cell);
    }
  return cells;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace ziruda::test
