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

// Writes `size` bytes of `data` to `fd`. When the terminal takes no more for now (EAGAIN),
// waits for it if `may_block`, else drops the rest (a terminal that no longer reads must not
// hold a way out). False when not all of it went out: dropped, or the terminal gone (EIO and
// the like). Async-signal-safe.
bool write_fully(int fd, const char* data, std::size_t size, bool may_block);

// What the signal handlers reported since the last look.
struct TtyEvents {
  bool resized = false;      // SIGWINCH: ask the size again and repaint everything
  bool resumed = false;      // SIGCONT after a stop: raw mode again and repaint everything
  bool interrupted = false;  // SIGINT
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
  winsize size() const;

  // Raw mode (no echo, no line editing, no output processing; signals kept so that Ctrl+Z and
  // Ctrl+C work as the user knows them) and the signal handlers.
  void enter_raw();
  // Raw mode again after a resume.
  void reenter_raw();
  // The bytes that give the terminal its own state back (keyboard modes, colours, cursor); sent
  // on every way out before the terminal modes are restored.
  void set_restore_bytes(std::string_view bytes);
  // The bytes sent before them on a way out that cuts the program short (Ctrl+Z, a fatal
  // signal, a terminate) rather than ending it with a last frame.
  void set_cut_short_bytes(std::string_view bytes);
  TtyEvents take_events();

  // Writes all of `bytes`; false once the terminal has gone away.
  bool write_all(std::string_view bytes);
  // Give the terminal back: the restore bytes (when `send_restore_bytes`), then the saved modes;
  // the signal handlers are put back as they were. Idempotent.
  void restore(bool send_restore_bytes);

 private:
  explicit Tty(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace ziruda
