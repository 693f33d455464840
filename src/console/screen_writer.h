#pragma once
// The text page turned into the bytes a terminal needs to show it: only the cells that differ
// from what the terminal shows already, with the fewest cursor moves and colour changes, a
// vertical shift of the page done by scrolling rows 2 to 24 where that is shorter. A blank
// looks the same in any foreground colour: blanks that differ only there count as shown.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace ziruda {

enum class ColourDepth {
  mono,       // the monochrome adapter's looks: normal, bright, underline, reverse, invisible
  ansi16,     // the 16 colours by number (the terminal's theme decides their shades)
  truecolor,  // the PC palette itself, 24-bit
};

struct WriterOptions {
  ColourDepth colours = ColourDepth::ansi16;
  bool utf8 = true;  // else every glyph without an ASCII form gets an ASCII stand-in
  int columns = 80;  // columns of the page shown (40 in the 40-column modes)
  // The terminal keeps the cursor on the last column after writing there (terminfo xenl): the
  // last cell can be written without scrolling.
  bool last_column_holds = true;
  // Erasing fills with the current background colour (terminfo bce): a row's blank rest can be
  // erased rather than written.
  bool erase_keeps_background = false;
  int terminal_rows = 25, terminal_columns = 80;
};

// The text a glyph is shown as: its UTF-8 form, or its ASCII stand-in.
std::string glyph_text(uint8_t character, bool utf8);

class ScreenWriter {
 public:
  explicit ScreenWriter(const WriterOptions& options);

  // The bytes that turn what the terminal shows into `next`. The first frame, and the first after
  // repaint_all(), clears the terminal and draws every cell.
  std::string frame(const Screen& next);
  // The terminal's contents can no longer be trusted (a resize, a resume).
  void repaint_all() { shown().known = false; }
  // The terminal has a new size: everything is drawn again, as much as fits.
  void resize_terminal(int rows, int columns) {
    options_.terminal_rows = rows;
    options_.terminal_columns = columns;
    repaint_all();
  }
  // The last frame: `screen` with the cursor shown at its position (below the page when it is
  // parked there), colours and scrolling region back to the terminal's own.
  std::string last_frame(const Screen& screen, int terminal_rows);

 private:
  struct Look {
    int fg = -1, bg = -1;  // ANSI index, or 256 + 0xRRGGBB, or -1 the terminal's default
    bool bold = false, underline = false, reverse = false, blink = false;
    bool operator==(const Look&) const = default;
  };
  using Key = uint16_t;
  static constexpr Key unknown = 0;
  // The terminal's scrolling region. Once set to the page's rows it stays so until the last
  // frame (the terminal's restore bytes reset it on every other way out).
  enum class Region { unknown, whole, page };
  // What the terminal shows, as far as the writer knows it.
  struct State {
    bool known = false;
    std::array<Key, page_bytes / 2> cells{};  // key_of each cell, or unknown
    int row = 0, column = 0;                  // 0: unknown
    bool pending_wrap = false;
    bool look_known = false;
    Look look;
    int look_attribute = -1;  // the attribute the look was last set for
    int cursor_visible = -1;
    Region region = Region::unknown;
  };

  // What a cell looks like, as one number: character << 8 | attribute; for a blank whose
  // foreground cannot be seen, a space in what of the attribute can be (its background and
  // blinking). No key is 0: character 0 in attribute 0 always shows as such a blank.
  Key key_of(Cell cell) const {
    const int32_t plain = cell.character << 8 | cell.attribute;
    const int32_t blank = (blank_character_[cell.character] | blank_attribute_[cell.attribute]) &
                          blank_look_[cell.attribute];
    return Key(plain ^ ((plain ^ (' ' << 8 | blank_seen_[cell.attribute])) & blank));
  }
  bool is_blank(Key key) const { return (key >> 8) == ' ' && blank_look_[key & 0xFF] != 0; }
  // The current look writes `key`'s blank as it is meant (its foreground does not matter).
  bool look_fits_blank(const State& st, Key key, bool erasing) const;

  int shown_rows() const { return std::min(screen_rows, options_.terminal_rows); }
  int shown_columns() const { return std::min(options_.columns, options_.terminal_columns); }
  Look look_for(uint8_t attribute) const;
  const Look& look_of(uint8_t attribute) const { return looks_[attribute]; }
  const std::string& glyph_of(Cell cell) const;
  // Rows from `first_row` to the last, then those above it.
  void emit_cells(State& st, const Screen& next, std::string& out, int first_row = 1) const;
  bool erase_rest(State& st, const Screen& next, int row, int column, std::string& out) const;
  void shift_row(State& st, int row, std::string& out) const;
  // The shortest way to move the cursor from where `st` has it, and its length in bytes.
  struct Move {
    enum How { none, absolute, lines, forward, back, again } how;
    std::size_t size;
  };
  Move plan_move(const State& st, int row, int column) const;
  void move_to(State& st, int row, int column, std::string& out) const;
  void set_look(State& st, uint8_t attribute, std::string& out) const;
  void put(State& st, int row, int column, Cell cell, std::string& out) const;
  void put_last_cell(State& st, const Screen& next, std::string& out) const;
  void place_cursor(State& st, const Screen& next, std::string& out) const;
  // The whole screen as the scrolling region again.
  void whole_screen_region(State& st, std::string& out) const;
  // Scroll rows 2 to 24 by `shift` rows (up when positive; 23: all of them go), as blank rows
  // come in.
  void scroll_page(State& st, const Screen& next, int shift, std::string& out) const;

  WriterOptions options_;
  std::array<Look, 256> looks_;  // look_for of every attribute
  std::array<std::string, 256> glyphs_;
  // All ones where: the character is shown as a plain blank; the attribute shows any character
  // as one (monochrome's invisible cells); a blank in that attribute has a key of its own.
  std::array<int32_t, 256> blank_character_{}, blank_attribute_{}, blank_look_{};
  std::array<int32_t, 256> blank_seen_{};  // what of each attribute a blank shows
  bool simple_blanks_ = false;             // blanks as take_keys reckons them eight at a time
  int blank_third_ = ' ';  // the character besides 0 and 32 shown as a blank, if any
  // What the terminal shows, and room for two candidate frames.
  std::array<State, 3> states_;
  int shown_ = 0;
  State& shown() { return states_[std::size_t(shown_)]; }
  // Fills next_keys_ for `next`, and counts the cells that differ from what the terminal shows
  // and the glyphs (not blanks) among them.
  void take_keys(const Screen& next, int& changed, int& changed_text);
  // The key of every cell of the screen being framed.
  std::array<Key, page_bytes / 2> next_keys_{};
  Key next_key(int row, int column) const {
    return next_keys_[std::size_t(Screen::offset(row, column) / 2)];
  }
  // Hashes of the page rows shown (rows 2 to 24), where they are known.
  std::array<uint64_t, screen_rows + 1> shown_hash_{};
  bool shown_hash_valid_ = false;
  // The screen the last frame brought the terminal to: the same screen again needs nothing
  // (the key loop presents the screen before every key test).
  Screen last_screen_;
  bool last_screen_valid_ = false;
};

}  // namespace ziruda
