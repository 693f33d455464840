# The compiler's flags for the optimised builds, read by CMake right after its own defaults
# (CMAKE_USER_MAKE_RULES_OVERRIDE), so that a flag given on the command line still wins.
#
# Release takes -O2 rather than CMake's -O3: measured with bench/compare and ziruda_bench, -O3
# made no figure faster (the line count and the screen writer are the same or slower) and made
# the program's code about 66 KB larger, which the static viewer keeps resident: 64 KiB more
# peak memory.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
