#pragma once
// The reading side of the viewer's key-wait notices (terminal/key_wait_notice.h): lines
// "<read> <state> <written>\n", of which the last complete one counts.
#include <unistd.h>

#include <cstdio>
#include <string>

namespace ziruda::test {

class KeyWaitNotices {
 public:
  // Takes what `fd` (non-blocking) holds now.
  void read_from(int fd) {
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      text_.append(buffer, std::size_t(n));
    for (std::size_t end; (end = text_.find('\n')) != std::string::npos; text_.erase(0, end + 1)) {
      long long bytes = -1, written = -1;
      char state = 0;
      if (std::sscanf(text_.c_str(), "%lld %c %lld", &bytes, &state, &written) >= 2) {
        bytes_ = bytes;
        whole_key_ = state == 'k';
        written_ = written;
        ++count_;
      }
    }
  }
  // The bytes the program had read from its terminal at the last notice (-1: none yet).
  long long bytes() const { return bytes_; }
  // At the last notice no part of a key was pending.
  bool whole_key() const { return whole_key_; }
  // The bytes the program had written to its terminal at the last notice (-1: not told).
  long long written() const { return written_; }
  // Notices so far.
  long long count() const { return count_; }

 private:
  std::string text_;  // a last line not yet complete
  long long bytes_ = -1;
  bool whole_key_ = false;
  long long written_ = -1;
  long long count_ = 0;
};

}  // namespace ziruda::test
