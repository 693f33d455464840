#include "document/document_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "base/errors.h"
#include "base/platform.h"
#if ZIRUDA_HAVE_FLOCK
#include <sys/file.h>
#endif

namespace ziruda {

namespace {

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

// The entries of `folder` that match `name` without regard to case.
std::vector<std::string> matches_ignoring_case(const std::string& folder, const std::string& name) {
  std::vector<std::string> matches;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return matches;
  while (const dirent* entry = ::readdir(dir))
    if (same_name_ignoring_case(entry->d_name, name)) matches.emplace_back(entry->d_name);
  ::closedir(dir);
  std::sort(matches.begin(), matches.end());
  return matches;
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

// Where `path` points when it is a symbolic link ("" when it is none).
std::string link_target(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return "";
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// A file whose last byte cannot be read is shorter than its size says: a pseudo-file (those
// under /sys claim 4096 bytes, whatever they hold). A read that fails says nothing here; the
// reads of the document tell.
bool gives_its_size(int fd, off_t size) {
  if (size == 0) return true;
  char last;
  ssize_t got;
  do {
    got = ::pread(fd, &last, 1, size - 1);
  } while (got < 0 && errno == EINTR);
  return got != 0;
}

// The kind of a file that is not a regular file.
std::string kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

OpenOutcome DocumentFile::open(std::string_view name, bool any_case) {
  OpenOutcome outcome;
  outcome.path = name;
  if (!outcome.path.empty() && outcome.path.back() == '\0') outcome.path.pop_back();
  const auto fail = [&outcome](OpenFailure failure, int error = 0) {
    outcome.failure = failure;
    outcome.system_error = error;
    return std::move(outcome);
  };

  int fd = open_read_only(outcome.path);
  if (fd < 0 && errno == ENOENT && any_case) {
    const std::size_t slash = outcome.path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : outcome.path.substr(0, slash + 1);
    const std::string base =
        slash == std::string::npos ? outcome.path : outcome.path.substr(slash + 1);
    std::vector<std::string> matches = matches_ignoring_case(folder, base);
    if (matches.size() > 1) {
      outcome.matches = std::move(matches);
      return fail(OpenFailure::ambiguous_name);
    }
    if (!matches.empty()) {
      outcome.path = folder + matches.front();
      fd = open_read_only(outcome.path);
    } else {
      errno = ENOENT;
    }
  }
  if (fd < 0) {
    const int error = errno;
    // A socket cannot be opened at all (ENXIO): it is named for what it is.
    struct stat named {};
    if (error == ENXIO && ::stat(outcome.path.c_str(), &named) == 0 && S_ISSOCK(named.st_mode)) {
      outcome.kind = kind_of(named.st_mode);
      return fail(OpenFailure::not_a_file);
    }
    if (error != ENOENT) return fail(OpenFailure::system_error, error);
    outcome.link = link_target(outcome.path);  // a dangling link counts as missing
    return fail(OpenFailure::not_found);
  }

  const auto refuse = [&](OpenFailure failure, int error = 0) {
    ::close(fd);
    return fail(failure, error);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return refuse(OpenFailure::cannot_measure, errno);
  if (S_ISDIR(info.st_mode)) return refuse(OpenFailure::directory);
  if (!S_ISREG(info.st_mode)) {
    outcome.kind = kind_of(info.st_mode);
    return refuse(OpenFailure::not_a_file);
  }
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    return refuse(OpenFailure::cannot_measure, errno);
  if (!no_writer_holds(fd)) return refuse(OpenFailure::held_by_writer);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return refuse(OpenFailure::cannot_measure, errno);
  outcome.size = end;
  if (end > std::numeric_limits<int32_t>::max()) return refuse(OpenFailure::too_large);
  if (!gives_its_size(fd, end)) return refuse(OpenFailure::size_not_content);
  outcome.file.emplace(DocumentFile(fd, static_cast<int32_t>(end), outcome.path));
  return outcome;
}

DocumentFile::DocumentFile(DocumentFile&& other) noexcept
    : document_handle_(std::exchange(other.document_handle_, -1)),
      document_size_(other.document_size_),
      path_(std::move(other.path_)) {}

DocumentFile& DocumentFile::operator=(DocumentFile&& other) noexcept {
  if (this != &other) {
    close();
    document_handle_ = std::exchange(other.document_handle_, -1);
    document_size_ = other.document_size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

DocumentFile::~DocumentFile() {
  close();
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

void DocumentFile::read(int32_t position, uint8_t* buffer, std::size_t count) {
  if (::lseek(document_handle_, position, SEEK_SET) < 0) raise_error(error_no::io_failure);
  read_fully(document_handle_, -1, buffer, count);
}

void DocumentFile::read_at(int32_t position, uint8_t* buffer, std::size_t count) {
  if (position < 0) raise_error(error_no::io_failure);
  read_fully(document_handle_, position, buffer, count);
}

std::size_t DocumentFile::read_cached(int32_t position, uint8_t* buffer, std::size_t count) const {
#if ZIRUDA_LINUX && defined(RWF_NOWAIT)
  iovec part{buffer, count};
  for (;;) {
    const ssize_t got = ::preadv2(document_handle_, &part, 1, position, RWF_NOWAIT);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
#else
  (void)position, (void)buffer, (void)count;
  return 0;
#endif
}

FileStamp stamp_of(const struct stat& info) {
  const auto ns = [](const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
  return {static_cast<int64_t>(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
}

bool DocumentFile::offers_cached_read() {
#if ZIRUDA_LINUX && defined(RWF_NOWAIT)
  return true;
#else
  return false;
#endif
}

// Only advice: where the system takes none (macOS), the reads are the same.
void DocumentFile::advise_sequential_reading(bool sequential) {
#ifdef POSIX_FADV_SEQUENTIAL
  (void)::posix_fadvise(document_handle_, 0, 0,
                        sequential ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_NORMAL);
#else
  (void)sequential;
#endif
}

void DocumentFile::close() {
  if (document_handle_ >= 0) ::close(std::exchange(document_handle_, -1));
}

}  // namespace ziruda
