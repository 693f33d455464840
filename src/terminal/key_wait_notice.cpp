#include "terminal/key_wait_notice.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string>

namespace ziruda {

KeyWaitNotice::KeyWaitNotice(std::string_view descriptor) {
  int fd = -1;
  const char* end = descriptor.data() + descriptor.size();
  const auto [stop, error] = std::from_chars(descriptor.data(), end, fd);
  // Never a standard descriptor: standard error is a socket under some service managers.
  if (descriptor.empty() || error != std::errc{} || stop != end || fd <= STDERR_FILENO) return;
  struct stat about {};
  if (fstat(fd, &about) != 0 || !S_ISSOCK(about.st_mode)) return;
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return;
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) return;
  fd_ = fd;
}

void KeyWaitNotice::tell(unsigned long long bytes_read, bool key_pending,
                         unsigned long long bytes_written) {
  if (fd_ < 0) return;
  const std::string line = std::to_string(bytes_read) + (key_pending ? " p " : " k ") +
                           std::to_string(bytes_written) + '\n';
#ifdef MSG_NOSIGNAL
  constexpr int flags = MSG_NOSIGNAL;  // a driver gone away must not end the viewer
#else
  constexpr int flags = 0;
#endif
  (void)send(fd_, line.data(), line.size(), flags);
}

}  // namespace ziruda
