#pragma once
// A viewer over any document bytes, for the document and navigation tests. The bytes are
// written as ZIRUDA.TXT into a fresh folder, opened as the program opens its document, and the
// viewer gets its start-up values; the size check is passed over, so that any size can be
// tried.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_file.h"
#include "document/window.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"
#include "viewer/keys.h"
#include "viewer/viewer.h"

namespace ziruda::test {

// The command keys as the console reads them.
inline const Key up = key_of(Command::line_up), down = key_of(Command::line_down),
                 page_up = key_of(Command::page_up), page_down = key_of(Command::page_down),
                 home = key_of(Command::home), end = key_of(Command::end),
                 left = key_of(Command::column_left), right = key_of(Command::column_right),
                 ctrl_left = key_of(Command::ten_left), ctrl_right = key_of(Command::ten_right);

// A document too large to hold: `head`, then `hole` NUL bytes that the file system keeps as a
// hole (they cost no disk), then `tail`.
struct SparseDocument {
  std::string head;
  int64_t hole = 0;
  std::string tail;
  int64_t size() const { return static_cast<int64_t>(head.size()) + hole + std::ssize(tail); }
};

class DocumentViewer {
 public:
  // The status line names the file's path, or `status_name` when one is given.
  explicit DocumentViewer(std::string_view bytes, std::string_view status_name = {});
  explicit DocumentViewer(const SparseDocument& document);
  ~DocumentViewer();
  DocumentViewer(const DocumentViewer&) = delete;
  DocumentViewer& operator=(const DocumentViewer&) = delete;

  Viewer& viewer() { return *viewer_; }
  Window& window() { return *window_; }
  const std::string& file() const { return file_; }

  // The first read_window and the steps after it, up to the first wait for a command.
  void start();
  // Takes steps from `first` until the viewer would wait for the next command.
  void run_until_command(Step first);
  // Types `key` and carries it out, up to the next wait for a command.
  void press(Key key);

  TempDir dir;
  ScriptedDevice device;
  Console console{device};

 private:
  void open();

  std::string file_;
  std::string status_name_;
  std::unique_ptr<DocumentFile> document_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Viewer> viewer_;
};

// What the file itself says about its lines, with the join flag carried through the whole
// file: the number of the line each offset lies in (1 + the line feeds before it that end a
// line) and whether an offset starts a line.
class DocumentTruth {
 public:
  explicit DocumentTruth(std::string_view bytes);
  int32_t number_at(int32_t offset) const { return numbers_[static_cast<std::size_t>(offset)]; }
  bool line_start(int32_t offset) const { return starts_[static_cast<std::size_t>(offset)]; }
  // The line feeds that end a line.
  int32_t total_lines() const { return total_; }
  // Bytes from the start of line `number` to the start of the next one.
  int32_t line_length(int32_t number) const;

 private:
  std::vector<int32_t> numbers_;
  std::vector<bool> starts_;
  std::vector<int32_t> line_offsets_;  // by number, from 1
  int32_t total_ = 0;
};

// A document of `lines` lines "Line n" (CR LF), for tests that need a plain one.
std::string numbered_lines(int lines, int width = 0);

}  // namespace ziruda::test
