#include "terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/platform.h"

namespace ziruda {

namespace {

// What the signal handlers need, in plain globals: only async-signal-safe calls touch them there.
int g_fd = -1;
int g_pipe[2] = {-1, -1};
termios g_saved, g_raw_modes;
volatile sig_atomic_t g_raw = 0;
char g_restore[128];
volatile sig_atomic_t g_restore_length = 0;
char g_cut_short[32];
volatile sig_atomic_t g_cut_short_length = 0;
char g_resume[128];
volatile sig_atomic_t g_resume_length = 0;
volatile sig_atomic_t g_handlers_installed = 0;
std::terminate_handler g_previous_terminate = nullptr;

// The events, each set by its handler and cleared by the look that reports it; set with every
// wake-up written, so that looking for signals costs no system call while none came.
volatile sig_atomic_t g_events_pending = 0;
volatile sig_atomic_t g_resized = 0, g_resumed = 0, g_interrupted = 0;
// Never cleared: a Ctrl+C came, and stops handled so far.
volatile sig_atomic_t g_interrupt_seen = 0;
volatile sig_atomic_t g_stops = 0;

// The signals whose default action ends the program and that can be caught: the terminal is
// given back, then the signal ends the program as it would have without the viewer (the
// shell sees it; a core is written where it would be). One that the program was started with
// ignored stays ignored.
constexpr int ending_signals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
    SIGPROF,   SIGXCPU, SIGXFSZ, SIGABRT, SIGPIPE, SIGSYS,  SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// The faults: the instruction that caused one runs again after the handler, under the action
// the program found (a sanitizer's report, or the default).
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int other_signals[] = {SIGINT, SIGTSTP, SIGCONT, SIGWINCH};

// The actions found, by signal number; the signals this program took over.
constexpr int signal_slots = 65;
struct sigaction g_previous[signal_slots];
bool g_taken[signal_slots];
template <std::size_t n>
constexpr bool all_in_slots(const int (&signals)[n]) {
  for (const int sig : signals)
    if (sig <= 0 || sig >= signal_slots) return false;
  return true;
}
static_assert(all_in_slots(ending_signals) && all_in_slots(fault_signals) &&
              all_in_slots(other_signals));

// A stack of its own for the fault handlers: a stack overflow leaves none to run them on.
alignas(16) char g_fault_stack[64 * 1024];

void drain_signal_pipe() {
  char buffer[64];
  while (g_pipe[0] >= 0 && read(g_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

void notify(volatile sig_atomic_t& event) {
  event = 1;
  if (g_pipe[1] < 0) return;
  g_events_pending = 1;
  const char wake = 1;
  const ssize_t ignored = write(g_pipe[1], &wake, 1);  // a full pipe already holds a wake-up
  (void)ignored;
}

bool take(volatile sig_atomic_t& event) {
  if (event == 0) return false;
  event = 0;
  return true;
}

}  // namespace

DisplayCause cause_without_terminal() {
  const bool input = isatty(STDIN_FILENO) != 0, output = isatty(STDOUT_FILENO) != 0;
  if (!input && !output) return {DisplayProblem::neither_terminal};
  if (!input) return {DisplayProblem::input_not_terminal};
  if (!output) return {DisplayProblem::output_not_terminal};
  return {DisplayProblem::no_controlling_terminal};
}

namespace {
// Every byte written to the terminal, by the program and by its signal handlers alike.
std::atomic<unsigned long long> g_bytes_written{0};
static_assert(std::atomic<unsigned long long>::is_always_lock_free, "counted in signal handlers");
}  // namespace

bool write_fully(int fd, const char* data, std::size_t size, bool may_block) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n > 0) {
      if (fd == g_fd) g_bytes_written += static_cast<unsigned long long>(n);
      data += n;
      size -= std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && may_block) {
      // The signal pipe wakes the wait too, so that a Ctrl+C that comes just before it is not
      // slept through; what it held stays in the events.
      pollfd fds[2] = {{fd, POLLOUT, 0}, {g_pipe[0], POLLIN, 0}};
      const int ready =
          poll(fds, g_pipe[0] >= 0 ? 2 : 1, g_interrupt_seen ? stuck_terminal_ms : -1);
      if (ready == 0) return false;
      if (ready > 0 && (fds[1].revents & POLLIN)) drain_signal_pipe();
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
  bool sent = false;
  if (send_bytes) {
    sent = !way.cut_short ||
           write_fully(g_fd, g_cut_short, std::size_t(g_cut_short_length), way.may_block);
    sent = write_fully(g_fd, g_restore, std::size_t(g_restore_length), way.may_block) && sent;
  }
  // Waiting for the output to drain only where it drains: not after a Ctrl+C, nor once bytes
  // were dropped or the terminal has gone; a Ctrl+C during the wait (its handler does not
  // restart calls) ends it too.
  const bool drain = way.modes_when == TCSADRAIN && sent && !g_interrupt_seen;
  if (!drain || tcsetattr(g_fd, TCSADRAIN, &g_saved) != 0) tcsetattr(g_fd, TCSANOW, &g_saved);
  g_raw = 0;
}

// Raw mode and what the program pushed at the start, again after a stop: before anything else
// the program writes, so that the rest of a frame cut by the stop can only land on the viewer's
// own screen.
void take_terminal_again() {
  g_raw = 1;
  tcsetattr(g_fd, TCSANOW, &g_raw_modes);
  write_fully(g_fd, g_resume, std::size_t(g_resume_length), true);
}

// The signal ends the program as it would have without this program's handler.
void end_as_found(int sig) {
  sigaction(sig, &g_previous[sig], nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  // A handler found there that returned: the default action.
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

void on_ending_signal(int sig) {
  give_back_terminal(from_fatal_handler, true);
  end_as_found(sig);
}

void on_fault(int sig, siginfo_t* info, void*) {
  give_back_terminal(from_fatal_handler, true);
  if (info != nullptr && info->si_code > 0) {
    // A real fault: its instruction faults again, now under the action found.
    sigaction(sig, &g_previous[sig], nullptr);
    return;
  }
  end_as_found(sig);  // sent by kill
}

void install(int sig, void (*handler)(int), bool restart = true);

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
  if (was_raw) {
    take_terminal_again();
    g_stops = g_stops + 1;
    notify(g_resumed);
  }
  errno = saved_errno;
}

void on_interrupt(int) {
  const int saved_errno = errno;
  g_interrupt_seen = 1;
  notify(g_interrupted);
  errno = saved_errno;
}

// A SIGCONT that follows no stop this program handled (SIGSTOP, or one sent on its own) changes
// nothing but a repaint: the terminal was not given back.
void on_resize_or_continue(int) {
  const int saved_errno = errno;
  notify(g_resized);
  errno = saved_errno;
}

void install(int sig, void (*handler)(int), bool restart) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  sigaction(sig, &action, nullptr);
}

void install_fault_handler(int sig) {
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigaction(sig, &action, nullptr);
}

// The handler's own stack, unless one is set already (a sanitizer's).
void set_fault_stack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  stack_t own{};
  own.ss_sp = g_fault_stack;
  own.ss_size = sizeof g_fault_stack;
  sigaltstack(&own, nullptr);
}

bool found_ignored(int sig) {
  const struct sigaction& found = g_previous[sig];
  return !(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_IGN;
}

void install_handlers() {
  for (const int sig : ending_signals) {
    sigaction(sig, nullptr, &g_previous[sig]);
    if (found_ignored(sig)) continue;
    install(sig, on_ending_signal);
    g_taken[sig] = true;
  }
  set_fault_stack();
  for (const int sig : fault_signals) {
    sigaction(sig, nullptr, &g_previous[sig]);
    install_fault_handler(sig);
    g_taken[sig] = true;
  }
  for (const int sig : other_signals) {
    sigaction(sig, nullptr, &g_previous[sig]);
    g_taken[sig] = true;
  }
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_resize_or_continue);
  install(SIGWINCH, on_resize_or_continue);
  // Not restarted: a Ctrl+C also ends a wait for the output to drain.
  install(SIGINT, on_interrupt, false);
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
  // Its own open file description, so that not blocking on it changes nothing for the shell:
  // a write the terminal cannot take at once waits in poll, where a signal is seen.
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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

bool Tty::events_pending() const {
  return g_events_pending != 0;
}

winsize Tty::size() const {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0) ws = {};
  return ws;
}

void Tty::enter_raw() {
  if (!g_handlers_installed) {
    install_handlers();
    static bool once = [] {
      std::atexit(restore_at_exit);
      g_previous_terminate = std::set_terminate(restore_at_terminate);
      return true;
    }();
    (void)once;
    g_handlers_installed = 1;
  }
  g_raw_modes = raw_of(g_saved);
  // Marked first: a fatal signal that lands while the modes change still restores them.
  g_raw = 1;
  tcsetattr(fd_, TCSANOW, &g_raw_modes);
}

namespace {

void copy_bytes(std::string_view bytes, char* to, std::size_t room, volatile sig_atomic_t& length) {
  const std::size_t n = std::min(bytes.size(), room);
  length = 0;  // a handler meanwhile sends nothing rather than half of either
  std::memcpy(to, bytes.data(), n);
  length = sig_atomic_t(n);
}

}  // namespace

void Tty::set_restore_bytes(std::string_view bytes) {
  copy_bytes(bytes, g_restore, sizeof g_restore, g_restore_length);
}

void Tty::set_cut_short_bytes(std::string_view bytes) {
  copy_bytes(bytes, g_cut_short, sizeof g_cut_short, g_cut_short_length);
}

void Tty::set_resume_bytes(std::string_view bytes) {
  copy_bytes(bytes, g_resume, sizeof g_resume, g_resume_length);
}

TtyEvents Tty::take_events() {
  TtyEvents events;
  if (g_events_pending == 0) return events;
  g_events_pending = 0;  // cleared before the flags: a signal meanwhile sets it again
  drain_signal_pipe();
  events.resized = take(g_resized);
  events.resumed = take(g_resumed);
  events.interrupted = take(g_interrupted);
  return events;
}

unsigned long long Tty::bytes_written() const {
  return g_bytes_written;
}

bool Tty::write_some(std::string_view& bytes) {
  const ssize_t n = write(fd_, bytes.data(), bytes.size());
  if (n > 0) {
    g_bytes_written += static_cast<unsigned long long>(n);
    bytes.remove_prefix(std::size_t(n));
    return true;
  }
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

Room Tty::wait_for_room(int timeout_ms) const {
  // The signal pipe is read here, its events kept: a wake-up it held must not end every
  // later wait at once.
  pollfd fds[2] = {{fd_, POLLOUT | POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeout_ms);
  if (ready < 0) return errno == EINTR ? Room::signal : Room::writable;
  if (ready == 0) return Room::timeout;
  if (fds[1].revents & POLLIN) {
    drain_signal_pipe();
    return Room::signal;
  }
  if (fds[0].revents & (POLLOUT | POLLHUP | POLLERR | POLLNVAL)) return Room::writable;
  return Room::input;
}

unsigned Tty::stops_handled() const {
  return unsigned(g_stops);
}

bool Tty::interrupted() const {
  return g_interrupt_seen != 0;
}

void Tty::note_interrupt() {
  g_interrupt_seen = 1;
}

void Tty::restore(bool send_restore_bytes) {
  give_back_terminal(at_the_end, send_restore_bytes);
  if (g_handlers_installed) {
    for (int sig = 0; sig < signal_slots; ++sig) {
      if (!g_taken[sig]) continue;
      sigaction(sig, &g_previous[sig], nullptr);
      g_taken[sig] = false;
    }
    g_handlers_installed = 0;
  }
}

}  // namespace ziruda
