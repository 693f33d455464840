#include "document/file_routines.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "base/platform.h"
#if ZIRUDA_HAVE_FLOCK
#include <sys/file.h>
#endif

namespace ziruda {

namespace {

constexpr int32_t not_found = -1;
constexpr int32_t cannot_open = -65536;

// Opens read-only. O_NONBLOCK keeps a FIFO of that name from stopping the program; the file
// kind is checked right after.
int open_read_only(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

bool same_name_ignoring_case(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return a[i] == '\0' && i == b.size();
}

// The entry of the current directory that matches `name` without regard to case, or "" for
// none; `ambiguous` tells that more than one does.
std::string match_ignoring_case(const std::string& name, bool& ambiguous) {
  ambiguous = false;
  std::string match;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return match;
  while (const dirent* entry = ::readdir(dir)) {
    if (!same_name_ignoring_case(entry->d_name, name)) continue;
    if (!match.empty()) ambiguous = true;
    match = entry->d_name;
  }
  ::closedir(dir);
  return match;
}

// Deny-write, as far as this system allows: false when a writer holds the file. On Linux a
// read lease is granted only while no one has the file open for writing; it is released at
// once, so no later writer is held up, and SIGIO (a lease break, which would end the program)
// is ignored meanwhile. Where no lease can be taken (not the owner, a file system without
// leases, another system) that stays unknown. A shared advisory lock (flock where there is one,
// and a record lock: an open file description's on Linux, the process's elsewhere) is then held
// while the document is open: a cooperating writer's exclusive lock is refused; one held fails.
bool no_writer_holds(int fd) {
#if ZIRUDA_LINUX
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool swapped = ::sigaction(SIGIO, &ignore, &previous) == 0;
  const int lease = ::fcntl(fd, F_SETLEASE, F_RDLCK);
  const int lease_error = errno;
  if (lease == 0) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  if (swapped) ::sigaction(SIGIO, &previous, nullptr);
  if (lease != 0 && lease_error == EAGAIN) return false;
#endif
#if ZIRUDA_HAVE_FLOCK
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
#endif
  struct flock shared {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
#if ZIRUDA_LINUX
  const int record = ::fcntl(fd, F_OFD_SETLK, &shared);
#else
  const int record = ::fcntl(fd, F_SETLK, &shared);  // goes when any descriptor of it closes
#endif
  return record == 0 || (errno != EAGAIN && errno != EACCES);
}

}  // namespace

void open_document(int& handle, int32_t& size, const std::string& name) {
  std::string path = name;
  if (!path.empty() && path.back() == '\0') path.pop_back();

  int fd = open_read_only(path);
  if (fd < 0 && errno == ENOENT) {
    bool ambiguous = false;
    const std::string other = match_ignoring_case(path, ambiguous);
    if (ambiguous) {
      size = cannot_open;
      return;
    }
    if (!other.empty()) fd = open_read_only(other);
    if (other.empty()) errno = ENOENT;
  }
  if (fd < 0) {
    size = errno == ENOENT ? not_found : cannot_open;
    return;
  }

  struct stat info {};
  off_t end = -1;
  const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
                      no_writer_holds(fd) && (end = ::lseek(fd, 0, SEEK_END)) >= 0 &&
                      end <= std::numeric_limits<int32_t>::max();
  if (!usable) {
    ::close(fd);
    size = cannot_open;
    return;
  }
  handle = fd;
  size = static_cast<int32_t>(end);
}

void seek_document(int handle, int32_t position) {
  if (::lseek(handle, position, SEEK_SET) < 0) raise_error(error_no::io_failure);
}

int read_error_number(int err) {
  switch (err) {
    // The device or its medium is gone: a removed drive, an ejected disc, a vanished
    // network share. EIO is what a removed USB drive gives for the files on it.
    case EIO:
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
    case ESTALE:
      return error_no::drive_not_ready;
    default:
      return error_no::io_failure;
  }
}

namespace {

// Reads exactly `count` bytes into `buffer`, from `position` (pread) or, when it is negative,
// from the file pointer, taking interrupted and partial reads again.
void read_fully(int handle, int64_t position, uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = position < 0
                            ? ::read(handle, buffer + done, count - done)
                            : ::pread(handle, buffer + done, count - done,
                                      static_cast<off_t>(position + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      raise_error(read_error_number(errno));
    }
    if (got == 0) raise_error(error_no::file_shortened);
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace

void read_document_block(int handle, int16_t count, WindowBuffer& buffer) {
  read_fully(handle, -1, buffer.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
}

void read_document_at(int handle, int32_t position, uint8_t* buffer, std::size_t count) {
  if (position < 0) raise_error(error_no::io_failure);
  read_fully(handle, position, buffer, count);
}

// Only advice: where the system takes none (macOS), the reads are the same.
void advise_sequential_reading(int handle, bool sequential) {
#ifdef POSIX_FADV_SEQUENTIAL
  (void)::posix_fadvise(handle, 0, 0, sequential ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_NORMAL);
#else
  (void)handle;
  (void)sequential;
#endif
}

void close_document(int& handle) {
  ::close(handle);
}

}  // namespace ziruda
