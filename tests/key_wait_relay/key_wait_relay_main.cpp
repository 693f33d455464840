// ziruda-key-wait-relay SOCKET PROGRAM [ARGUMENT...]: runs PROGRAM with its key-wait notices
// (terminal/key_wait_notice.h) sent to the Unix socket at SOCKET, for a test that starts the
// viewer where it cannot hand it a descriptor of its own (in a tmux pane, under a shell).
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: ziruda-key-wait-relay SOCKET PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = argv[1];
  if (fd < 0 || path.size() >= sizeof address.sun_path) return 2;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    perror("ziruda-key-wait-relay: connect");
    return 2;
  }
  setenv("ZIRUDA_KEY_WAIT_FD", std::to_string(fd).c_str(), 1);
  execv(argv[2], argv + 2);
  perror("ziruda-key-wait-relay: exec");
  return 127;
}
