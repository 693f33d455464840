// Writing to the terminal when it takes no more for now (EAGAIN) or has gone away (EIO): a
// pipe stands for a terminal that reads slowly, a pseudo-terminal whose other end is closed for
// one that has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "terminal/tty.h"

namespace ziruda {
namespace {

struct FullPipe {
  int fds[2] = {-1, -1};
  std::size_t held = 0;  // bytes in the pipe
  FullPipe() {
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    const std::string block(4096, 'f');
    for (;;) {
      const ssize_t n = write(fds[1], block.data(), block.size());
      if (n <= 0) break;
      held += std::size_t(n);
    }
  }
  ~FullPipe() {
    close(fds[0]);
    close(fds[1]);
  }
};

// The bytes after the filler, read until the write end closes.
std::string drain_after(int fd, std::size_t filler) {
  std::string all;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, std::size_t(n));
  return all.size() >= filler ? all.substr(filler) : "";
}

std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = char('a' + i % 26);
  return text;
}

TEST(TtyWrite, AFullTerminalIsWaitedForWhenTheWriteMayBlock) {
  FullPipe pipe;
  const std::string text = pattern(1 << 20);
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the write meets EAGAIN first
    received = drain_after(pipe.fds[0], pipe.held);
  });
  const bool written = write_fully(pipe.fds[1], text.data(), text.size(), true);
  close(pipe.fds[1]);
  pipe.fds[1] = -1;
  reader.join();
  EXPECT_TRUE(written);
  EXPECT_TRUE(received == text) << "received " << received.size() << " of " << text.size();
}

// A way out from a fatal signal must not wait for a terminal that no longer reads.
TEST(TtyWrite, AFullTerminalDropsTheRestWhenTheWriteMayNotBlock) {
  FullPipe pipe;
  const std::string text = pattern(100);
  EXPECT_FALSE(write_fully(pipe.fds[1], text.data(), text.size(), false));
}

TEST(TtyWrite, ATerminalGoneFailsTheWrite) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  close(master);
  for (const bool may_block : {true, false}) {
    const std::string text = pattern(100);
    EXPECT_FALSE(write_fully(slave, text.data(), text.size(), may_block)) << may_block;
  }
  close(slave);
}

}  // namespace
}  // namespace ziruda
