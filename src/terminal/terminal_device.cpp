#include "terminal/terminal_device.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "base/time_left.h"
#include "console/display_cause.h"
#include "console/tones.h"
#include "terminal/key_decoder.h"
#include "terminal/key_wait_notice.h"
#include "terminal/linux_console.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_profile.h"
#include "terminal/terminfo.h"
#include "terminal/tty.h"

namespace ziruda {

namespace {

using Clock = std::chrono::steady_clock;

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr auto escape_timeout = std::chrono::milliseconds(40);
// How long the start waits for the terminal to answer its queries.
constexpr auto query_timeout = std::chrono::milliseconds(300);
// How often long work between key reads looks for a Ctrl+C that comes as bytes.
constexpr auto break_look_interval = std::chrono::milliseconds(20);
// The keys a write blocked on the terminal keeps of those it reads meanwhile.
constexpr std::size_t keys_kept_while_blocked = 16;

class TerminalDevice : public Device {
 public:
  TerminalDevice(const TerminalEnvironment& environment, ScrolledRows page_rows);
  ~TerminalDevice() override = default;

  DisplayReport display() override { return report_; }
  void present(const Screen& screen) override;
  bool key_waiting() override;
  std::optional<Key> take_key() override;
  void wait_for_key(const Screen& screen) override;
  bool wait_for_key_or(const Screen& screen, const Wake& wake) override;
  void queue_tone(int hz, double ticks) override;
  double queued_tone_ticks() override;
  void wait_for_tones() override;
  bool break_requested() override;
  void finish(const Screen& screen, ExitStatus status) override;

 private:
  bool drawing() const { return writer_.has_value(); }
  void set_up();
  void ask_keyboard_protocol();
  // Reads what the terminal has sent, waiting up to `timeout_ms` (-1: until something comes);
  // true when `wake_descriptor` (ignored when negative) became readable meanwhile.
  bool pump(int timeout_ms, int wake_descriptor = -1);
  void take_decoded_keys();
  void handle_events();
  // Writes `bytes`. While the terminal takes no more for now the write waits in poll for both
  // directions, reading what the terminal sends meanwhile (so that a Ctrl+C in either form is
  // seen). A stop during the wait abandons the rest: the terminal was given back and taken
  // again, and the repaint after the resume draws everything anew. A Ctrl+C abandons a frame at
  // once; the last bytes (`last`) are waited for only while the terminal takes some. False when
  // not everything went out.
  bool send(std::string_view bytes, bool last = false);
  // The rest of a frame was left out: what the terminal shows is no longer known.
  bool abandon_frame();
  void play_due_tones();
  void write_plain(const Screen& screen);
  void update_restore_bytes();
  void update_resume_bytes();
  void update_cut_short_bytes();
  bool on_main_screen() const { return leave_screen_.empty(); }

  ScrolledRows page_rows_;
  std::unique_ptr<Tty> tty_;
  TerminalProfile profile_;
  DisplayReport report_;
  int columns_ = screen_columns;  // of the page shown: 80, or 40 on a narrower terminal
  // The way into the alternate screen and back; both "" while the viewer draws on the main one.
  std::string enter_screen_, leave_screen_;
  bool kitty_keys_ = false;
  bool tone_escapes_used_ = false;
  bool tmux_ = false;  // a tmux pane, whose status line takes a row of the window
  bool break_ = false;
  bool finished_ = false;
  std::optional<ScreenWriter> writer_;
  KeyDecoder decoder_;
  Clock::time_point last_input_{};
  Clock::time_point nothing_read_at_{};  // when a look for keys last found none
  Clock::time_point break_looked_at_{};  // when break_requested last read the terminal
  std::deque<Key> keys_;
  bool keyboard_protocol_answered_ = false;
  bool terminal_answered_ = false;
  ToneQueue tones_;
  unsigned long long bytes_read_ = 0;  // from the terminal, all told
  KeyWaitNotice key_wait_notice_;
};

TerminalDevice::TerminalDevice(const TerminalEnvironment& environment, ScrolledRows page_rows)
    : page_rows_(page_rows) {
  profile_ = profile_of(environment, std::nullopt);
  tmux_ = environment.tmux;
  key_wait_notice_ = KeyWaitNotice(environment.key_wait_fd);
  tty_ = Tty::open();
  if (!tty_) {  // no terminal: the refusal goes out as plain text
    report_ = {0, 0, false, cause_without_terminal()};
    return;
  }
  if (!names_a_terminal(environment.term)) {
    tty_.reset();
    report_ = {0, 0, false, {term_problem(environment)}};
    return;
  }
  profile_ = profile_of(environment, describe_terminal(environment.term.c_str(), tty_->fd()));
  if (!profile_.speaks_ansi) {  // nothing is sent to a terminal that takes other sequences
    tty_.reset();
    report_ = {0, 0, false, {DisplayProblem::term_not_ansi, 0, 0, false, environment.term}};
    return;
  }
  set_up();
}

void TerminalDevice::set_up() {
  const winsize ws = tty_->size();
  const int rows = ws.ws_row > 0 ? ws.ws_row : profile_.fallback_rows;
  const int cols = ws.ws_col > 0 ? ws.ws_col : profile_.fallback_columns;
  const bool colour = profile_.colours != ColourDepth::mono;
  // A terminal too short for the page, or too narrow even for 40 columns, is no usable display;
  // one narrower than the page is refused as a 40-column display. Either way the size is the
  // cause the end names.
  const DisplayCause cause = rows < screen_rows || cols < screen_columns
                                 ? DisplayCause{DisplayProblem::too_small, rows, cols, tmux_}
                                 : DisplayCause{};
  report_ = {rows, cols, colour, cause};
  if (report_.problem() != DisplayReport::Problem::none) {
    tty_.reset();
    return;
  }
  columns_ = cols < screen_columns ? 40 : screen_columns;

  WriterOptions options;
  options.colours = profile_.colours;
  options.utf8 = profile_.utf8;
  options.columns = columns_;
  options.last_column_holds = profile_.last_column_holds;
  options.erase_keeps_background = profile_.erase_keeps_background;
  options.terminal_rows = rows;
  options.terminal_columns = cols;
  options.scrolled_rows = page_rows_;
  writer_.emplace(options);

  decoder_ = KeyDecoder({profile_.utf8});
  for (const auto& [bytes, key] : profile_.key_sequences) decoder_.add_sequence(bytes, key);

  // A 40-column display is refused at once: the refusal stays on the main screen, where it can
  // be read after the end, and nothing is asked of the terminal.
  const bool refused_at_once = columns_ != screen_columns;
  if (!refused_at_once) {
    enter_screen_ = profile_.enter_alternate_screen;
    leave_screen_ = profile_.leave_alternate_screen;
  }
  update_restore_bytes();
  update_cut_short_bytes();
  tty_->enter_raw();
  try {
    if (refused_at_once) return;
    update_resume_bytes();
    send(start_bytes(enter_screen_));
    if (profile_.ask_keyboard_protocol) ask_keyboard_protocol();
  } catch (const TerminalGone&) {
    // Gone already: the program's first operation on it finds that out and ends quietly.
  }
}

// The kitty keyboard protocol makes Esc a sequence of its own (no waiting to tell it from the
// start of another). Asked for only when the terminal answers its query; the device-attributes
// query after it is answered by every terminal, so the wait ends there.
void TerminalDevice::ask_keyboard_protocol() {
  send(keyboard_protocol_query());
  const Clock::time_point deadline = Clock::now() + query_timeout;
  while (!terminal_answered_ && Clock::now() < deadline) {
    handle_events();  // a signal's wake-up must not keep the wait busy
    pump(milliseconds_until(deadline));
  }
  if (!keyboard_protocol_answered_) return;
  kitty_keys_ = true;
  update_restore_bytes();
  update_resume_bytes();
  send(keyboard_protocol_push());
}

void TerminalDevice::update_restore_bytes() {
  tty_->set_restore_bytes(restore_bytes(leave_screen_, kitty_keys_, tone_escapes_used_));
}

// On the main screen, below the page where it stands now.
void TerminalDevice::update_cut_short_bytes() {
  tty_->set_cut_short_bytes(
      on_main_screen() ? line_below_the_page(writer_->last_page_row_on_terminal()) : "");
}

// The shell had the terminal meanwhile: the alternate screen and the cursor keys' mode again,
// then the keyboard protocol pushed on that screen; once for each stop, as the stop popped them.
void TerminalDevice::update_resume_bytes() {
  tty_->set_resume_bytes(start_bytes(enter_screen_) +
                         std::string(kitty_keys_ ? keyboard_protocol_push() : ""));
}

bool TerminalDevice::send(std::string_view bytes, bool last) {
  const unsigned stops = tty_->stops_handled();
  while (!bytes.empty()) {
    if (tty_->stops_handled() != stops) return abandon_frame();
    if (!tty_->write_some(bytes)) throw TerminalGone{};
    if (bytes.empty()) break;
    if (tty_->interrupted()) break_ = true;
    if (break_ && !last) return abandon_frame();
    switch (tty_->wait_for_room(break_ ? stuck_terminal_ms : -1)) {
      case Room::input:
        pump(0);
        // Keys typed while a frame is drawn are thrown away by the viewer: only a few are kept.
        while (keys_.size() > keys_kept_while_blocked) keys_.pop_front();
        break;
      case Room::timeout:
        return abandon_frame();
      case Room::writable:
      case Room::signal:
        break;
    }
  }
  return true;
}

bool TerminalDevice::abandon_frame() {
  writer_->repaint_all();
  return false;
}

void TerminalDevice::handle_events() {
  const TtyEvents events = tty_->take_events();
  if (events.interrupted) break_ = true;
  if (events.resumed || events.resized) {
    const winsize ws = tty_->size();
    if (ws.ws_row > 0 && ws.ws_col > 0) {
      writer_->resize_terminal(ws.ws_row, ws.ws_col);
      update_cut_short_bytes();
    } else {
      writer_->repaint_all();
    }
  }
}

bool TerminalDevice::pump(int timeout_ms, int wake_descriptor) {
  // A wait for room may have read the wake-up of an event not yet handled.
  if (tty_->events_pending()) timeout_ms = 0;
  if (decoder_.incomplete()) {
    const Clock::time_point due = last_input_ + escape_timeout;
    timeout_ms =
        timeout_ms < 0 ? milliseconds_until(due) : std::min(timeout_ms, milliseconds_until(due));
  }
  // poll passes over a negative descriptor.
  pollfd fds[3] = {
      {tty_->fd(), POLLIN, 0}, {tty_->signal_fd(), POLLIN, 0}, {wake_descriptor, POLLIN, 0}};
  const int ready = poll(fds, 3, timeout_ms);
  if (ready < 0 && errno != EINTR) throw TerminalGone{};
  // A wait for the rest of a sequence that ends with nothing seen still reads: poll does not see
  // bytes still on their way through the line discipline (a read waits for them), and on a busy
  // machine the rest can be there by the time the wait is over.
  const bool rest_awaited = ready == 0 && decoder_.incomplete();
  if ((ready > 0 && (fds[0].revents & POLLIN)) || rest_awaited) {
    char buffer[4096];
    // The terminal's descriptor does not block: a read with nothing come gives EAGAIN.
    const ssize_t n = read(tty_->fd(), buffer, sizeof buffer);
    if (n > 0) {
      bytes_read_ += static_cast<unsigned long long>(n);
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
  return ready > 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void TerminalDevice::take_decoded_keys() {
  for (const std::string& reply : decoder_.take_replies()) {
    if (reply.back() == 'u') keyboard_protocol_answered_ = true;
    if (reply.back() == 'c') terminal_answered_ = true;
  }
  while (decoder_.has_key()) {
    Key key = decoder_.take_key();
    if (key == ctrl_c_key) {
      break_ = true;
      tty_->note_interrupt();
      continue;
    }
    if (key == ctrl_z_key && kitty_keys_) {  // the protocol sends Ctrl+Z as a key: suspend here
      raise(SIGTSTP);
      continue;
    }
    if (profile_.ctrl_arrows_from_shift_state && console_key_needs_shift_state(key))
      key = console_key(key, console_shift_state(tty_->fd()));
    keys_.push_back(key);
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

std::optional<Key> TerminalDevice::take_key() {
  if (!key_waiting()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalDevice::wait_for_key(const Screen& screen) {
  wait_for_key_or(screen, Wake{});
}

bool TerminalDevice::wait_for_key_or(const Screen& screen, const Wake& wake) {
  if (!drawing()) throw TerminalGone{};  // no keyboard to wait for
  std::optional<Clock::time_point> until;
  if (wake.after_ms >= 0) until = Clock::now() + std::chrono::milliseconds(wake.after_ms);
  bool woken = false;
  for (;;) {
    handle_events();
    // Repaints after a resize or a resume; nothing otherwise. A frame a stop cut off is drawn
    // anew at once, not at the next key.
    if (!send(writer_->frame(screen)) && !break_) continue;
    play_due_tones();
    if (!keys_.empty() || break_) return true;
    if (woken || (until && Clock::now() >= *until)) return false;
    int timeout = until ? milliseconds_until(*until) : -1;
    if (const auto next = tones_.next_start())
      timeout =
          timeout < 0 ? milliseconds_until(*next) : std::min(timeout, milliseconds_until(*next));
    key_wait_notice_.tell(bytes_read_, decoder_.incomplete(), tty_->bytes_written());
    woken = pump(timeout, wake.descriptor);
  }
}

// Ctrl+C arrives as SIGINT (the terminal's ISIG stays on): the signal's flag tells, with no
// system call. A Ctrl+C the terminal sends as bytes (the kitty keyboard form) is looked for
// every `break_look_interval`, one poll at a time, so that long work between key reads still
// sees it; between the looks a call costs a reading of the clock.
bool TerminalDevice::break_requested() {
  if (!drawing()) return false;
  handle_events();
  if (kitty_keys_ && !break_) {
    const Clock::time_point now = Clock::now();
    if (now - break_looked_at_ >= break_look_interval) {
      break_looked_at_ = now;
      try {
        pump(0);
      } catch (const TerminalGone&) {
        // Found again by the next operation that needs the terminal; a look only asks.
      }
    }
  }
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
    if (profile_.tones == ToneMethod::linux_console) {
      // The console's own speaker plays the frequency; over a remote session only its escape
      // sequences reach the console.
      if (play_console_tone(tty_->fd(), tone.hz, static_cast<long>(ms))) continue;
      if (!tone_escapes_used_) {
        tone_escapes_used_ = true;
        update_restore_bytes();
      }
    }
    send(tone_bytes(profile_.tones, tone.hz, static_cast<long>(ms)));
  }
}

double TerminalDevice::queued_tone_ticks() {
  const std::chrono::duration<double> left = tones_.end() - Clock::now();
  return std::max(0.0, left.count() * 18.2);
}

// The terminal is read meanwhile, so that a Ctrl+C in either form ends the wait.
void TerminalDevice::wait_for_tones() {
  if (!drawing()) {  // no terminal to read: the tones' time passes all the same
    std::this_thread::sleep_until(tones_.end());
    return;
  }
  try {
    for (;;) {
      handle_events();
      play_due_tones();
      if (break_) return;
      const std::optional<Clock::time_point> next = tones_.next_start();
      const Clock::time_point until = next ? *next : tones_.end();
      if (!next && Clock::now() >= until) return;
      pump(milliseconds_until(until));
    }
  } catch (const TerminalGone&) {
    // Nothing left to sound the tones on: the end goes on without them.
  }
}

void TerminalDevice::write_plain(const Screen& screen) {
  std::string out;
  for (int r = 1; r <= screen_rows; ++r) {
    std::string line;
    for (int c = 1; c <= columns_; ++c)
      line += glyph_text(screen.cell(r, c).character, profile_.utf8);
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    line.erase(line.find_last_not_of(' ') + 1);
    out += line.substr(first) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void TerminalDevice::finish(const Screen& screen, ExitStatus status) {
  if (finished_) return;
  finished_ = true;
  if (!drawing()) {
    write_plain(screen);
    return;
  }
  handle_events();
  const winsize ws = tty_->size();
  std::string last = writer_->last_frame(screen, ws.ws_row);
  // Ctrl+C cuts the viewer short where it stands: the shell's prompt goes below the page.
  if (status == ExitStatus::interrupted && on_main_screen())
    last += line_below_the_page(writer_->last_page_row_on_terminal());
  bool gone = false;
  try {
    send(last, /*last=*/true);
  } catch (const TerminalGone&) {
    gone = true;  // nothing more reaches it: the modes alone are restored
  }
  tty_->restore(!gone);
}

}  // namespace

std::unique_ptr<Device> make_terminal_device(const TerminalEnvironment& environment,
                                             ScrolledRows page_rows) {
  return std::make_unique<TerminalDevice>(environment, page_rows);
}

}  // namespace ziruda
