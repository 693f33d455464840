# Cross build for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu) and the
# arm64 packages of the libraries (dpkg --add-architecture arm64; libncurses-dev:arm64 and so
# on, in /usr/lib/aarch64-linux-gnu). The programs run under qemu-user: ctest, the test
# discovery and the pseudo-terminal harness start them through CMAKE_CROSSCOMPILING_EMULATOR.
# script/test-cross installs all of it and runs the suite.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The dynamic loader and libraries of the arm64 packages are where the multiarch layout puts
# them, so qemu needs no -L: /lib/ld-linux-aarch64.so.1 is there.
find_program(ZIRUDA_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZIRUDA_QEMU_AARCH64})

# pkg-config looks at the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
