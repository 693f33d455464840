#pragma once
// The real program in a pseudo-terminal, its output read through libvterm cell by cell.
//
//   PtyProgram p({.directory = dir.path()});
//   p.settle();                  // the first page drawn, a key awaited
//   p.press("\x1b[B");           // one key, sent only while a key is awaited
//   EXPECT_TRUE(p.row_text(2).starts_with("2"));
//
// When the program awaits a key. The viewer drops keys typed while it draws, so a key must go in
// only once it waits for one. The harness knows that for certain, from the program itself: it
// hands the program one end of a socket (ZIRUDA_KEY_WAIT_FD, see terminal/key_wait_notice.h), and
// the program, about to block for a key, sends there how many bytes it has read from the
// terminal. The harness counts every byte it writes to the terminal that reaches the program
// (keys, and the terminal's answers to the program's queries; not the characters that the line
// discipline turns into signals). A notice whose count equals that sum was sent after the program
// read the last byte and finished the work it caused; and, since the notice is read before the
// terminal's output, the output written before it is all in the screen then. Signals (a resize,
// a stop and continue) change no count: after one, settle() writes a byte sequence the program
// reads and discards (a device-attributes answer, as a terminal sends), so that the next notice
// that counts it comes after the signal was handled (a signal sent before the write is handled
// before the program runs on past the read that takes it). No wait rests on a quiet spell, the
// system's view of the process or its speed, so it holds on a loaded machine, under qemu-user
// (where /proc shows the emulator's calls, not the program's) and on any POSIX system alike.
// The program drops typed-ahead keys before it waits, never after it has sent the notice, so a
// key sent after the notice is taken; a notice sent while the rest of an escape sequence is
// awaited says so, and does not count as awaiting a key. What the notices cannot make certain
// is a key split across writes, which the program joins only within its escape timeout:
// press_in_pieces() tells when a try kept to that. A byte that stops the program (Ctrl+Z) or
// comes while it awaits no key goes in with send().
//
// Waiting for a condition polls about every 10 ms up to a deadline and fails the test with a
// dump of the screen when the deadline passes; nothing sleeps for a fixed time.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/key_wait_notices.h"

struct VTerm;
struct VTermScreen;

namespace ziruda::test {

struct PtyOptions {
  std::string directory = ".";  // the program's working directory
  std::string program;          // the program file; empty: this build's viewer
  int rows = 25, columns = 80;
  // The program's whole environment besides PATH, HOME and the sanitizers' options. TERM and
  // LC_ALL are set unless named here; a value of "" is left out altogether.
  std::map<std::string, std::string> environment;
  std::string term = "xterm-256color";
  bool stdout_to_pipe = false;  // standard output a pipe instead of the terminal
  // Standard input a pipe that holds these bytes, then its end (as in `echo hi | ziruda`),
  // instead of the terminal.
  std::optional<std::string> piped_input;
  // Standard error a pipe of its own (read by piped_errors), so that what the program writes
  // there after its end leaves the terminal's cells as the program left them; false sends it to
  // the terminal, as a shell does.
  bool stderr_to_pipe = true;
  std::vector<std::string> arguments;  // after the program's name
  // The terminal answers the kitty keyboard protocol's query (as kitty, foot, WezTerm and
  // recent Alacritty and Ghostty do); libvterm itself does not know the protocol.
  bool kitty_keyboard = false;
  // The session leader ignores SIGHUP: when the terminal goes away it neither dies nor passes a
  // SIGHUP on to the program, which then learns of it only by reading and writing.
  bool hangup_signal_ignored = false;
  // Run as the user nobody where the tests run as root (to whom a file's permissions mean
  // nothing); the directory, and the files the program is to open, must then be open to it.
  bool unprivileged = false;
  // Signals the program starts with ignored, as `nohup` or a shell's background job has them.
  std::vector<int> ignored_signals;
};

// The user ID an unprivileged program runs as: nobody's where the tests run as root, else the
// tests' own.
uid_t unprivileged_user();

// A count that /proc/PID/io gives for `pid`, by its name there with the colon ("rchar:" for the
// bytes read so far, "wchar:" for those written, files and the terminal alike); -1 where the
// system does not tell.
long long proc_io_field(pid_t pid, std::string_view field);

struct TermColour {
  enum Kind { terminal_default, indexed, rgb } kind = terminal_default;
  int index = -1;
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TermColour&) const = default;
  static TermColour of_index(int i) { return {indexed, i}; }
  static TermColour of_rgb(uint8_t r, uint8_t g, uint8_t b) { return {rgb, -1, r, g, b}; }
};

struct TermCell {
  char32_t character = U' ';  // a never-written cell is a blank
  TermColour fg, bg;
  bool bold = false, underline = false, reverse = false, blink = false;
  bool operator==(const TermCell&) const = default;
};

// What the terminal reports of its state besides the cells.
struct TerminalProperties {
  bool cursor_visible = true;
  bool alternate_screen = false;  // libvterm keeps the main screen's cells apart meanwhile
};

struct ExitStatus {
  bool exited = false;  // else killed by `signal`
  int code = -1;
  int signal = 0;
};

std::string describe(const ExitStatus& status);

// `program` as a shell command starts it: through the emulator in a cross build.
std::string shell_command_of(const std::string& program);

// Valgrind, when it runs the tests and the viewer (the memcheck run), loses a signal sent
// before the viewer's exec and does not stop a program that raises SIGTSTP: tests of those
// cases skip themselves there and are left to the plain and sanitizer runs.
bool under_valgrind();

// Every cell of the 80 x 25 screen, row by row: two of them compare equal when the terminal
// showed the same (the foreground of a blank, which cannot be seen, is left out). The screen's
// top left cell is the terminal's `rows_before` + 1, `columns_before` + 1 (on a larger terminal
// the screen stands centred).
class PtyProgram;
using Snapshot = std::vector<TermCell>;
Snapshot snapshot(const PtyProgram& p, int rows_before = 0, int columns_before = 0);

class PtyProgram {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration default_deadline{5000};

  explicit PtyProgram(const PtyOptions& options = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Waits: true when the condition came; on a timeout the test fails with a screen dump.
  bool wait_until(const std::function<bool()>& condition, Duration deadline = default_deadline,
                  const std::string& what = "condition");
  // The terminal has ICANON and ECHO off.
  bool wait_for_raw_mode(Duration deadline = default_deadline);
  // The program awaits a key, having read every byte sent and done what they asked, and all it
  // wrote is on the screen; or it has ended. After a signal, also once it has handled that.
  bool settle(Duration deadline = default_deadline);
  // The program has read every byte sent and blocks for more, whether or not they made a whole
  // key: a sequence sent in pieces is then taken piece by piece.
  bool wait_for_bytes_read(Duration deadline = default_deadline);
  // The program has ended; its status.
  ExitStatus wait_exit(Duration deadline = default_deadline);
  // The program has not ended (yet).
  bool running();

  // Writes `bytes` to the terminal at once, whatever the program is doing: for the tests of
  // keys typed while it draws, of pieces of a sequence, of ways out.
  void send(std::string_view bytes);
  // The bytes the program has read so far, from files and the terminal alike; -1 where the
  // system does not tell.
  long long bytes_read() const;
  // A key typed as a user types it: once the program awaits one (settle), then settles again.
  void press(std::string_view keys, Duration deadline = default_deadline);
  // A key that a terminal splits across writes: each piece once the program has read the one
  // before, then the wait for the program to settle. The program joins the pieces of a sequence
  // that come within its escape timeout (40 ms) of each other, so a try proves something only
  // when the harness itself kept to that (a loaded machine can hold it longer): false when two
  // pieces went in further apart than `within`, and the try is to be made again.
  bool press_in_pieces(const std::vector<std::string>& pieces, Duration within = Duration{35});
  // The terminal becomes rows x columns. The kernel signals a change of size; `own_signal` adds
  // a SIGWINCH of the harness's own, so that one comes even when the size stays the same (the
  // two may reach the program as one or as two).
  void resize(int rows, int columns, bool own_signal = true);
  void kill(int signal);  // settle() then makes sure the program handled it
  // The terminal goes away (its window closed, the connection lost).
  void hang_up();
  // Bytes the terminal itself processes, as if something else had drawn on it.
  void scribble(std::string_view bytes);
  // The terminal stops reading what the program writes (a stopped tmux pane, XOFF, a slow
  // link) until read_again(): the program's output fills the terminal's queue, then its writes
  // block. Keys still reach the program.
  void stop_reading() { reading_ = false; }
  void read_again() { reading_ = true; }
  // Bytes sent that the program has not read yet.
  int input_unread() const { return input_pending(); }

  TermCell cell(int row, int column) const;                  // from 1
  std::string row_text(int row) const;                       // UTF-8, trailing blanks kept
  std::string row_text(int row, int first, int last) const;  // columns first to last, UTF-8
  int cursor_row() const;                                    // from 1
  int cursor_column() const;
  bool cursor_visible() const { return props_.cursor_visible; }
  // The alternate screen is shown; cell() and row_text() read the screen shown.
  bool alternate_screen() const { return props_.alternate_screen; }
  // Everything the program wrote to the terminal so far.
  const std::string& output() const { return output_; }
  // What it wrote to standard output when that is a pipe.
  const std::string& piped_output() const { return piped_; }
  // What it wrote to standard error when that is a pipe.
  const std::string& piped_errors() const { return piped_errors_; }
  // The terminal's modes as the program found them, and as they are now.
  const termios& modes_at_start() const { return modes_at_start_; }
  termios modes_now() const;
  pid_t pid() const { return pid_; }
  std::string dump() const;

 private:
  static void on_terminal_answer(const char* bytes, std::size_t length, void* self);
  void pump(int timeout_ms);
  void write_to_program(std::string_view bytes, bool reading_meanwhile);
  bool key_awaited(bool whole_key) const;
  int input_pending() const;  // bytes sent that the program has not read yet
  bool reap();

  int master_ = -1;
  int slave_ = -1;  // held so that the terminal keeps its modes after the program ends
  int pipe_ = -1;
  int error_pipe_ = -1;
  pid_t pid_ = -1;     // the program
  pid_t leader_ = -1;  // its session leader
  std::optional<ExitStatus> status_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_, piped_, piped_errors_;
  TerminalProperties props_;
  termios modes_at_start_{};
  bool kitty_keyboard_ = false;
  // The program's notices that it awaits a key (key_wait_notice.h), and what they are checked
  // against: the bytes written to the terminal that reach the program.
  int notices_ = -1;
  KeyWaitNotices notices_read_;
  long long bytes_sent_ = 0;
  bool signalled_ = false;  // a signal sent since the last settle
  bool reading_ = true;     // the program's output is read
};

// Where `output` holds a control byte or sequence that is not one of those the program sends
// (cursor moves, colours, clearing, scrolling region, cursor visibility, the alternate screen and
// the cursor keys' mode, keyboard queries): a description of the first one, else "".
std::string first_foreign_control(std::string_view output);

// True when two mode sets agree in every flag and control character that a program changes.
bool same_modes(const termios& a, const termios& b);

}  // namespace ziruda::test
