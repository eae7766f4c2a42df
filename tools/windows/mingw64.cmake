# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads), running the
# cross-built programs under Wine. CORVALEN_WINDOWS_ROOTS lists the folders that hold the
# cross-built libraries (tools/windows/setup.sh prints it); each is searched like a sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# try_compile projects load this file again; they must see the same roots.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVALEN_WINDOWS_ROOTS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CORVALEN_WINDOWS_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see only the cross-built libraries, never the host's .pc files, and the
# libraries are static, so their private dependencies belong on the link line.
set(_pkg_config_dirs "")
foreach(_root IN LISTS CORVALEN_WINDOWS_ROOTS)
    list(APPEND _pkg_config_dirs "${_root}/lib/pkgconfig")
endforeach()
list(JOIN _pkg_config_dirs ":" _pkg_config_libdir)
set(ENV{PKG_CONFIG_LIBDIR} "${_pkg_config_libdir}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
set(PKG_CONFIG_ARGN --static CACHE STRING "")

# ctest, and gtest_discover_tests at build time, run the .exe files through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
