#pragma once
// The document file: the program's only direct access to it. Opened read-only, private to this
// program as far as the system allows, and kept open until it is closed or the program ends.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ziruda {

// Why a document could not be opened.
enum class OpenFailure {
  none,
  not_found,         // no file of that name, nor one that matches it without regard to case
  ambiguous_name,    // several files match it without regard to case: `matches`
  directory,         // a directory of that name
  not_a_file,        // a FIFO, a device, a socket: `kind`
  too_large,         // more than 2^31 - 1 bytes: `size`
  held_by_writer,    // another program has it open for writing, or holds an exclusive lock
  system_error,      // the system refused to open it (permissions, ...): `system_error`
  cannot_measure,    // its kind, flags or end could not be had: `system_error`
  size_not_content,  // it gives fewer bytes than its size says (a pseudo-file): `size`
};

// What an open found, whether it failed or not: what the end of the program tells of it.
struct OpenFacts {
  OpenFailure failure = OpenFailure::none;
  std::string path;                  // the name tried, or the case-insensitive match taken
  int64_t size = -1;                 // the file's size, where it was measured
  int system_error = 0;              // errno, where the system refused
  std::string kind;                  // not_a_file: "a FIFO", "a device", "a socket"
  std::vector<std::string> matches;  // ambiguous_name: the names, in sorted order
  std::string link;                  // not_found: where a link of that name points, if one does
};

struct OpenOutcome;

class DocumentFile {
 public:
  // Opens `name` read-only. When no file has that exact name and `any_case` holds, the one
  // file of its folder whose name matches it without regard to case is taken (media copied in
  // lower case).
  static OpenOutcome open(std::string_view name, bool any_case = true);

  // A document over `handle`, already open for reading, of `size` bytes; closed with it.
  static DocumentFile adopt(int handle, int32_t size, std::string path) {
    return DocumentFile(handle, size, std::move(path));
  }

  DocumentFile(DocumentFile&& other) noexcept;
  DocumentFile& operator=(DocumentFile&& other) noexcept;
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;
  ~DocumentFile();

  int document_handle() const { return document_handle_; }
  int32_t document_size() const { return document_size_; }
  // The name as it was opened (the case-insensitive match, where one was taken).
  const std::string& path() const { return path_; }

  // Positions the document at `position`, then reads exactly `count` bytes into `buffer`,
  // taking interrupted and partial reads again. A failed seek raises 57; a read that fails
  // raises 71 when the medium has gone away and 57 otherwise; a file that ends before `count`
  // bytes (it became shorter) raises 62.
  void read(int32_t position, uint8_t* buffer, std::size_t count);
  // As read, without moving the file pointer (one system call per piece); a negative position
  // raises 57, as a failed seek does.
  void read_at(int32_t position, uint8_t* buffer, std::size_t count);
  // As read_at, but only as far as the bytes can be had without waiting for the device (those
  // the system holds in memory): gives the bytes read, 0 when none can be had at once, the read
  // fails or the system offers no such read. Nothing is raised; any thread may call it.
  std::size_t read_cached(int32_t position, uint8_t* buffer, std::size_t count) const;
  // Whether this system offers that read (Linux does).
  static bool offers_cached_read();
  // Tells the system that the document is now read from start to end, so that it reads further
  // ahead, or back to the usual mixed reading. Only advice: the result is not examined.
  void advise_sequential_reading(bool sequential);
  // Closes the document (Esc); the result is not examined.
  void close();

 private:
  DocumentFile(int handle, int32_t size, std::string path)
      : document_handle_(handle), document_size_(size), path_(std::move(path)) {}
  int document_handle_ = -1;
  int32_t document_size_ = 0;
  std::string path_;
};

struct OpenOutcome : OpenFacts {
  std::optional<DocumentFile> file;  // set when the document is open
};

// What tells one version of a file from the next: its size and the times of its last write and
// last change of any kind, to the nanosecond.
struct FileStamp {
  int64_t size = 0;
  long long modified_ns = 0, changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp stamp_of(const struct stat& info);

// Reads up to `count` bytes of the document at `position` into `buffer`, as far as they can be
// had without waiting for the device: DocumentFile::read_cached, or a stand-in. Gives the bytes
// read (0: none at once, or the read failed).
using CachedRead = std::function<std::size_t(int32_t position, uint8_t* buffer, std::size_t count)>;

// The error a failed read raises for the system's error code `err`.
int read_error_number(int err);

}  // namespace ziruda
