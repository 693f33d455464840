/*
 * Writes a document into a temporary folder, opens it and runs the viewer over it step by step,
 * halting where it would wait for a command. Separately, DocumentTruth works out line numbers and
 * line starts straight from the bytes, so that tests can hold the program's answers against them.
 */
#include "support/document_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "viewer/attribute_sets.h"

namespace ziruda::test {

DocumentViewer::DocumentViewer(std::string_view bytes, std::string_view status_name)
    : status_name_(status_name) {
  file_ = dir.write("ZIRUDA.TXT", bytes);
  open();
}

DocumentViewer::DocumentViewer(const SparseDocument& document) {
  file_ = dir.write("ZIRUDA.TXT", document.head);
  // Growing the file to head plus hole first makes the appended tail land behind the hole: head
  // 10, hole 1000 and tail 5 give 1010 bytes here and 1015 after the append.
  if (::truncate(file_.c_str(), static_cast<off_t>(document.size() - std::ssize(document.tail))) !=
      0)
    throw std::runtime_error("cannot extend " + file_);
  std::ofstream(file_, std::ios::binary | std::ios::app) << document.tail;
  open();
}

void DocumentViewer::open() {
  OpenOutcome opened = DocumentFile::open(file_);
  if (!opened.file) throw std::runtime_error("cannot open " + file_);
  document_ = std::make_unique<DocumentFile>(std::move(*opened.file));
  window_ = std::make_unique<Window>(*document_);
  viewer_ = std::make_unique<Viewer>(console, *window_, ColourScheme::colour, colour_attribute_set,
                                     status_name_.empty() ? file_ + '\0' : status_name_);
}

DocumentViewer::~DocumentViewer() = default;

void DocumentViewer::run_until_command(Step first) {
  for (Step step = first; !std::holds_alternative<step::CommandLoop>(step);)
    step = viewer_->take_step(step);
}

void DocumentViewer::start() {
  run_until_command(step::ReadWindow{});
}

void DocumentViewer::press(Key key) {
  device.queue_key(key);
  // The key must be queued before this call, which reads it. command_loop is called directly
  // because run_until_command stops at a CommandLoop step without taking it.
  run_until_command(viewer_->command_loop());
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
    // The rule written out once more, apart from the program's own, as the truth to hold it to.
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

// The file size stored last closes a final line that has no line feed: "ab", 10, "cd" gives
// lengths 3 and 2. A number past the last line gives 0.
int32_t DocumentTruth::line_length(int32_t number) const {
  const auto n = static_cast<std::size_t>(number);
  return n + 1 < line_offsets_.size() ? line_offsets_[n + 1] - line_offsets_[n] : 0;
}

std::string numbered_lines(int lines, int width) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    std::string line = "Line " + std::to_string(i);
    // The width leaves out the CR LF, and a longer line is kept whole.
    if (static_cast<int>(line.size()) < width) line.resize(static_cast<std::size_t>(width), '.');
    text += line + "\r\n";
  }
  return text;
}

}  // namespace ziruda::test
