# Cross-compiles for Windows x64 with Debian's MinGW-w64 (POSIX threads, so
# that std::thread and std::mutex work) and runs what CMake or CTest must run
# under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LANXITONG_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LANXITONG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LANXITONG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LANXITONG_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${LANXITONG_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${LANXITONG_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers only from the MinGW sysroot and from the prefixes that
# hold the cross-built Qt, ICU, PCRE2 and GoogleTest (LANXITONG_WINDOWS_PREFIX,
# a list, given on the command line or in the environment); never the build
# machine's own /usr. Programs (moc, uic, rcc) come from the build machine.
if(NOT LANXITONG_WINDOWS_PREFIX AND DEFINED ENV{LANXITONG_WINDOWS_PREFIX})
  set(LANXITONG_WINDOWS_PREFIX "$ENV{LANXITONG_WINDOWS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LANXITONG_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${LANXITONG_MINGW_TRIPLE} ${LANXITONG_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(LANXITONG_WINE NAMES wine wine64)
find_program(LANXITONG_SETARCH setarch)
if(LANXITONG_WINE AND LANXITONG_SETARCH)
  # With the address space laid out without randomisation: Debian's Wine has
  # no preloader to reserve Windows's fixed addresses before the C library's
  # mappings land, and a new process then failed now and then at its start
  # ("failed to map the shared user data: c0000018", CreateProcessW error
  # 1359: about one start in 10,000 under load). Children inherit the layout.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LANXITONG_SETARCH} --addr-no-randomize ${LANXITONG_WINE})
elseif(LANXITONG_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LANXITONG_WINE})
endif()

# pkg-config finds only the cross-built libraries, never the build machine's.
set(lanxitong_pkg_config_dirs "")
foreach(prefix IN LISTS LANXITONG_WINDOWS_PREFIX)
  list(APPEND lanxitong_pkg_config_dirs "${prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" lanxitong_pkg_config_dirs "${lanxitong_pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${lanxitong_pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
