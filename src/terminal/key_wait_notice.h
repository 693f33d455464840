#pragma once
// Word to a program that drives the viewer through its terminal (the end-to-end tests) that the
// viewer is about to block for a key. The viewer drops keys typed while it draws; a driver that
// types only after the notice that counts every byte it has sent knows its key cannot be
// dropped, however loaded the machine and under an emulator alike, with no timing at all.
//
// Off unless ZIRUDA_KEY_WAIT_FD names an open socket other than the standard descriptors (any
// other is left alone, so that a stray value can never write into the terminal, a file or the
// program's standard error). Each notice is one line, "<read> <state> <written>\n": the bytes
// read from the terminal so far, "k" when no part of a key is pending or "p" while the rest of
// an escape sequence is awaited, and the bytes written to the terminal so far (a driver that has
// read more than that knows the program drew something of its own accord after the notice, as
// when it follows a file, and waits for the next one). One the socket has no room for is
// dropped, never waited for.
#include <string_view>

namespace ziruda {

class KeyWaitNotice {
 public:
  KeyWaitNotice() = default;
  // `descriptor`: the variable's value ("" when unset).
  explicit KeyWaitNotice(std::string_view descriptor);

  void tell(unsigned long long bytes_read, bool key_pending, unsigned long long bytes_written);

 private:
  int fd_ = -1;
};

}  // namespace ziruda
