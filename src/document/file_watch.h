#pragma once
// Watches one file by its name, for a viewer that follows it: the file written again in place,
// replaced (a new file renamed over it), removed or created. On Linux the system's file
// notifications tell, through a descriptor to wait on; elsewhere the file's status is compared
// every poll_interval_ms. Either way nothing runs while nothing changes.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "document/document_file.h"

namespace ziruda {

class FileWatch {
 public:
  explicit FileWatch(std::string path);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  const std::string& path() const { return path_; }

  // What a wait must also wake for: the descriptor that becomes readable when a notification
  // comes (-1 when there is none), and the time until changed() must be asked again
  // (-1: no limit).
  int descriptor() const { return descriptor_; }
  int wait_ms() const;

  // Never blocks. True when the file may differ from what was last read of it: a notification
  // for it came and no more followed for settle_ms (one that ends a writing, a close or a
  // rename, tells at once), its status differs from the last look, or a look again asked for
  // is due.
  bool changed();
  // The file could not be read as a whole (caught while written, or gone): changed() says so
  // again after `delay_ms`, even when nothing more is heard of it.
  void look_again_after(int delay_ms);

  static constexpr int poll_interval_ms = 250;
  static constexpr int settle_ms = 50;

 private:
  using Clock = std::chrono::steady_clock;
  struct Status {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    FileStamp stamp;
    bool operator==(const Status&) const = default;
  };
  static Status status_of(const std::string& path);
  bool drain_notifications();  // true when one concerns the file; sets heard_ for writes
  void watch_file();

  std::string path_;
  std::string name_;  // the last part of path_, as the folder's notifications name it
  int descriptor_ = -1;
  int folder_watch_ = -1;  // the notification watch on the file's folder
  int file_watch_ = -1;    // and on the file itself (through a link)
  Status last_;
  Clock::time_point next_poll_;
  std::optional<Clock::time_point> heard_;       // a write heard, not yet settled
  std::optional<Clock::time_point> look_again_;  // asked for by look_again_after
};

}  // namespace ziruda
