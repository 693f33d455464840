#include "document/file_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "base/platform.h"
#include "base/time_left.h"
#if ZIRUDA_LINUX
#include <sys/inotify.h>
#endif

namespace ziruda {

namespace {

#if ZIRUDA_LINUX
// What the folder tells of its entries, and the file of itself: every way it can be written,
// replaced, removed, created or given other permissions.
constexpr uint32_t folder_events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                   IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_ONLYDIR;
constexpr uint32_t file_events =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A writing is over (or the name has another file): no need to wait for more.
constexpr uint32_t final_events =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
#endif

}  // namespace

FileWatch::FileWatch(std::string path) : path_(std::move(path)) {
  const std::size_t slash = path_.find_last_of('/');
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  last_ = status_of(path_);
  next_poll_ = Clock::now() + std::chrono::milliseconds(poll_interval_ms);
#if ZIRUDA_LINUX
  const std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
  descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor_ < 0) return;  // the status is polled instead
  folder_watch_ = ::inotify_add_watch(descriptor_, folder.c_str(), folder_events);
  if (folder_watch_ < 0) {
    ::close(std::exchange(descriptor_, -1));
    return;
  }
  watch_file();
#endif
}

FileWatch::~FileWatch() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

// The file itself, through a link where the name is one: the folder of the link does not hear
// of writes to the file it points to. Taken again for each new file of the name.
void FileWatch::watch_file() {
#if ZIRUDA_LINUX
  if (descriptor_ < 0) return;
  if (file_watch_ >= 0 && file_watch_ != folder_watch_)
    ::inotify_rm_watch(descriptor_, file_watch_);
  file_watch_ = ::inotify_add_watch(descriptor_, path_.c_str(), file_events);
#endif
}

FileWatch::Status FileWatch::status_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true, info.st_dev, info.st_ino, stamp_of(info)};
}

bool FileWatch::drain_notifications() {
  bool final = false;
#if ZIRUDA_LINUX
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: none left
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const bool ours = event->wd == folder_watch_ ? event->len > 0 && name_ == event->name
                                                   : event->wd == file_watch_;
      if (event->mask & IN_Q_OVERFLOW) {
        final = true;
      } else if (event->wd == folder_watch_ && (event->mask & IN_IGNORED)) {
        // The folder itself went away: its status is polled from now on.
        ::close(std::exchange(descriptor_, -1));
        return true;
      } else if (ours && (event->mask & final_events)) {
        final = true;
      } else if (ours && !(event->mask & IN_IGNORED)) {
        heard_ = Clock::now();
      }
    }
  }
#endif
  return final;
}

bool FileWatch::changed() {
  const Clock::time_point now = Clock::now();
  bool changed = false;
  if (look_again_ && now >= *look_again_) {
    look_again_.reset();
    changed = true;
  }
  if (descriptor_ >= 0) {
    if (drain_notifications() || (heard_ && now - *heard_ >= std::chrono::milliseconds(settle_ms)))
      changed = true;
  } else if (now >= next_poll_) {
    next_poll_ = now + std::chrono::milliseconds(poll_interval_ms);
    const Status status = status_of(path_);
    if (!(status == last_)) changed = true;
  }
  if (changed) {
    heard_.reset();
    last_ = status_of(path_);
    watch_file();
  }
  return changed;
}

void FileWatch::look_again_after(int delay_ms) {
  look_again_ = Clock::now() + std::chrono::milliseconds(delay_ms);
}

int FileWatch::wait_ms() const {
  int wait = -1;
  const auto take = [&wait](int ms) { wait = wait < 0 ? ms : std::min(wait, ms); };
  if (look_again_) take(milliseconds_until(*look_again_));
  if (descriptor_ < 0) take(milliseconds_until(next_poll_));
  if (heard_) take(milliseconds_until(*heard_ + std::chrono::milliseconds(settle_ms)));
  return wait;
}

}  // namespace ziruda
