#include "terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/platform.h"

namespace ziruda {

namespace {

// What the signal handlers need, in plain globals: only async-signal-safe calls touch them there.
int g_fd = -1;
int g_pipe[2] = {-1, -1};
termios g_saved;
volatile sig_atomic_t g_raw = 0;
char g_restore[128];
volatile sig_atomic_t g_restore_length = 0;
char g_cut_short[32];
volatile sig_atomic_t g_cut_short_length = 0;
volatile sig_atomic_t g_handlers_installed = 0;
std::terminate_handler g_previous_terminate = nullptr;

constexpr int fatal_signals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int handled_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction g_previous[sizeof handled_signals / sizeof handled_signals[0]];

// Set with every wake-up written, so that looking for signals costs no system call while none
// came.
volatile sig_atomic_t g_events_pending = 0;

void notify(char what) {
  if (g_pipe[1] < 0) return;
  g_events_pending = 1;
  const ssize_t ignored = write(g_pipe[1], &what, 1);  // a full pipe already holds a wake-up
  (void)ignored;
}

}  // namespace

DisplayCause cause_without_terminal() {
  const bool input = isatty(STDIN_FILENO) != 0, output = isatty(STDOUT_FILENO) != 0;
  if (!input && !output) return {DisplayProblem::neither_terminal};
  if (!input) return {DisplayProblem::input_not_terminal};
  if (!output) return {DisplayProblem::output_not_terminal};
  return {DisplayProblem::no_controlling_terminal};
}

bool write_fully(int fd, const char* data, std::size_t size, bool may_block) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && may_block) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    return false;  // EIO and the like: the terminal has gone away
  }
  return true;
}

namespace {

// How a way out gives the terminal back.
struct WayOut {
  bool may_block;  // false in a handler of a signal that ends the program
  int modes_when;  // TCSANOW, or TCSADRAIN to let the restore bytes out first
  bool cut_short;  // no last frame came before: the cut-short bytes go first
};
constexpr WayOut from_fatal_handler{false, TCSANOW, true};
constexpr WayOut from_stop_handler{true, TCSANOW, true};
constexpr WayOut at_the_end{true, TCSADRAIN, false};

// Gives the terminal back as it was found, once: the restore bytes (when `send_bytes`), then
// the saved modes. Async-signal-safe: every way out comes here, the signal handlers too.
void give_back_terminal(const WayOut& way, bool send_bytes) {
  if (!g_raw) return;
  if (send_bytes) {
    if (!way.may_block) fcntl(g_fd, F_SETFL, fcntl(g_fd, F_GETFL) | O_NONBLOCK);
    if (way.cut_short)
      write_fully(g_fd, g_cut_short, std::size_t(g_cut_short_length), way.may_block);
    write_fully(g_fd, g_restore, std::size_t(g_restore_length), way.may_block);
  }
  tcsetattr(g_fd, way.modes_when, &g_saved);
  g_raw = 0;
}

void on_fatal_signal(int sig) {
  give_back_terminal(from_fatal_handler, true);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void install(int sig, void (*handler)(int));

void on_stop(int) {
  const int saved_errno = errno;
  const bool was_raw = g_raw;
  give_back_terminal(from_stop_handler, true);
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  install(SIGTSTP, on_stop);
  if (was_raw) notify('c');
  errno = saved_errno;
}

void on_other_signal(int sig) {
  const int saved_errno = errno;
  notify(sig == SIGWINCH ? 'w' : sig == SIGINT ? 'i' : 'c');
  errno = saved_errno;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void restore_at_exit() {
  give_back_terminal(at_the_end, true);
}

[[noreturn]] void restore_at_terminate() {
  give_back_terminal(from_fatal_handler, true);
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// The self-pipe, both ends close-on-exec and non-blocking.
bool open_signal_pipe(int (&fds)[2]) {
#if ZIRUDA_LINUX
  return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0;
#else
  if (pipe(fds) != 0) return false;
  for (const int fd : fds) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
      close(fds[0]);
      close(fds[1]);
      fds[0] = fds[1] = -1;
      return false;
    }
  }
  return true;
#endif
}

termios raw_of(termios t) {
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_lflag |= NOFLSH;  // Ctrl+C and Ctrl+Z must not throw away a frame half sent
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

std::unique_ptr<Tty> Tty::open() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0 || !open_signal_pipe(g_pipe)) {
    close(fd);
    return nullptr;
  }
  g_fd = fd;
  return std::unique_ptr<Tty>(new Tty(fd));
}

Tty::~Tty() {
  restore(true);
  close(fd_);
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_fd = -1;
}

int Tty::signal_fd() const {
  return g_pipe[0];
}

winsize Tty::size() const {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0) ws = {};
  return ws;
}

void Tty::enter_raw() {
  if (!g_handlers_installed) {
    for (std::size_t i = 0; i < std::size(handled_signals); ++i)
      sigaction(handled_signals[i], nullptr, &g_previous[i]);
    for (const int sig : fatal_signals) install(sig, on_fatal_signal);
    install(SIGTSTP, on_stop);
    install(SIGCONT, on_other_signal);
    install(SIGWINCH, on_other_signal);
    install(SIGINT, on_other_signal);
    static bool once = [] {
      std::atexit(restore_at_exit);
      g_previous_terminate = std::set_terminate(restore_at_terminate);
      return true;
    }();
    (void)once;
    g_handlers_installed = 1;
  }
  reenter_raw();
}

void Tty::reenter_raw() {
  const termios raw = raw_of(g_saved);
  // Marked first: a fatal signal that lands while the modes change still restores them.
  g_raw = 1;
  tcsetattr(fd_, TCSANOW, &raw);
}

void Tty::set_restore_bytes(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), sizeof g_restore);
  g_restore_length = 0;
  std::memcpy(g_restore, bytes.data(), n);
  g_restore_length = sig_atomic_t(n);
}

void Tty::set_cut_short_bytes(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), sizeof g_cut_short);
  g_cut_short_length = 0;
  std::memcpy(g_cut_short, bytes.data(), n);
  g_cut_short_length = sig_atomic_t(n);
}

TtyEvents Tty::take_events() {
  TtyEvents events;
  if (g_events_pending == 0) return events;
  g_events_pending = 0;  // cleared before the read: a signal during it sets it again
  char buffer[64];
  for (;;) {
    const ssize_t n = read(g_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == 'w') events.resized = true;
      if (buffer[i] == 'c') events.resumed = true;
      if (buffer[i] == 'i') events.interrupted = true;
    }
  }
  return events;
}

bool Tty::write_all(std::string_view bytes) {
  return write_fully(fd_, bytes.data(), bytes.size(), true);
}

void Tty::restore(bool send_restore_bytes) {
  give_back_terminal(at_the_end, send_restore_bytes);
  if (g_handlers_installed) {
    for (std::size_t i = 0; i < std::size(handled_signals); ++i)
      sigaction(handled_signals[i], &g_previous[i], nullptr);
    g_handlers_installed = 0;
  }
}

}  // namespace ziruda
