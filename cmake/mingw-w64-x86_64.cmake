# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads
# flavour).  Every program is linked statically, so it runs with no DLL
# beside it: only the system's own DLLs are imported.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Windows 10 and later: the console's ANSI sequences, job objects.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)
# Tests (and their discovery) run under Wine, in the build folder's own
# prefix, quiet and without prompts, as scripts/wine-lib.sh sets it up
# (which also keeps one wineserver running so that they start fast).
# Debian's 64-bit loader is taken directly: the wine script would first
# look for the 32-bit one and say so on standard error.
find_program(PELV_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(PELV_WINE NAMES wine64 wine)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${PELV_WINE})
