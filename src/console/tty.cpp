/*
 * Switches /dev/tty to raw mode and puts the saved modes back on destruction, exit, terminate, a
 * fatal signal or a stop. Tty::open records the modes and makes a pipe; enter_raw then installs
 * the handlers and goes raw. The handlers and the object share plain globals, where g_raw says
 * whether there is something to undo and is cleared once that is done. Resize, interrupt and
 * resume signals become letters in the pipe, which take_events turns into flags.
 */
#include "console/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace ziruda {

namespace {

// What the signal handlers need, in plain globals: only async-signal-safe calls touch them there.
int g_fd = -1;
int g_pipe[2] = {-1, -1};
termios g_saved;
volatile sig_atomic_t g_raw = 0;
char g_restore[128];
volatile sig_atomic_t g_restore_length = 0;
volatile sig_atomic_t g_handlers_installed = 0;
std::terminate_handler g_previous_terminate = nullptr;

constexpr int fatal_signals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int handled_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
// Filled and put back by index, in the order of handled_signals.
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

// The terminal as it was found, from a signal handler: never blocks on a terminal that no
// longer reads.
void restore_from_handler(bool may_block) {
  if (!g_raw) return;
  // The flag is not taken off again, which suits callers about to end the process; on_stop passes
  // true because the descriptor is used again after resuming.
  if (!may_block) fcntl(g_fd, F_SETFL, fcntl(g_fd, F_GETFL) | O_NONBLOCK);
  const ssize_t ignored = write(g_fd, g_restore, std::size_t(g_restore_length));
  (void)ignored;
  tcsetattr(g_fd, TCSANOW, &g_saved);
  g_raw = 0;
}

void on_fatal_signal(int sig) {
  restore_from_handler(false);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A signal is blocked while its own handler runs; without this, raise would only leave it
  // pending. With the default action back, the process ends by the signal itself, and its parent
  // sees that cause.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void install(int sig, void (*handler)(int));

void on_stop(int) {
  const int saved_errno = errno;
  // Read before the restore, which clears g_raw.
  const bool was_raw = g_raw;
  restore_from_handler(true);
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  // The default action was needed to stop at all; without installing the handler again, the next
  // Ctrl+Z would stop the program with the terminal still raw.
  install(SIGTSTP, on_stop);
  if (was_raw) notify('c');
  errno = saved_errno;
}

void on_other_signal(int sig) {
  // The write in notify may change errno under the code that was interrupted.
  const int saved_errno = errno;
  notify(sig == SIGWINCH ? 'w' : sig == SIGINT ? 'i' : 'c');
  errno = saved_errno;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes are resumed, but poll still returns with EINTR; write_all then
  // simply tries its write again.
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void restore_at_exit() {
  if (g_raw) {
    const ssize_t ignored = write(g_fd, g_restore, std::size_t(g_restore_length));
    (void)ignored;
    tcsetattr(g_fd, TCSADRAIN, &g_saved);
    g_raw = 0;
  }
}

[[noreturn]] void restore_at_terminate() {
  restore_from_handler(false);
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// ISIG is left as found, so Ctrl+C and Ctrl+Z can still arrive as signals. Without OPOST a newline
// no longer brings a carriage return, and without IXON Ctrl+S and Ctrl+Q are read as keys.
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
  if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  g_fd = fd;
  return std::unique_ptr<Tty>(new Tty(fd));
}

Tty::~Tty() {
  // Comes before the closing: it needs the descriptor, and it takes the handlers off before their
  // pipe goes away.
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
  // The previous actions are all recorded before the first handler goes in. After a restore this
  // block runs again, but the exit and terminate hooks are registered once per process.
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
  // With the length at zero, a signal during the copy sends nothing rather than a half-written
  // sequence. Bytes beyond the 128 of g_restore are cut off.
  g_restore_length = 0;
  std::memcpy(g_restore, bytes.data(), n);
  g_restore_length = sig_atomic_t(n);
}

TtyEvents Tty::take_events() {
  TtyEvents events;
  if (g_events_pending == 0) return events;
  g_events_pending = 0;  // cleared before the read: a signal during it sets it again
  char buffer[64];
  // Reads until the nonblocking pipe is empty. Repeated letters merge: "wwc" gives one resized and
  // one resumed.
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
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      // Waits without a time limit until the terminal takes more, instead of spinning on EAGAIN.
      poll(&p, 1, -1);
      continue;
    }
    return false;  // EIO and the like: the terminal has gone away
  }
  return true;
}

void Tty::restore(bool send_restore_bytes) {
  if (g_raw) {
    // The result is not examined, so the modes are set back even when the bytes could not be sent.
    if (send_restore_bytes) write_all(std::string_view(g_restore, std::size_t(g_restore_length)));
    tcsetattr(fd_, TCSADRAIN, &g_saved);
    g_raw = 0;
  }
  if (g_handlers_installed) {
    for (std::size_t i = 0; i < std::size(handled_signals); ++i)
      sigaction(handled_signals[i], &g_previous[i], nullptr);
    g_handlers_installed = 0;
  }
}

}  // namespace ziruda
