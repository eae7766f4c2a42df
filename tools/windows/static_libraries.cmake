# Loaded right after project() in the Windows build: find only static libraries, so that a
# library found by name (-lz from libzip's pkg-config file) is never a DLL's import library.
# (The same line in the toolchain file is overwritten by CMake's Windows platform file.)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
