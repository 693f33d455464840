#include "base/errors.h"

#include <string_view>

namespace ziruda {

namespace {

// Every source file is a module with a number of its own: its folder's number times 100
// plus the file's number in its folder. The numbers are fixed: a new file gets the next free
// number and no file's number ever changes, so that reports from older builds stay readable
// (a file that moved to another folder keeps its number). doc/error-report.md lists them for
// the reader of a report; a test keeps the two the same.
struct Module {
  std::string_view file;  // folder and name under src/
  uint32_t number;
};
constexpr Module modules[] = {
    // The program's top: start-up and the display check (the driver of earlier builds).
    {"program/startup.cpp", 101},
    {"program/display_check.cpp", 102},
    {"program/display_check.h", 109},
    {"program/startup.h", 110},
    // The ground every layer stands on (numbered with the driver they came from).
    {"base/errors.cpp", 104},
    {"base/table.h", 106},
    {"base/errors.h", 108},
    {"base/checked_int.h", 701},
    {"base/checked_int.cpp", 702},
    {"base/platform.h", 703},
    {"base/write_whole.h", 704},
    {"base/write_whole.cpp", 705},
    {"base/time_left.h", 706},
    {"program/display_mode.cpp", 113},
    {"program/display_mode.h", 114},
    {"document/document_file.cpp", 201},
    {"program/manual_location.cpp", 115},
    {"program/manual_location.h", 116},
    {"program/options.cpp", 120},
    {"program/options.h", 121},
    {"program/cause_lines.cpp", 122},
    {"program/cause_lines.h", 123},
    {"program/end_block.cpp", 124},
    {"program/end_block.h", 125},
    {"program/preview.cpp", 126},
    {"program/preview.h", 127},
    {"program/quote.cpp", 128},
    {"program/quote.h", 129},
    {"document/line_index.cpp", 202},
    {"document/verify.cpp", 203},
    {"document/window.cpp", 204},
    {"document/document_file.h", 205},
    {"document/line_index.h", 206},
    {"document/verify.h", 207},
    {"document/window.h", 208},
    {"document/line_count.cpp", 209},
    {"document/line_count.h", 210},
    {"document/window_buffer.h", 211},
    {"document/line_rule.h", 212},
    {"document/document_copy.cpp", 213},
    {"document/document_copy.h", 214},
    {"document/file_watch.cpp", 215},
    {"document/file_watch.h", 216},
    {"document/last_line_ends.cpp", 217},
    {"document/last_line_ends.h", 218},
    {"document/tail_count.cpp", 219},
    {"document/tail_count.h", 220},
    {"viewer/command_loop.cpp", 301},
    {"viewer/frame.cpp", 302},
    {"viewer/position.cpp", 303},
    {"viewer/render.cpp", 304},
    {"viewer/frame.h", 306},
    {"viewer/render.h", 308},
    {"viewer/attribute_sets.cpp", 105},
    {"viewer/attribute_sets.h", 112},
    {"viewer/viewer.h", 309},
    {"viewer/viewer.cpp", 310},
    {"viewer/navigation.cpp", 311},
    {"viewer/reload.cpp", 312},
    {"reporting/centred.cpp", 401},
    {"reporting/error_handler.cpp", 402},
    {"reporting/fatal_exit.cpp", 403},
    {"reporting/centred.h", 404},
    {"reporting/error_handler.h", 405},
    {"reporting/fatal_exit.h", 406},
    {"console/console.cpp", 501},
    {"terminal/terminal_device.cpp", 503},
    {"console/cp437.cpp", 504},
    {"console/console.h", 505},
    {"console/screen.h", 506},
    {"console/device.h", 507},
    {"terminal/terminal_device.h", 509},
    {"console/cp437.h", 510},
    {"terminal/key_decoder.cpp", 511},
    {"terminal/screen_writer.cpp", 512},
    {"terminal/terminfo.cpp", 513},
    {"console/tones.cpp", 514},
    {"terminal/tty.cpp", 515},
    {"terminal/key_decoder.h", 516},
    {"terminal/screen_writer.h", 517},
    {"terminal/terminfo.h", 518},
    {"console/tones.h", 519},
    {"terminal/tty.h", 520},
    {"viewer/keys.h", 521},
    {"terminal/frame_planner.cpp", 522},
    {"terminal/frame_planner.h", 523},
    {"terminal/terminal_writer.cpp", 524},
    {"terminal/terminal_writer.h", 525},
    {"terminal/terminal_looks.cpp", 526},
    {"terminal/terminal_looks.h", 527},
    {"terminal/cell_keys.cpp", 528},
    {"terminal/cell_keys.h", 529},
    {"console/colours.h", 560},
    {"console/cursor.h", 561},
    {"console/key.h", 562},
    {"terminal/terminal_profile.cpp", 540},
    {"terminal/terminal_profile.h", 541},
    {"terminal/linux_console.cpp", 542},
    {"terminal/linux_console.h", 543},
    {"terminal/families.cpp", 801},
    {"terminal/families.h", 802},
    {"terminal/key_wait_notice.cpp", 803},
    {"terminal/key_wait_notice.h", 804},
    {"console/display_cause.h", 545},
    {"main.cpp", 601},
};

constexpr struct {
  std::string_view folder;
  uint32_t number;
} folders[] = {{"program", 1}, {"document", 2}, {"viewer", 3},  {"reporting", 4},
               {"console", 5}, {"base", 7},     {"terminal", 8}};

// The last `parts` components of a path ("viewer/render.cpp" for parts 2).
std::string_view tail_of(std::string_view path, int parts) {
  std::size_t at = path.size();
  for (int i = 0; i < parts; ++i) {
    if (at == 0) return path;
    const std::size_t slash = path.find_last_of('/', at - 1);
    if (slash == std::string_view::npos) return path;
    at = slash;
  }
  return path.substr(at + 1);
}

}  // namespace

uint32_t module_of(std::string_view file) {
  // Only the file's own folder and name count: a checkout under a folder named like a
  // folder of src/ (say /home/me/reporting/ziruda) must not change the numbers.
  const std::string_view folder_and_name = tail_of(file, 2);
  const std::string_view name = tail_of(file, 1);
  for (const Module& m : modules)
    if (m.file == folder_and_name || m.file == name) return m.number;
  // A file not yet numbered still names its folder.
  const std::size_t slash = file.find_last_of('/');
  const std::string_view folder =
      slash == std::string_view::npos ? std::string_view{} : tail_of(file.substr(0, slash), 1);
  for (const auto& sub : folders)
    if (folder == sub.folder) return sub.number * 100;
  return 600;
}

std::string_view module_file(uint32_t number) {
  for (const Module& m : modules)
    if (m.number == number) return m.file;
  return {};
}

uint32_t location_of(const Site& site) {
  return module_of(site.file_name()) << 16 | (site.line() & 0xFFFFu);
}

void raise_error(int number, const Site& site) {
  throw RaisedError{number, location_of(site)};
}

}  // namespace ziruda
