#include "terminal/key_wait_notice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace ziruda {
namespace {

std::string drained(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  return text;
}

// Each wait told as the viewer blocks: the bytes read so far, whether a key is half read, the
// bytes written so far.
TEST(KeyWaitNotice, TellsEachWaitOnItsSocket) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  KeyWaitNotice notice(std::to_string(ends[1]));
  notice.tell(0, false, 1200);
  notice.tell(1, true, 1200);  // ESC read, the rest of a sequence awaited
  notice.tell(3, false, 1450);
  EXPECT_EQ(drained(ends[0]), "0 k 1200\n1 p 1200\n3 k 1450\n");
  EXPECT_NE(fcntl(ends[1], F_GETFD) & FD_CLOEXEC, 0) << "not passed on to another program";
  close(ends[0]);
  notice.tell(4, false, 1500);  // the reader gone: no SIGPIPE ends the program
  close(ends[1]);
}

// Anything but a socket is left alone: a stray value must never write into the terminal, a
// pipe or a file.
TEST(KeyWaitNotice, IgnoresAnythingButASocket) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  const std::string pipe_end = std::to_string(pipe_ends[1]);
  for (const std::string& value :
       {pipe_end, pipe_end + "x", " " + pipe_end, std::string("-1"), std::string("2"),
        std::string("999999"), std::string("99999999999999999999"), std::string("")}) {
    KeyWaitNotice notice(value);
    notice.tell(5, false, 0);
    EXPECT_EQ(drained(pipe_ends[0]), "") << "ZIRUDA_KEY_WAIT_FD=" << value;
  }
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace ziruda
