/*
 * Copies an opened document into a nameless temporary file and returns the copy in place of the
 * original. The size, write time and change time are taken before and after the copying, and a
 * difference discards the copy, so that a mix of two versions is not shown.
 */
#include "document/document_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/platform.h"
#include "base/write_whole.h"
#if ZIRUDA_LINUX
#include <sys/mman.h>
#endif

namespace ziruda {

namespace {

// A file with no name, gone with its last descriptor, in the folder for temporary files (so
// that a large document costs disk there rather than memory); on Linux in memory where that
// folder takes no such file.
int anonymous_file() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string name = folder != nullptr && *folder != '\0' ? folder : "/tmp";
#if ZIRUDA_LINUX
  const int fd = ::open(name.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  return fd >= 0 ? fd : ::memfd_create("ziruda-preview", MFD_CLOEXEC);
#else
  name += "/ziruda-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  ::unlink(name.c_str());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
#endif
}

}  // namespace

OpenOutcome open_document_copy(std::string_view name) {
  OpenOutcome outcome = DocumentFile::open(name, /*any_case=*/false);
  if (!outcome.file) return outcome;
  const int from = outcome.file->document_handle();
  const int32_t size = outcome.file->document_size();
  // Drops the original, which closes it. The caller's errno is passed by value, so that close
  // cannot change the error reported.
  const auto fail = [&outcome](OpenFailure failure, int error) {
    outcome.file.reset();
    outcome.failure = failure;
    outcome.system_error = error;
    return std::move(outcome);
  };

  struct stat info {};
  if (::fstat(from, &info) != 0) return fail(OpenFailure::cannot_measure, errno);
  const FileStamp before = stamp_of(info);
  const int copy = anonymous_file();
  if (copy < 0) return fail(OpenFailure::system_error, errno);
  // The copy is owned from here on, so each early return below closes it, and with that its
  // storage goes.
  DocumentFile copied = DocumentFile::adopt(copy, size, outcome.path);

  constexpr std::size_t piece = 128 * 1024;
  const std::unique_ptr<char[]> buffer(new char[piece]);
  // With full reads, 300000 bytes come as 131072, 131072 and 37856. A short read only advances by
  // what it gave.
  for (int64_t at = 0; at < size;) {
    const ssize_t got = ::pread(from, buffer.get(), piece, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(OpenFailure::system_error, errno);
    if (got == 0) return fail(OpenFailure::held_by_writer, 0);  // shortened meanwhile
    if (!write_whole(copy, std::string_view(buffer.get(), static_cast<std::size_t>(got))))
      return fail(OpenFailure::system_error, errno);
    at += got;
  }
  // The times catch a rewrite that leaves the size as it was.
  if (::fstat(from, &info) != 0 || !(stamp_of(info) == before))
    return fail(OpenFailure::held_by_writer, 0);
  // emplace destroys the original DocumentFile first, which closes its descriptor.
  outcome.file.emplace(std::move(copied));
  return outcome;
}

}  // namespace ziruda
