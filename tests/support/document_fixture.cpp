#include "support/document_fixture.h"

#include <cstdio>

#include "document/file_routines.h"
#include "document/window.h"
#include "driver/attribute_sets.h"
#include "driver/startup.h"
#include "driver/steps.h"
#include "viewer/command_loop.h"
#include "viewer/position.h"

namespace ziruda::test {

DocumentViewer::DocumentViewer(std::string_view bytes) : state_(std::make_unique<State>(console)) {
  file_ = dir.write("ZIRUDA.TXT", bytes);
  State& s = *state_;
  s.video_mode = 3;
  s.video_segment = colour_segment;
  s.colour_scheme = 2;
  for (int i = 0; i <= 33; ++i)
    s.attribute_table.at(i) = colour_attribute_set[static_cast<std::size_t>(i)];
  s.window_buffer.fill(' ');
  s.top_index = 1;
  s.attribute_stack.at(1) = 32;
  s.bar_text.assign(78, ' ');
  s.document_name = file_ + '\0';
  open_document(s.document_handle, s.document_size, s.document_name);
  if (s.document_size < 0) throw std::runtime_error("cannot open " + file_);
  set_first_window(s);
}

DocumentViewer::~DocumentViewer() {
  if (state_->document_handle > 0) close_document(state_->document_handle);
}

void DocumentViewer::run_until_command(Step first) {
  State& s = *state_;
  for (Step step = first; step != Step::command_loop;) step = take_step(s, step);
}

void DocumentViewer::start() {
  run_until_command(Step::read_window);
}

void DocumentViewer::press(const KeyText& key) {
  device.queue_key(key);
  run_until_command(command_loop(*state_));
}

DocumentTruth::DocumentTruth(std::string_view bytes)
    : numbers_(bytes.size() + 1), starts_(bytes.size() + 1) {
  bool join = false;
  int32_t number = 1;
  bool start = true;
  line_offsets_.push_back(0);
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    numbers_[i] = number;
    starts_[i] = start;
    if (start) line_offsets_.push_back(static_cast<int32_t>(i));
    if (i == bytes.size()) break;
    const auto b = static_cast<uint8_t>(bytes[i]);
    start = false;
    if (b == 11 || b == 12) join = true;
    if (b == 10) {
      if (!join) {
        ++number;
        start = true;
      }
      join = false;
    }
  }
  total_ = number - 1;
  line_offsets_.push_back(static_cast<int32_t>(bytes.size()));
}

int32_t DocumentTruth::line_length(int32_t number) const {
  const auto n = static_cast<std::size_t>(number);
  return n + 1 < line_offsets_.size() ? line_offsets_[n + 1] - line_offsets_[n] : 0;
}

std::string numbered_lines(int lines, int width) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    std::string line = "Line " + std::to_string(i);
    if (static_cast<int>(line.size()) < width) line.resize(static_cast<std::size_t>(width), '.');
    text += line + "\r\n";
  }
  return text;
}

}  // namespace ziruda::test
