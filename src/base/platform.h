#pragma once
// What the program may take from the system beyond POSIX. ZIRUDA_LINUX is 1 where the Linux
// interfaces are used (the console's tone and shift-state calls, leases, open file description
// locks, pipe2); a build with ZIRUDA_POSIX_ONLY defined takes the POSIX fallbacks everywhere,
// as a BSD or macOS build would.
#if defined(__linux__) && !defined(ZIRUDA_POSIX_ONLY)
#define ZIRUDA_LINUX 1
#else
#define ZIRUDA_LINUX 0
#endif
