#include "console/terminal_device.h"

#include <errno.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "console/display_cause.h"
#include "console/key_decoder.h"
#include "console/screen_writer.h"
#include "console/terminfo.h"
#include "console/tones.h"
#include "console/tty.h"

namespace ziruda {

namespace {

// What the terminal gets back on every way out: its whole screen as scrolling region (the
// cursor saved around the reset, which sends it home), its own colours, a visible cursor.
constexpr char restore_looks[] =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m\x1b[?25h";

using Clock = std::chrono::steady_clock;

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr auto escape_timeout = std::chrono::milliseconds(40);
// How long the start waits for the terminal to answer its queries.
constexpr auto query_timeout = std::chrono::milliseconds(300);

constexpr int unsupported_mode = 255;

bool starts_with(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool env_is(const char* name, const char* want) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, want) == 0;
}

// Does the terminal speak UTF-8? The C library says so once the locale is set; where it cannot
// load the user's locale (not installed, or made for another C library than a static viewer's),
// the locale's name still tells: the first of LC_ALL, LC_CTYPE and LANG that is set.
bool speaks_utf8() {
  if (std::setlocale(LC_CTYPE, "") != nullptr)
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string lower(value);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

int milliseconds_until(Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

class TerminalDevice : public Device {
 public:
  TerminalDevice();
  ~TerminalDevice() override = default;

  int video_mode() override { return mode_; }
  int columns() override { return columns_; }
  void present(const Screen& screen) override;
  bool key_waiting() override;
  KeyText take_key() override;
  void wait_for_key(const Screen& screen) override;
  void queue_tone(int hz, double ticks) override;
  void wait_for_tones() override;
  bool break_requested() override;
  void finish(const Screen& screen, int status) override;

 private:
  bool drawing() const { return writer_.has_value(); }
  void set_up(const TerminalDescription& description, const char* term, bool utf8);
  void ask_keyboard_protocol();
  // Reads what the terminal has sent, waiting up to `timeout_ms` (-1: until something comes).
  void pump(int timeout_ms);
  void take_decoded_keys();
  void handle_events();
  void send(std::string_view bytes);
  void play_due_tones();
  void write_plain(const Screen& screen);

  std::unique_ptr<Tty> tty_;
  int mode_ = unsupported_mode;
  int columns_ = screen_columns;
  bool utf8_ = true;
  bool linux_console_ = false;
  bool kitty_keys_ = false;
  bool tone_escapes_used_ = false;
  bool break_ = false;
  bool finished_ = false;
  std::optional<ScreenWriter> writer_;
  KeyDecoder decoder_;
  Clock::time_point last_input_{};
  Clock::time_point nothing_read_at_{};  // when a look for keys last found none
  std::deque<KeyText> keys_;
  bool keyboard_protocol_answered_ = false;
  bool terminal_answered_ = false;
  ToneQueue tones_;
};

TerminalDevice::TerminalDevice() {
  utf8_ = speaks_utf8();
  tty_ = Tty::open();
  if (!tty_) {  // no terminal: the refusal goes out as plain text
    note_display_cause(cause_without_terminal());  // hook: the refusal's cause, for stderr
    return;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    // Hook: the refusal's cause, for stderr.
    note_display_cause({term == nullptr ? DisplayProblem::term_unset
                        : *term == '\0' ? DisplayProblem::term_empty
                                        : DisplayProblem::term_dumb});
    tty_.reset();
    return;
  }
  TerminalDescription description = describe_terminal(term, tty_->fd());
  if (!description.known) {
    // A terminal this machine has no description of (kitty or foot over ssh, say) is still an
    // ANSI terminal: eight colours, no promise about the last column, the common key forms.
    description.colours = 8;
    description.last_column_holds = false;
  }
  set_up(description, term, utf8_);
}

void TerminalDevice::set_up(const TerminalDescription& description, const char* term, bool utf8) {
  const winsize ws = tty_->size();
  int rows = ws.ws_row, cols = ws.ws_col;
  if (rows == 0) rows = description.described_rows > 0 ? description.described_rows : screen_rows;
  if (cols == 0)
    cols = description.described_columns > 0 ? description.described_columns : screen_columns;
  const bool mono = env_set("NO_COLOR") || description.colours < 8;
  // A terminal too short for the page, or too narrow even for 40 columns, is no usable display.
  // Hook: a refusal's cause, for stderr (the 40-column refusal below as well).
  if (rows < screen_rows || cols < screen_columns)
    note_display_cause({DisplayProblem::too_small, rows, cols});
  if (rows < screen_rows || cols < 40) {
    tty_.reset();
    return;
  }
  mode_ = cols < screen_columns ? 1 : mono ? 7 : 3;
  columns_ = cols < screen_columns ? 40 : screen_columns;

  WriterOptions options;
  options.colours = mono ? ColourDepth::mono
                    : (env_is("COLORTERM", "truecolor") || env_is("COLORTERM", "24bit"))
                        ? ColourDepth::truecolor
                        : ColourDepth::ansi16;
  options.utf8 = utf8;
  options.columns = columns_;
  options.last_column_holds = description.last_column_holds;
  options.erase_keeps_background = description.erase_keeps_background;
  options.terminal_rows = rows;
  options.terminal_columns = cols;
  writer_.emplace(options);

  const bool putty = starts_with(term, "putty");
  linux_console_ = starts_with(term, "linux");
  decoder_ = KeyDecoder({utf8, putty});
  for (const auto& [bytes, key] : description.keys) {
    // PuTTY's ESC O D / ESC O C are Ctrl+Left/Right in normal cursor mode, whatever the
    // description says of the application mode.
    if (putty && (bytes == "\x1bOD" || bytes == "\x1bOC")) continue;
    decoder_.add_sequence(bytes, key);
  }

  tty_->set_restore_bytes(restore_looks);
  tty_->enter_raw();
  try {
    if (mode_ != 1) ask_keyboard_protocol();
  } catch (const TerminalGone&) {
    // Gone already: the program's first operation on it finds that out and ends quietly.
  }
}

// The kitty keyboard protocol makes Esc a sequence of its own (no waiting to tell it from the
// start of another). Asked for only when the terminal answers its query; the device-attributes
// query after it is answered by every terminal, so the wait ends there.
void TerminalDevice::ask_keyboard_protocol() {
  send("\x1b[?u\x1b[c");
  const Clock::time_point deadline = Clock::now() + query_timeout;
  while (!terminal_answered_ && Clock::now() < deadline) {
    handle_events();  // a signal's wake-up must not keep the wait busy
    pump(milliseconds_until(deadline));
  }
  if (!keyboard_protocol_answered_) return;
  kitty_keys_ = true;
  tty_->set_restore_bytes(std::string("\x1b[<u") + restore_looks);
  send("\x1b[>1u");
}

void TerminalDevice::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!tty_->write_all(bytes)) throw TerminalGone{};
}

void TerminalDevice::handle_events() {
  const TtyEvents events = tty_->take_events();
  if (events.interrupted) break_ = true;
  if (events.resumed) {
    tty_->reenter_raw();
    if (kitty_keys_) send("\x1b[>1u");
  }
  if (events.resumed || events.resized) {
    const winsize ws = tty_->size();
    if (ws.ws_row > 0 && ws.ws_col > 0)
      writer_->resize_terminal(ws.ws_row, ws.ws_col);
    else
      writer_->repaint_all();
  }
}

void TerminalDevice::pump(int timeout_ms) {
  if (decoder_.incomplete()) {
    const Clock::time_point due = last_input_ + escape_timeout;
    timeout_ms =
        timeout_ms < 0 ? milliseconds_until(due) : std::min(timeout_ms, milliseconds_until(due));
  }
  pollfd fds[2] = {{tty_->fd(), POLLIN, 0}, {tty_->signal_fd(), POLLIN, 0}};
  const int ready = poll(fds, 2, timeout_ms);
  if (ready < 0 && errno != EINTR) throw TerminalGone{};
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    char buffer[4096];
    const ssize_t n = read(tty_->fd(), buffer, sizeof buffer);
    if (n > 0) {
      decoder_.feed(std::string_view(buffer, std::size_t(n)));
      last_input_ = Clock::now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      throw TerminalGone{};
    }
  } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    throw TerminalGone{};
  }
  if (decoder_.incomplete() && Clock::now() - last_input_ >= escape_timeout) decoder_.timeout();
  take_decoded_keys();
}

void TerminalDevice::take_decoded_keys() {
  for (const std::string& reply : decoder_.take_replies()) {
    if (reply.back() == 'u') keyboard_protocol_answered_ = true;
    if (reply.back() == 'c') terminal_answered_ = true;
  }
  while (decoder_.has_key()) {
    KeyText key = decoder_.take_key();
    if (key == ctrl_c_key) {
      break_ = true;
      continue;
    }
    if (key == ctrl_z_key && kitty_keys_) {  // the protocol sends Ctrl+Z as a key: suspend here
      raise(SIGTSTP);
      continue;
    }
    if (linux_console_ && (key == extended_key(scan::left) || key == extended_key(scan::right))) {
      // The Linux console sends the same bytes with and without Ctrl; its shift state tells.
      char state = 6;  // TIOCL_GETSHIFTSTATE
      if (ioctl(tty_->fd(), TIOCLINUX, &state) == 0 && (state & (1 << KG_CTRL)) != 0)
        key = extended_key(key == extended_key(scan::left) ? scan::ctrl_left : scan::ctrl_right);
    }
    keys_.push_back(std::move(key));
  }
}

void TerminalDevice::present(const Screen& screen) {
  if (!drawing()) return;
  handle_events();
  play_due_tones();
  send(writer_->frame(screen));
}

bool TerminalDevice::key_waiting() {
  if (!drawing()) return false;
  handle_events();
  play_due_tones();
  if (!keys_.empty()) return true;
  // A look that found nothing a moment ago is not repeated: a key that came since is found by
  // the wait that follows, at once.
  if (!decoder_.incomplete() && Clock::now() - nothing_read_at_ < std::chrono::microseconds(100))
    return false;
  pump(0);
  if (keys_.empty()) nothing_read_at_ = Clock::now();
  return !keys_.empty();
}

KeyText TerminalDevice::take_key() {
  if (!key_waiting()) return {};
  KeyText key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void TerminalDevice::wait_for_key(const Screen& screen) {
  if (!drawing()) throw TerminalGone{};  // no keyboard to wait for
  for (;;) {
    handle_events();
    send(writer_->frame(screen));  // repaints after a resize or a resume; nothing otherwise
    play_due_tones();
    if (!keys_.empty() || break_) return;
    int timeout = -1;
    if (const auto next = tones_.next_start()) timeout = milliseconds_until(*next);
    pump(timeout);
  }
}

// Ctrl+C arrives as SIGINT (the terminal's ISIG stays on): the signal's flag tells, with no
// system call. A Ctrl+C the terminal sends as bytes (the kitty keyboard form) is found at the
// next key read.
bool TerminalDevice::break_requested() {
  if (!drawing()) return false;
  handle_events();
  return break_;
}

void TerminalDevice::queue_tone(int hz, double ticks) {
  tones_.queue(hz, ticks, Clock::now());
  play_due_tones();
}

void TerminalDevice::play_due_tones() {
  for (const ToneQueue::Tone& tone : tones_.due(Clock::now())) {
    if (!drawing()) continue;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tone.length).count();
    if (linux_console_) {
      // The console's own speaker plays the frequency; over a remote session only its escape
      // sequences reach the console.
      const unsigned long count = tone.hz > 0 ? 1193180ul / unsigned(tone.hz) : 0;
      if (ioctl(tty_->fd(), KDMKTONE, (static_cast<unsigned long>(ms) << 16) | count) == 0)
        continue;
      if (!tone_escapes_used_) {
        tone_escapes_used_ = true;
        tty_->set_restore_bytes(std::string(kitty_keys_ ? "\x1b[<u" : "") + "\x1b[10]\x1b[11]" +
                                restore_looks);
      }
      send("\x1b[10;" + std::to_string(tone.hz) + "]\x1b[11;" + std::to_string(ms) + "]\a");
    } else {
      send("\a");
    }
  }
}

void TerminalDevice::wait_for_tones() {
  for (;;) {
    play_due_tones();
    const auto next = tones_.next_start();
    if (!next) break;
    std::this_thread::sleep_until(*next);
  }
  std::this_thread::sleep_until(tones_.end());
}

void TerminalDevice::write_plain(const Screen& screen) {
  std::string out;
  for (int r = 1; r <= screen_rows; ++r) {
    std::string line;
    for (int c = 1; c <= columns_; ++c) line += glyph_text(screen.cell(r, c).character, utf8_);
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line.erase(line.find_last_not_of(' ') + 1);
    out += line.substr(first) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void TerminalDevice::finish(const Screen& screen, int /*status*/) {
  if (finished_) return;
  finished_ = true;
  if (!drawing()) {
    write_plain(screen);
    return;
  }
  handle_events();
  const winsize ws = tty_->size();
  const bool sent = tty_->write_all(writer_->last_frame(screen, ws.ws_row));
  tty_->restore(sent);
}

}  // namespace

std::unique_ptr<Device> make_terminal_device() {
  return std::make_unique<TerminalDevice>();
}

}  // namespace ziruda
