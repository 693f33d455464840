#include "support/pty_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/platform.h"
#include "console/cp437.h"

#if ZIRUDA_LINUX
#include <pty.h>  // openpty, login_tty (glibc's libutil)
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
                                           int error_pipe_write, int notice_write,
                                           int report_write) {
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
    fcntl(notice_write, F_SETFD, 0);  // the one descriptor besides the terminal that it keeps
    if (options.unprivileged && geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(123);
    }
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
    chosen.emplace("ZIRUDA_KEY_WAIT_FD", std::to_string(notice_write));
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
  close(notice_write);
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

uid_t unprivileged_user() {
  if (geteuid() != 0) return geteuid();
  const passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

long long proc_io_field(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = -1;
  while (in >> name >> value)
    if (name == field) return value;
  return -1;
}

bool under_valgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

std::string shell_command_of(const std::string& program) {
#ifdef ZIRUDA_EMULATOR
  return std::string(ZIRUDA_EMULATOR) + " " + program;
#else
  return program;
#endif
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
  int notices[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, notices) != 0) throw std::runtime_error("socketpair");
  set_cloexec(notices[0]);
  set_cloexec(notices[1]);

  const pid_t leader = fork();
  if (leader < 0) throw std::runtime_error("fork");
  if (leader == 0) {
    close(master_);
    close(report[0]);
    close(notices[0]);
    run_under_session_leader(options, slave_, out_pipe[1], error_pipe[1], notices[1], report[1]);
  }
  leader_ = leader;
  close(report[1]);
  close(notices[1]);
  notices_ = notices[0];
  fcntl(notices_, F_SETFL, O_NONBLOCK);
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
  vterm_output_set_callback(vt_, on_terminal_answer, this);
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
  close(notices_);
}

void PtyProgram::on_terminal_answer(const char* bytes, std::size_t length, void* self) {
  // The terminal's answers to the program's queries go back to the program.
  static_cast<PtyProgram*>(self)->write_to_program(std::string_view(bytes, length), false);
}

bool PtyProgram::key_awaited(bool whole_key) const {
  // Output read beyond what the notice counts was drawn after it, of the program's own accord
  // (the file it shows changed): the notice is old, and the next one is waited for.
  const bool nothing_drawn_since =
      !reading_ || notices_read_.written() == static_cast<long long>(output_.size());
  return notices_read_.bytes() == bytes_sent_ && (notices_read_.whole_key() || !whole_key) &&
         nothing_drawn_since;
}

void PtyProgram::pump(int timeout_ms) {
  pollfd fds[4] = {{notices_, POLLIN, 0},
                   {reading_ ? master_ : -1, POLLIN, 0},
                   {pipe_, POLLIN, 0},
                   {error_pipe_, POLLIN, 0}};
  poll(fds, 4, timeout_ms);  // a descriptor of -1 is passed over
  // The notices first: what the program wrote to the terminal before a notice is then read too
  // (a read of the pseudo-terminal waits for bytes still on their way through it).
  notices_read_.read_from(notices_);
  char buffer[8192];
  while (reading_) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    // What the last read left of a split character goes to the terminal with this one.
    const std::size_t from = output_.size() - incomplete_utf8_tail(output_);
    output_.append(buffer, std::size_t(n));
    if (kitty_keyboard_ &&
        std::string_view(buffer, std::size_t(n)).find("\x1b[?u") != std::string_view::npos)
      write_to_program("\x1b[?0u", false);  // before libvterm answers the query that follows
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

bool PtyProgram::settle(Duration deadline) {
  if (signalled_) {
    signalled_ = false;
    // Taken and dropped by the program as an answer nobody asked for; sent once raw mode is back
    // (a continued program sets it again), so that the line discipline neither echoes it nor
    // holds it for a line.
    wait_until([&] { return reap() || (modes_now().c_lflag & (ICANON | ECHO)) == 0; }, deadline,
               "raw mode, to tell when the signal is handled");
    if (!reap()) write_to_program("\x1b[?1;2c", true);
  }
  return wait_until([&] { return reap() || key_awaited(true); }, deadline,
                    "the program to await a key");
}

bool PtyProgram::wait_for_bytes_read(Duration deadline) {
  return wait_until([&] { return reap() || key_awaited(false); }, deadline,
                    "the program to read what was sent");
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
  return proc_io_field(pid_, "rchar:");
#else
  return -1;
#endif
}

void PtyProgram::press(std::string_view keys, Duration deadline) {
  settle();
  send(keys);
  settle(deadline);
}

bool PtyProgram::press_in_pieces(const std::vector<std::string>& pieces, Duration within) {
  settle();
  bool kept_to = true;
  auto before_last = Clock::now();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto before = Clock::now();
    send(pieces[i]);
    // From before the last piece went in (the program read it later) to after this one did.
    if (i > 0 && Clock::now() - before_last >= within) kept_to = false;
    before_last = before;
    if (i + 1 < pieces.size()) wait_for_bytes_read();
  }
  settle();
  return kept_to;
}

void PtyProgram::send(std::string_view bytes) {
  write_to_program(bytes, true);
}

void PtyProgram::write_to_program(std::string_view bytes, bool reading_meanwhile) {
  // The characters the line discipline turns into signals never reach the program.
  const termios modes = modes_now();
  const auto reaching = [&](std::string_view written) {
    long long n = 0;
    for (const char c : written) {
      const auto is = [&](int index) {
        return modes.c_cc[index] != _POSIX_VDISABLE && cc_t(c) == modes.c_cc[index];
      };
      if (!((modes.c_lflag & ISIG) && (is(VINTR) || is(VQUIT) || is(VSUSP)))) ++n;
    }
    return n;
  };
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && reading_meanwhile) {
      // The program may be blocked writing while its input is full: its output is read meanwhile.
      pump(1);
      continue;
    }
    if (n <= 0) break;  // an answer the terminal has no room for is lost, as a real one's would be
    bytes_sent_ += reaching(bytes.substr(0, std::size_t(n)));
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
  signalled_ = true;
}

void PtyProgram::kill(int signal) {
  ::kill(pid_, signal);
  signalled_ = true;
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

std::string PtyProgram::row_text(int row, int first, int last) const {
  std::string out;
  for (int c = first; c <= last; ++c) out += utf8_of(cell(row, c).character);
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
