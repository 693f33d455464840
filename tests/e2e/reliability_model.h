#pragma once
// A plain model of a document's lines and the checks that hold after every drawing of the page,
// for the navigation fuzz target and the hostile-document tests. Free of any test framework:
// each check returns "" or what is wrong.
//
// The viewer is started here on any document in the current directory without the size check,
// on a scripted device whose waits for a key run the checks first.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/document_file.h"
#include "document/window.h"
#include "program/display_check.h"
#include "program/display_mode.h"
#include "program/startup.h"
#include "support/scripted_device.h"
#include "viewer/attribute_sets.h"
#include "viewer/frame.h"
#include "viewer/keys.h"
#include "viewer/viewer.h"

namespace ziruda::reliability {

// The document's lines found by brute force over the whole file: a line ends at a line feed
// unless a VT or FF stood in it before that line feed (a joined line break).
struct DocumentModel {
  explicit DocumentModel(std::string document)
      : bytes(std::move(document)), size(int64_t(bytes.size())) {
    line_start.push_back(0);
    bool join = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 11 || b == 12) {
        join = true;
      } else if (b == 10) {
        if (join) {
          join = false;
        } else {
          ++line_count;
          if (i + 1 < bytes.size()) line_start.push_back(int64_t(i) + 1);
        }
      }
    }
    for (std::size_t n = 0; n < line_start.size(); ++n) {
      const int64_t end = n + 1 < line_start.size() ? line_start[n + 1] : size;
      longest_line = std::max(longest_line, end - line_start[n]);
    }
  }

  // A document of `n` NUL bytes, without holding them: one line.
  static DocumentModel zeros(int64_t n) {
    DocumentModel m{std::string()};
    m.size = n;
    m.longest_line = n;
    return m;
  }

  // Line numbers agree with this model on every document it holds the bytes of: across a line
  // longer than the window step the window moves to a line found in the file, not by a step.
  bool exact() const { return int64_t(bytes.size()) == size; }
  // Lines a top line can be: every line start, the unfinished last line included.
  int64_t lines() const { return int64_t(line_start.size()); }
  // Bytes of line n (from 1), its line feed included.
  int64_t line_length(int64_t n) const {
    if (n < 1 || n > lines()) return 0;
    const int64_t end = n < lines() ? line_start[std::size_t(n)] : size;
    return end - line_start[std::size_t(n - 1)];
  }

  std::string bytes;  // empty for zeros()
  int64_t size;
  std::vector<int64_t> line_start;  // line n starts at line_start[n - 1]
  int64_t line_count = 0;           // line feeds that end a line
  int64_t longest_line = 0;         // the longest line, joined lines as one, its line feed included
};

// A scripted device that calls `before_wait` each time the viewer waits for a key.
class CheckingDevice : public ScriptedDevice {
 public:
  std::function<void(const Screen&)> before_wait;
  void wait_for_key(const Screen& screen) override {
    if (before_wait) before_wait(screen);
    ScriptedDevice::wait_for_key(screen);
  }
};

// Start-up without the verification of the document's size: everything else as the program
// does it, the document being `name` (ZIRUDA.TXT in the current directory unless told).
struct UnverifiedStart {
  // False when the document could not be opened.
  bool start(Console& console, const std::string& name = "ZIRUDA.TXT") {
    const Display display = check_display_mode(console, display_mode_of(console.read_display()));
    const AttributeSet& set = display.video_mode == 7 ? mono_attribute_set : colour_attribute_set;
    OpenOutcome opened = DocumentFile::open(name);
    if (!opened.file) return false;
    file = std::make_unique<DocumentFile>(std::move(*opened.file));
    window = std::make_unique<Window>(*file);
    viewer = std::make_unique<Viewer>(console, *window, display.colour_scheme, set, name + '\0');
    viewer->draw_frame();
    return true;
  }
  std::unique_ptr<DocumentFile> file;
  std::unique_ptr<Window> window;
  std::unique_ptr<Viewer> viewer;
};

// The keys a navigation test chooses from: the ten commands, two keys that are not commands.
inline const std::vector<Key>& navigation_keys() {
  static const std::vector<Key> keys = {key_of(Command::home),        key_of(Command::end),
                                        key_of(Command::page_up),     key_of(Command::page_down),
                                        key_of(Command::line_up),     key_of(Command::line_down),
                                        key_of(Command::column_left), key_of(Command::column_right),
                                        key_of(Command::ten_left),    key_of(Command::ten_right),
                                        character_key('G'),           extended_key(59)};
  return keys;
}

// The column offset after `key`, as the command table sets it.
inline int next_column_offset(int offset, Key key) {
  const std::optional<Command> command = command_of(key);
  if (!command) return offset;
  switch (*command) {
    case Command::home:
    case Command::end:
      return 0;
    case Command::column_left:
      return std::max(0, offset - 1);
    case Command::column_right:
      return std::min(32767, offset + 1);
    case Command::ten_left:
      return std::max(0, offset - 10);
    case Command::ten_right:
      return std::min(32767, offset + 10);
    default:
      return offset;
  }
}

inline std::string six_digits(int32_t n) {
  std::string text = std::to_string(n);
  return text.size() >= 6 ? text : std::string(6 - text.size(), ' ') + text;
}

// What must hold while the viewer waits for a key after drawing the page. `frame` is the screen
// after the first drawing (its bars must never change), `column_offset` the model's.
inline std::string check_viewer(const Viewer& s, const DocumentModel& doc, const Screen& screen,
                                const Screen& frame, int column_offset) {
  auto say = [](const std::string& what, int64_t a, int64_t b = 0) {
    return what + " (" + std::to_string(a) + ", " + std::to_string(b) + ")";
  };
  const int64_t size = doc.size;
  // The window lies in the document and its flags say where.
  if (s.window.document_size() != size) return say("document size", s.window.document_size(), size);
  if (s.window.window_start() < 0 || s.window.window_length() < 0 ||
      s.window.window_start() + s.window.window_length() > size)
    return say("window outside the document", s.window.window_start(), s.window.window_length());
  if (s.window.window_at_start() != (s.window.window_start() == 0 ? 1 : 0))
    return say("window_at_start", s.window.window_at_start(), s.window.window_start());
  if (s.window.window_at_end() !=
      (s.window.window_start() + s.window.window_length() == size ? 1 : 0))
    return say("window_at_end", s.window.window_at_end(),
               s.window.window_start() + s.window.window_length());
  // The line table: rising entries within the window, the top line among its complete lines.
  const int last_entry = std::min<int>(s.window.complete_lines() + 24, line_table_size);
  for (int i = 1; i <= last_entry; ++i) {
    if (s.window.line_starts()[i] > s.window.window_length())
      return say("entry beyond the window", i, s.window.line_starts()[i]);
    if (i > 1 && s.window.line_starts()[i] < s.window.line_starts()[i - 1])
      return say("entries fall", i, s.window.line_starts()[i]);
  }
  // The top is one of the window's complete lines, or, at the document's start, a long line
  // that starts at offset 1 (no window can start before it but the first).
  const bool long_second_line = s.window.window_start() == 0 && s.position().top_index == 2 &&
                                s.window.complete_lines() == 1 && s.window.line_starts()[2] == 1;
  if (s.position().top_index < 1 ||
      (s.position().top_index > std::max<int>(1, s.window.complete_lines()) && !long_second_line))
    return say("top index outside the complete lines", s.position().top_index,
               s.window.complete_lines());
  if (s.position().column_offset != column_offset)
    return say("column offset", s.position().column_offset, column_offset);
  if (s.position().top_line_number < 1 || s.position().top_line_number > doc.lines())
    return say("line number outside the document", s.position().top_line_number, doc.lines());
  const int64_t top = s.window.window_start() + s.window.line_starts()[s.position().top_index];
  if (doc.exact()) {
    if (top != 0 && (top > size || doc.bytes[std::size_t(top - 1)] != '\n'))
      return say("top line is not a line start", top);
    const int64_t expected = doc.line_start[std::size_t(s.position().top_line_number - 1)];
    // Each window is indexed with the join flag cleared, so a window that starts inside a
    // joined line takes the line feed that ends its first part for a line end: the rest of
    // that line is an entry of its own there, numbered as the line it belongs to.
    const int64_t next = std::size_t(s.position().top_line_number) < doc.line_start.size()
                             ? doc.line_start[std::size_t(s.position().top_line_number)]
                             : size + 1;
    const bool rest_of_joined_line =
        expected < s.window.window_start() && s.window.window_start() < top && top < next;
    if (expected != top && !rest_of_joined_line)
      return say("line number does not name the top line", s.position().top_line_number, top);
    if (s.window.lines_counted() && s.window.total_lines() != doc.line_count)
      return say("total lines", s.window.total_lines(), doc.line_count);
  }

  // The position display agrees with the state.
  auto glyph = [&](int row, int column) { return screen.cell(row, column).character; };
  const std::string number = six_digits(s.position().top_line_number);
  if (number.size() == 6)
    for (int i = 0; i < 6; ++i)
      if (glyph(1, 73 + i) != static_cast<uint8_t>(number[std::size_t(i)]))
        return say("line number on the status line", s.position().top_line_number, 73 + i);
  const Cell marker_off{' ', 0x00};
  const Cell left = s.position().column_offset > 0 ? Cell{27, 0x5F} : marker_off;
  if (!(screen.cell(1, 1) == left))
    return say("left marker", screen.cell(1, 1).character, s.position().column_offset);
  const Cell up = s.position().top_line_number > 1 ? Cell{24, 0x5F} : marker_off;
  if (!(screen.cell(25, 1) == up))
    return say("up marker", screen.cell(25, 1).character, s.position().top_line_number);
  Cell down{};
  if (!s.window.lines_counted())
    down = Cell{static_cast<uint8_t>(s.window.last_page_top() > s.position().top_index ? 25 : '?'),
                0x5F};
  else
    down =
        s.window.last_line_form_feed() + s.window.total_lines() - 22 > s.position().top_line_number
            ? Cell{25, 0x5F}
            : marker_off;
  if (!(screen.cell(25, 80) == down))
    return say("down marker", screen.cell(25, 80).character, down.character);
  // The bars are never drawn over.
  for (int c = 2; c <= 79; ++c) {
    if (c < 73 && !(screen.cell(1, c) == frame.cell(1, c))) return say("status line changed", c);
    if (!(screen.cell(25, c) == frame.cell(25, c))) return say("key legend changed", c);
  }
  if (screen.cursor_on_screen())
    return say("cursor visible on the page", screen.cursor_row, screen.cursor_column);

  // Rows of plain lines (no control codes, ended by CR LF) show the line's bytes from the column
  // offset on; rows past the data are blank.
  for (int r = 0; r < page_rows; ++r) {
    const int i = s.position().top_index + r;
    if (i + 1 > line_table_size) break;
    const int start = s.window.line_starts()[i];
    const int next = s.window.line_starts()[i + 1];
    const bool crlf = next - start >= 2 &&
                      s.window.window_buffer()[std::size_t(next - 2)] == '\r' &&
                      s.window.window_buffer()[std::size_t(next - 1)] == '\n';
    if (next != start && !crlf) break;
    const int end = next == start ? start : next - 2;
    bool plain = true;
    std::string text;
    for (int p = start; p < end; ++p) {
      const uint8_t b = s.window.window_buffer()[std::size_t(p)];
      if (b < 32) plain = false;
      text += char(b);
    }
    if (!plain) break;
    for (int c = 1; c <= 80; ++c) {
      const std::size_t at = std::size_t(s.position().column_offset) + std::size_t(c - 1);
      const Cell expected =
          at < text.size()
              ? Cell{static_cast<uint8_t>(text[at]), uint8_t(s.attributes().attribute_table[32])}
              : Cell{' ', uint8_t(s.attributes().attribute_table[33])};
      if (!(screen.cell(r + 2, c) == expected)) return say("row of a plain line", r + 2, c);
    }
  }
  return "";
}

inline int64_t top_offset(const Viewer& s) {
  return int64_t{s.window.window_start()} + s.window.line_starts()[s.position().top_index];
}

// What one key did to the top line: moved it its way whenever a line lay there, reading a few
// windows, and a line longer than the window step at most once (back: the new top line and the
// line before it as far as its last line feed, which decides where the new top line starts).
// The top's offsets say whether Up moved: from the rest of a joined line (a window that starts
// inside it) Up may go to that line's own start, which has the same number.
inline std::string check_move(const DocumentModel& doc, Key key, int64_t before, int64_t after,
                              int64_t before_offset, int64_t after_offset, int64_t read,
                              int64_t document_size) {
  auto say = [&](const std::string& what) {
    return what + " (line " + std::to_string(before) + " to " + std::to_string(after) + ", " +
           std::to_string(read) + " bytes read)";
  };
  const std::optional<Command> code = command_of(key);
  if (!code) return "";
  if ((code == Command::line_up || code == Command::page_up) && before_offset > 0 &&
      (after > before || after_offset >= before_offset))
    return say("Up or PgUp left the top line");
  if ((code == Command::line_down || code == Command::page_down) && before < doc.line_count &&
      after <= before)
    return say("Down or PgDn left the top line");
  constexpr int64_t key_bound = 6 * int64_t{window_size};
  if (code == Command::end) {
    if (read > 2 * document_size + key_bound) return say("End read too much");
    return "";
  }
  auto long_line = [&](int64_t n) {
    const int64_t length = doc.line_length(n);
    return length > window_step ? length : 0;
  };
  int64_t crossed = long_line(before);
  if (long_line(after) > 0) crossed += long_line(after) + doc.line_length(after - 1);
  if (read > key_bound + (crossed > 0 ? crossed + Window::counting_piece : 0))
    return say("a key read too much");
  return "";
}

// One run of the viewer on ZIRUDA.TXT in the current directory with `keys`, checking after
// every drawing; `before_key(n, state, screen)`, when given, runs before key n (from 0) is
// taken, after the checks. `problem` is "" or the first failed check, with the number of keys taken
// before it.
struct RunResult {
  std::string problem;
  bool ended = false;                // by Esc
  std::optional<RaisedError> error;  // raised by an operation
  long keys_taken = 0;
};

inline RunResult run_checked(
    const DocumentModel& doc, const std::vector<Key>& keys,
    const std::function<void(long, const Viewer&, const Screen&)>& before_key = {},
    const std::string& name = "ZIRUDA.TXT") {
  RunResult result;
  CheckingDevice device;
  Console console(device);
  UnverifiedStart program;
  Screen frame;
  int column_offset = 0;
  long waits = 0;
  int64_t number_before = 0;
  int64_t offset_before = 0;
  int64_t read_before = 0;
  device.before_wait = [&](const Screen& screen) {
    const Viewer& viewer = *program.viewer;
    if (waits == 0) frame = screen;
    if (waits > 0) column_offset = next_column_offset(column_offset, keys[std::size_t(waits - 1)]);
    if (result.problem.empty()) {
      std::string problem = check_viewer(viewer, doc, screen, frame, column_offset);
      if (problem.empty() && waits > 0 && doc.exact())
        problem =
            check_move(doc, keys[std::size_t(waits - 1)], number_before,
                       viewer.position().top_line_number, offset_before, top_offset(viewer),
                       viewer.window.bytes_read() - read_before, viewer.window.document_size());
      if (!problem.empty()) result.problem = problem + " after " + std::to_string(waits) + " keys";
    }
    number_before = viewer.position().top_line_number;
    offset_before = top_offset(viewer);
    read_before = viewer.window.bytes_read();
    if (before_key) before_key(waits, *program.viewer, screen);
    ++waits;
  };
  device.queue_keys(keys);
  try {
    if (!program.start(console, name) || program.file->document_size() != doc.size) {
      result.problem = "the document could not be opened";
      return result;
    }
    program.viewer->run(step::ReadWindow{});
  } catch (const ScriptExhausted&) {
  } catch (const ProgramEnd&) {
    result.ended = true;
  } catch (const RaisedError& e) {
    result.error = e;
  }
  result.keys_taken = std::max(0L, waits - 1);
  return result;
}

inline std::string describe(const RunResult& r) {
  std::string text = r.problem;
  if (r.error)
    text += (text.empty() ? "" : "; ") + std::string("error ") +
            std::to_string(r.error->error_number) + " at " +
            std::to_string(r.error->error_location);
  return text + " (" + std::to_string(r.keys_taken) + " keys taken)";
}

}  // namespace ziruda::reliability

namespace ziruda::reliability {

// The screens the viewer shows on ZIRUDA.TXT in the current directory: after the first drawing
// and after each of `keys`, computed in this process on the scripted device.
inline std::vector<Screen> screens_for(const std::vector<Key>& keys) {
  std::vector<Screen> screens;
  CheckingDevice device;
  Console console(device);
  UnverifiedStart program;
  device.before_wait = [&](const Screen& screen) { screens.push_back(screen); };
  device.queue_keys(keys);
  try {
    if (program.start(console)) program.viewer->run(step::ReadWindow{});
  } catch (const ScriptExhausted&) {
  } catch (const ProgramEnd&) {
  } catch (const RaisedError&) {
  }
  return screens;
}

}  // namespace ziruda::reliability
