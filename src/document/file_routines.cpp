#include "document/file_routines.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "document/open_failure.h"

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

// The entries of the current directory that match `name` without regard to case, in sorted
// order; more than one makes the name ambiguous.
std::vector<std::string> matches_ignoring_case(const std::string& name) {
  std::vector<std::string> matches;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return matches;
  while (const dirent* entry = ::readdir(dir))
    if (same_name_ignoring_case(entry->d_name, name)) matches.emplace_back(entry->d_name);
  ::closedir(dir);
  std::sort(matches.begin(), matches.end());
  return matches;
}

// Deny-write, as far as this system allows. Returns false when a writer holds the file.
//
// A read lease is granted only while no one has the file open for writing, so taking one
// tells whether a writer is there; it is released at once, so that no writer who opens the
// file later is ever held up. A lease break sends SIGIO, which would end the program, so the
// signal is ignored for those few instructions. Where the lease cannot be taken for another
// reason (not the file's owner, a file system without leases) the answer stays unknown.
//
// A shared advisory lock (flock and an open-file record lock) is then held for as long as the
// document is open: a cooperating writer's exclusive lock is refused, and one that already
// holds an exclusive lock makes the open fail.
bool no_writer_holds(int fd) {
#ifdef F_SETLEASE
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

  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
  struct flock shared {};
  shared.l_type = F_RDLCK;
  shared.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  const int record = ::fcntl(fd, F_OFD_SETLK, &shared);
#else
  const int record = ::fcntl(fd, F_SETLK, &shared);
#endif
  if (record != 0 && (errno == EAGAIN || errno == EACCES)) return false;
  return true;
}

}  // namespace

void open_document(int& handle, int32_t& size, const std::string& name, bool any_case) {
  std::string path = name;
  if (!path.empty() && path.back() == '\0') path.pop_back();
  // Hook (command-line messages): every outcome is also noted with its cause, for the line the
  // end of the program writes on standard error.
  OpenResult noted;
  noted.path = path;
  const auto fail = [&](int32_t value, OpenProblem problem) {
    size = value;
    noted.problem = problem;
    note_open_result(noted);
  };

  int fd = open_read_only(path);
  if (fd < 0 && errno == ENOENT && any_case) {
    const std::vector<std::string> matches = matches_ignoring_case(path);
    if (matches.size() > 1) {
      noted.matches = matches;
      return fail(cannot_open, OpenProblem::several_matches);
    }
    if (!matches.empty()) fd = open_read_only(noted.path = matches.front());
    if (matches.empty()) errno = ENOENT;
  }
  if (fd < 0) {
    noted.error = errno;
    if (errno == ENOENT) noted.link = link_target(noted.path);
    return fail(errno == ENOENT ? not_found : cannot_open,
                errno == ENOENT ? OpenProblem::missing : OpenProblem::cannot_open);
  }

  struct stat info {};
  off_t end = -1;
  OpenProblem problem = OpenProblem::none;
  if (::fstat(fd, &info) != 0) {
    problem = OpenProblem::cannot_measure;
  } else if (!S_ISREG(info.st_mode)) {
    problem = S_ISDIR(info.st_mode) ? OpenProblem::directory : OpenProblem::not_regular_file;
    noted.kind = file_kind(info.st_mode);
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    problem = OpenProblem::cannot_measure;
  } else if (!no_writer_holds(fd)) {
    problem = OpenProblem::writer_holds;
  } else if ((end = ::lseek(fd, 0, SEEK_END)) < 0) {
    problem = OpenProblem::cannot_measure;
  } else if (end > std::numeric_limits<int32_t>::max()) {
    problem = OpenProblem::too_large;
    noted.size = end;
  }
  if (problem != OpenProblem::none) {
    noted.error = errno;
    ::close(fd);
    return fail(cannot_open, problem);
  }
  handle = fd;
  size = static_cast<int32_t>(end);
  noted.size = end;
  note_open_result(noted);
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

void advise_sequential_reading(int handle, bool sequential) {
  (void)::posix_fadvise(handle, 0, 0, sequential ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_NORMAL);
}

void close_document(int& handle) {
  ::close(handle);
}

}  // namespace ziruda
