#pragma once
// The controlling terminal: raw mode, the signals that concern it, and the way back to the
// terminal as it was found on every way out (normal end, fatal signal, exit, terminate).
#include <sys/ioctl.h>
#include <termios.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "console/display_cause.h"

namespace ziruda {

// After a Ctrl+C, how long a write waits for a terminal that takes nothing before the rest is
// dropped.
constexpr int stuck_terminal_ms = 100;

// Writes `size` bytes of `data` to `fd`, a descriptor of the terminal that does not block. When
// the terminal takes no more for now, waits for it if `may_block` (after a Ctrl+C only as long
// as it goes on taking bytes), else drops the rest: a terminal that no longer reads must not
// hold a way out. False when not all of it went out: dropped, or the terminal gone (EIO and the
// like). Async-signal-safe.
bool write_fully(int fd, const char* data, std::size_t size, bool may_block);

// What the signal handlers reported since the last look.
struct TtyEvents {
  bool resized = false;      // SIGWINCH, or a SIGCONT: ask the size again and repaint everything
  bool resumed = false;      // a stop was handled and the terminal taken again: repaint everything
  bool interrupted = false;  // SIGINT
};

// What a wait for the terminal to take more output ended with.
enum class Room {
  writable,  // it takes bytes again (or has gone away: the write tells)
  input,     // it sent something to read
  signal,    // a signal came: look at the events, the stops and the Ctrl+C
  timeout,   // nothing within the time given
};

// Why Tty::open found no terminal: which of the standard streams is not a terminal (looked at
// now), else no controlling terminal.
DisplayCause cause_without_terminal();

class Tty {
 public:
  // /dev/tty when standard input and output are both terminals; nullptr otherwise.
  static std::unique_ptr<Tty> open();
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int fd() const { return fd_; }
  // Readable when a signal handler has something to report.
  int signal_fd() const;
  // A signal handler has something to report; the signal descriptor may have been read
  // meanwhile (by a wait for room).
  bool events_pending() const;
  winsize size() const;

  // Raw mode (no echo, no line editing, no output processing; signals kept so that Ctrl+Z and
  // Ctrl+C work as the user knows them) and the signal handlers.
  void enter_raw();
  // The bytes that give the terminal its own state back (keyboard modes, colours, cursor); sent
  // on every way out before the terminal modes are restored.
  void set_restore_bytes(std::string_view bytes);
  // The bytes sent before them on a way out that cuts the program short (Ctrl+Z, a fatal
  // signal, a terminate) rather than ending it with a last frame.
  void set_cut_short_bytes(std::string_view bytes);
  // The bytes that take the terminal again after a stop, sent with raw mode before anything
  // else the program writes: everything it pushed at the start (the alternate screen, the
  // keyboard protocol), once.
  void set_resume_bytes(std::string_view bytes);
  TtyEvents take_events();

  // Writes what the terminal takes now of `bytes` and removes that from their front (nothing
  // when it takes no more for now: wait_for_room tells when it does). False once the terminal
  // has gone away.
  bool write_some(std::string_view& bytes);
  // The bytes written to the terminal so far, the signal handlers' included.
  unsigned long long bytes_written() const;
  // Waits until the terminal takes more output, sends something, or a signal comes, for at most
  // `timeout_ms` (-1: no limit).
  Room wait_for_room(int timeout_ms) const;
  // How many stops were handled so far: the terminal was given back and taken again.
  unsigned stops_handled() const;
  // A Ctrl+C came (SIGINT, or note_interrupt): from now on no write waits long for a terminal that
  // takes nothing.
  bool interrupted() const;
  // A Ctrl+C came as bytes (the kitty keyboard protocol's form): the same from now on.
  void note_interrupt();

  // Give the terminal back: the restore bytes (when `send_restore_bytes`), then the saved modes;
  // the signal handlers are put back as they were. Idempotent.
  void restore(bool send_restore_bytes);

 private:
  explicit Tty(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace ziruda
