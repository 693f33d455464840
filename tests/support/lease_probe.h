#pragma once
// Whether a read lease on `fd` can be taken now (Linux: no one has the file open for writing),
// taken and given back at once. SIGIO, which a writer's open during the probe would send and
// which ends a process by default, is ignored meanwhile. Always false where leases are not
// used (a build on POSIX interfaces only, another system).
#include <fcntl.h>
#include <signal.h>

#include "base/platform.h"

namespace ziruda::test {

inline bool read_lease_granted(int fd) {
#if ZIRUDA_LINUX
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGIO, &ignore, &previous);
  const bool granted = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (granted) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  sigaction(SIGIO, &previous, nullptr);
  return granted;
#else
  (void)fd;
  return false;
#endif
}

}  // namespace ziruda::test
