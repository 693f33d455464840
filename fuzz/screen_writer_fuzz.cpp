// The screen writer: changes to the text page, each framed and played into a terminal emulator
// (libvterm) of the writer's size, which must then show the page.
//
// Input: byte 0 the writer's options (bits 0-1 colours: mono, 16, 24-bit, 16; bit 2 UTF-8;
// bit 3 the last column holds; bit 4 erasing keeps the background; bit 5 40 columns), byte 1
// the terminal's size (one of `sizes`), then operations, one byte each and their arguments.
// Bit 7 of an operation's byte: no frame after it (changes pile up into one frame, as a key's
// do). The operation is the rest of the byte modulo 9:
//   0 row column character attribute      one cell
//   1 count seed                          that many cells at random
//   2 row column attribute blank          the row's rest blanks of one attribute (a short line)
//   3 shift seed attribute                rows 2 to 24 shifted up (down where negative) by
//                                         shift % 47 - 23, the rows coming in new lines
//   4 direction seed attribute            rows 2 to 24 shifted sideways by a column
//   5 row column                          the cursor (row 26: parked below the page)
//   6 size                                the terminal resized (the emulator too)
//   7                                     repaint_all (after the shell wrote over everything)
//   8 seed attribute attribute            a page as the viewer draws one: status rows, lines
//
// Checked after every frame: every cell of the page the terminal has room for (glyph,
// background, blinking, the foreground where a glyph is seen); the terminal's cells beyond the
// page blank; nothing scrolled off the terminal's top; the cursor where the page has it, and
// shown only then. At the end, after the last frame: the page still shown, the cursor shown,
// and the whole screen the scrolling region again.
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "console/screen.h"
#include "support/shown_page.h"
#include "terminal/screen_writer.h"
#include "viewer/render.h"

namespace {

using ziruda::Cell;
using ziruda::ColourDepth;
using ziruda::Screen;
using ziruda::screen_columns;
using ziruda::screen_rows;
using ziruda::ScreenWriter;
using ziruda::WriterOptions;

constexpr int max_operations = 200;

struct Size {
  int rows, columns;
};
constexpr Size sizes[] = {{25, 80}, {30, 100}, {24, 80}, {25, 79}, {20, 60}};

[[noreturn]] void fail(int frame, const std::string& what) {
  std::fprintf(stderr, "screen writer fuzz: after frame %d: %s\n", frame, what.c_str());
  std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  std::size_t size_, at_ = 0;
};

// Numbers drawn from a seed byte or two (xorshift).
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_;
};

// A libvterm terminal that frames are played into, noting what a frame must never do.
class Emulator {
 public:
  Emulator(int rows, int columns, bool utf8) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, utf8);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Emulator::set_property;
    callbacks_.sb_pushline = &Emulator::push_line;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;
  ~Emulator() { vterm_free(vt_); }

  void play(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // What a shell or another program left: text in colours, a scrolling region, a hidden cursor.
  void scribble() {
    int rows, columns;
    vterm_get_size(vt_, &rows, &columns);
    std::string junk = "\x1b[1;4;7;33;45m";
    for (int r = 1; r <= rows; ++r)
      junk += "\x1b[" + std::to_string(r) + "H" + std::string(std::size_t(columns - 1), 'Q');
    junk += "\x1b[3;9r\x1b[?25l\x1b[5;22m";
    play(junk);
  }
  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
  VTermScreen* screen() const { return screen_; }
  VTermPos cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursor_visible() const { return cursor_visible_; }
  // Rows scrolled off the top of the whole screen (into the scrollback) since the last call.
  int take_lines_pushed() { return std::exchange(lines_pushed_, 0); }

 private:
  static int set_property(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE)
      static_cast<Emulator*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
  }
  static int push_line(int, const VTermScreenCell*, void* user) {
    ++static_cast<Emulator*>(user)->lines_pushed_;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int lines_pushed_ = 0;
};

// A line of the document as the viewer draws it: its text, then the row's blank rest.
void draw_line(Screen& screen, int row, Random& random, uint8_t text, uint8_t rest) {
  const int length = int(random.next() % 81);
  for (int c = 1; c <= screen_columns; ++c)
    screen.put(row, c,
               c <= length ? Cell{uint8_t(' ' + random.next() % 95), text} : Cell{' ', rest});
}

// The look of a document line's text.
uint8_t text_attribute(uint8_t byte) {
  static constexpr uint8_t looks[] = {0x07, 0x1E, 0x70, 0x0F};
  return looks[byte % 4];
}

// Rows 2 to 24 moved up by `shift` (down where negative), the rows left over new lines.
void shift_page(Screen& screen, int shift, Random& random, uint8_t rest) {
  const Screen before = screen;
  const uint8_t text = text_attribute(uint8_t(random.next()));
  for (int r = 2; r <= 24; ++r) {
    const int from = r + shift;
    if (from >= 2 && from <= 24)
      for (int c = 1; c <= screen_columns; ++c) screen.put(r, c, before.cell(from, c));
    else
      draw_line(screen, r, random, text, rest);
  }
}

// Rows 2 to 24 moved sideways by a column, as Left and Right scroll them.
void shift_sideways(Screen& screen, int by, Random& random, uint8_t attribute) {
  const Screen before = screen;
  for (int r = 2; r <= 24; ++r) {
    const Cell in = random.next() % 3 ? Cell{uint8_t('a' + random.next() % 26), attribute}
                                      : Cell{' ', uint8_t(attribute | 0x0F)};
    for (int c = 1; c <= screen_columns; ++c) {
      const int from = c + by;
      screen.put(r, c, from >= 1 && from <= screen_columns ? before.cell(r, from) : in);
    }
  }
}

// A page as the viewer draws one: status rows at the top and bottom, document lines between.
void draw_page(Screen& screen, Random& random, uint8_t status, uint8_t rest) {
  for (int c = 1; c <= screen_columns; ++c) {
    const uint8_t character = uint8_t(c < 30 ? 'A' + random.next() % 26 : ' ');
    screen.put(1, c, {character, status});
    screen.put(25, c, {uint8_t(c % 10 ? ' ' : '0' + c / 10 % 10), status});
  }
  const uint8_t text = text_attribute(uint8_t(random.next()));
  for (int r = 2; r <= 24; ++r) draw_line(screen, r, random, text, rest);
}

class Run {
 public:
  explicit Run(const WriterOptions& options)
      : options_(options),
        writer_(options),
        terminal_(options.terminal_rows, options.terminal_columns, options.utf8) {
    terminal_.scribble();
  }

  Screen& screen() { return screen_; }

  void resize(const Size& size) {
    options_.terminal_rows = size.rows;
    options_.terminal_columns = size.columns;
    writer_.resize_terminal(size.rows, size.columns);
    terminal_.resize(size.rows, size.columns);
    terminal_.take_lines_pushed();  // the emulator's own doing
    terminal_.scribble();
  }
  void repaint_all() {
    writer_.repaint_all();
    terminal_.scribble();
  }

  void frame() {
    terminal_.play(writer_.frame(screen_));
    ++frames_;
    if (!ziruda::page_fits(options_)) {
      check_notice();
      return;
    }
    check_page(screen_);
    const int rows = shown_rows(), columns = shown_columns();
    const bool shown = screen_.cursor_on_screen() && screen_.cursor_row <= rows;
    if (terminal_.cursor_visible() != shown)
      fail(frames_, shown ? "the cursor is hidden" : "the cursor is shown");
    const ziruda::PageOrigin o = ziruda::page_origin(options_);
    if (shown)
      check_cursor(screen_.cursor_row + o.rows_before,
                   std::min(screen_.cursor_column, columns) + o.columns_before);
  }

  void last_frame() {
    terminal_.play(writer_.last_frame(screen_, options_.terminal_rows));
    ++frames_;
    Screen shown = screen_;
    if (!shown.cursor_on_screen()) {
      shown.cursor_row = screen_rows;
      shown.cursor_column = 1;
    }
    check_page(shown);
    if (!terminal_.cursor_visible()) fail(frames_, "the last frame leaves the cursor hidden");
    const ziruda::PageOrigin o = ziruda::page_origin(options_);
    if (screen_.cursor_on_screen()) {
      if (screen_.cursor_row <= options_.terminal_rows)
        check_cursor(screen_.cursor_row + o.rows_before,
                     std::min(screen_.cursor_column, shown_columns()) + o.columns_before);
    } else if (options_.terminal_rows > screen_rows) {
      check_cursor(screen_rows + 1 + o.rows_before, 1);  // the row under the page
    } else if (options_.terminal_rows == screen_rows) {
      check_cursor(screen_rows, 1 + o.columns_before);
    }
    if (options_.terminal_rows < screen_rows) return;
    // A line feed on the page's row 24 moves to its row 25: no scrolling region is left.
    terminal_.play("\x1b[" + std::to_string(24 + o.rows_before) + ";1H\n");
    if (terminal_.cursor().row != screen_rows - 1 + o.rows_before)
      fail(frames_, "a scrolling region is left after the last frame");
    if (terminal_.take_lines_pushed() != 0) fail(frames_, "the line feed scrolled the screen");
  }

 private:
  int shown_rows() const { return std::min(screen_rows, options_.terminal_rows); }
  int shown_columns() const { return std::min(options_.columns, options_.terminal_columns); }

  // The notice of a terminal too small for the page, alone on it, centred, with no cursor.
  void check_notice() {
    if (terminal_.take_lines_pushed() != 0) fail(frames_, "the notice scrolled the screen");
    if (terminal_.cursor_visible()) fail(frames_, "the cursor shows over the notice");
    const int rows = options_.terminal_rows, columns = options_.terminal_columns;
    const std::string text = ziruda::small_terminal_notice(rows, columns);
    const int row = 1 + (rows - 1) / 2, first = 1 + (columns - int(text.size())) / 2;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c) {
        const bool in_text = r == row && c >= first && c < first + int(text.size());
        VTermScreenCell cell;
        vterm_screen_get_cell(terminal_.screen(), VTermPos{r - 1, c - 1}, &cell);
        const char32_t want = in_text ? char32_t(text[std::size_t(c - first)]) : U' ';
        if (ziruda::test::shown_character(cell) != want)
          fail(frames_, "the notice is not shown alone at " + std::to_string(r) + "," +
                            std::to_string(c));
      }
  }

  void check_page(const Screen& screen) {
    if (terminal_.take_lines_pushed() != 0) fail(frames_, "the frame scrolled the whole screen");
    const std::string wrong = ziruda::test::first_wrong_cell(terminal_.screen(), screen, options_);
    if (!wrong.empty()) fail(frames_, wrong);
    // Beside the page: what the first frame's clearing left.
    const ziruda::PageOrigin o = ziruda::page_origin(options_);
    for (int r = 1; r <= options_.terminal_rows; ++r) {
      const bool page_row = r > o.rows_before && r <= o.rows_before + shown_rows();
      for (int c = 1; c <= options_.terminal_columns; ++c) {
        if (page_row && c > o.columns_before && c <= o.columns_before + shown_columns()) continue;
        VTermScreenCell cell;
        vterm_screen_get_cell(terminal_.screen(), VTermPos{r - 1, c - 1}, &cell);
        if (ziruda::test::shown_character(cell) == U' ') continue;
        char text[80];
        std::snprintf(text, sizeof text, "cell %d,%d beyond the page shows U+%04X", r, c,
                      unsigned(cell.chars[0]));
        fail(frames_, text);
      }
    }
  }

  void check_cursor(int row, int column) {
    const VTermPos at = terminal_.cursor();
    if (at.row != row - 1 || at.col != column - 1)
      fail(frames_, "the cursor is at " + std::to_string(at.row + 1) + "," +
                        std::to_string(at.col + 1) + ", not " + std::to_string(row) + "," +
                        std::to_string(column));
  }

  WriterOptions options_;
  ScreenWriter writer_;
  Emulator terminal_;
  Screen screen_;
  int frames_ = 0;
};

WriterOptions decode_options(Input& in) {
  const uint8_t bits = in.next();
  WriterOptions options;
  options.scrolled_rows = {ziruda::first_page_row, ziruda::last_page_row};
  static constexpr ColourDepth depths[] = {ColourDepth::mono, ColourDepth::ansi16,
                                           ColourDepth::truecolor, ColourDepth::ansi16};
  options.colours = depths[bits & 3];
  options.utf8 = (bits & 4) != 0;
  options.last_column_holds = (bits & 8) != 0;
  options.erase_keeps_background = (bits & 16) != 0;
  options.columns = bits & 32 ? 40 : 80;
  const Size size = sizes[in.next() % std::size(sizes)];
  options.terminal_rows = size.rows;
  options.terminal_columns = size.columns;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input in(data, size);
  Run run(decode_options(in));
  Screen& s = run.screen();
  run.frame();
  bool framed = true;
  for (int done = 0; done < max_operations && in.more(); ++done) {
    const uint8_t code = in.next();
    switch ((code & 0x7F) % 9) {
      case 0: {
        const int row = 1 + in.next() % screen_rows, column = 1 + in.next() % screen_columns;
        const uint8_t character = in.next();
        s.put(row, column, {character, in.next()});
        break;
      }
      case 1: {
        const int count = 1 + in.next() % 64;
        Random random(in.next());
        for (int i = 0; i < count; ++i) {
          const uint32_t n = random.next();
          s.put(1 + int(n % screen_rows), 1 + int(n / 32 % screen_columns),
                {uint8_t(n >> 16), uint8_t(n >> 24)});
        }
        break;
      }
      case 2: {
        const int row = 1 + in.next() % screen_rows, from = 1 + in.next() % screen_columns;
        const uint8_t attribute = in.next();
        static constexpr uint8_t blanks[] = {' ', ' ', 0x00, 0xFF};
        const uint8_t blank = blanks[in.next() % 4];
        for (int c = from; c <= screen_columns; ++c) s.put(row, c, {blank, attribute});
        break;
      }
      case 3: {
        const int shift = in.next() % 47 - 23;
        Random random(in.next());
        shift_page(s, shift, random, in.next());
        break;
      }
      case 4: {
        const uint8_t direction = in.next();
        Random random(direction);
        shift_sideways(s, direction & 1 ? 1 : -1, random, in.next());
        break;
      }
      case 5:
        s.cursor_row = 1 + in.next() % (screen_rows + 1);
        s.cursor_column = 1 + in.next() % screen_columns;
        break;
      case 6:
        run.resize(sizes[in.next() % std::size(sizes)]);
        break;
      case 7:
        run.repaint_all();
        break;
      case 8: {
        Random random(in.next());
        const uint8_t status = in.next();
        draw_page(s, random, status, in.next());
        break;
      }
    }
    framed = (code & 0x80) == 0;
    if (framed) run.frame();
  }
  if (!framed) run.frame();
  run.last_frame();
  return 0;
}
