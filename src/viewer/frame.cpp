#include "viewer/frame.h"

#include <algorithm>
#include <array>

#include "console/cursor.h"
#include "viewer/keys.h"
#include "viewer/viewer.h"

namespace ziruda {

namespace {

constexpr std::size_t shown_name = 64;  // a longer document name keeps its last 64 characters

constexpr std::string_view legend_start = " KEYS:  ";
constexpr std::string_view legend_separator = ", ";
constexpr std::string_view legend_end = " ";

// The legend: every key's name, as the key table lists them, Esc last.
constexpr std::size_t legend_length() {
  std::size_t n = legend_start.size();
  for (const CommandKey& key : command_keys) n += key.legend.size() + legend_separator.size();
  return n - legend_separator.size() + legend_end.size();
}
static_assert(legend_length() == bar_width, "the legend fills the bar exactly");

constexpr std::array<char, bar_width> legend_text() {
  std::array<char, bar_width> text{};
  std::size_t at = 0;
  const auto append = [&](std::string_view piece) {
    for (const char ch : piece) text[at++] = ch;
  };
  append(legend_start);
  for (const CommandKey& key : command_keys) {
    if (&key != &command_keys.front()) append(legend_separator);
    append(key.legend);
  }
  append(legend_end);
  return text;
}
constexpr std::array<char, bar_width> legend = legend_text();

}  // namespace

std::string_view key_legend() {
  return {legend.data(), legend.size()};
}

void overwrite_bar_text(std::string& bar_text, std::string_view text) {
  if (bar_text.size() != bar_width) bar_text.assign(bar_width, ' ');
  const std::size_t n = std::min(text.size(), bar_width);
  std::copy_n(text.begin(), n, bar_text.begin());
  std::fill(bar_text.begin() + static_cast<std::ptrdiff_t>(n), bar_text.end(), ' ');
}

void set_bar_colours(Console& console, ColourScheme scheme) {
  use_colours(console, colours::bars(scheme));
}

void status_text(std::string& bar_text, std::string_view document_name) {
  // One blank, then the name with its closing byte 0 (shown as a blank).
  overwrite_bar_text(bar_text, "");
  const std::string_view tail =
      document_name.substr(document_name.size() - std::min(document_name.size(), shown_name));
  std::copy(tail.begin(), tail.end(), bar_text.begin() + 1);
}

void Viewer::draw_frame() {
  status_text(bar_text_, document_name_);
  set_bar_colours(console, colour_scheme_);
  console.position_cursor(1, 2);
  console.print(bar_text_);
  console.position_cursor(1, line_label_column);
  console.print(line_label);
  overwrite_bar_text(bar_text_, key_legend());
  console.position_cursor(25, 2);
  console.print(bar_text_);
}

namespace {

// "Working" stands between the document name and "Line:", from column 54: left of the widest
// line number's label (column 62), right of the document's usual name.
constexpr int work_column = 54;
constexpr std::string_view work_text = "Working";

}  // namespace

void Viewer::show_work() {
  if (work_shown_ || clock_() - key_time_ < working_delay) return;
  set_bar_colours(console, colour_scheme_);
  console.position_cursor(1, work_column);
  console.print(work_text);
  hide_cursor(console);
  console.show_now();
  work_shown_ = true;
}

void Viewer::clear_work() {
  if (!work_shown_) return;
  // What the frame has there: blanks, or the end of a long document name.
  std::string frame_text;
  status_text(frame_text, document_name_);
  set_bar_colours(console, colour_scheme_);
  console.position_cursor(1, work_column);
  console.print(std::string_view(frame_text).substr(work_column - 2, work_text.size()));
  work_shown_ = false;
}

namespace {

// The notices of a followed file end where "Working" ends, in column 60.
constexpr int notice_end_column = work_column + static_cast<int>(work_text.size()) - 1;
constexpr std::size_t notice_room = 10;

constexpr std::string_view notice_text(Viewer::Notice notice) {
  switch (notice) {
    case Viewer::Notice::none:
      break;
    case Viewer::Notice::read_again:
      return "Read again";
    case Viewer::Notice::gone:
      return "File gone";
    case Viewer::Notice::unreadable:
      return "Unreadable";
  }
  return "";
}

}  // namespace

void Viewer::show_notice() {
  if (watch_ == nullptr) return;
  std::string field;
  status_text(field, document_name_);
  field = field.substr(notice_end_column - 1 - notice_room, notice_room);
  const std::string_view text = notice_text(notice_);
  field.replace(notice_room - text.size(), text.size(), text);
  set_bar_colours(console, colour_scheme_);
  console.position_cursor(1, notice_end_column + 1 - static_cast<int>(notice_room));
  console.print(field);
}

}  // namespace ziruda
