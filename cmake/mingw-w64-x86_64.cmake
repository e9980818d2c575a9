# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DKESTREL_HOST_TOOLS_DIR=build
# The posix threads variant of the compilers is needed: the device link uses std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTREL_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only (zlib, for the tests, from
# libz-mingw-w64-dev); programs such as code generators from the build machine.
# Folders given in CMAKE_PREFIX_PATH (a Qt built for MinGW-w64, say) are searched as they are.
set(CMAKE_FIND_ROOT_PATH /usr/${KESTREL_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: the C and C++ run-time libraries, winpthread and (in the tests)
# zlib linked in, so that nothing needs copying next to an .exe before it runs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs run under Wine, through a script that tries once more a program Wine failed
# to start at all (scripts/wine-run.sh). Their test cases are listed when ctest runs rather
# than after each link, so that building needs no Wine prefix.
find_program(KESTREL_WINE wine)
if(KESTREL_WINE)
    get_filename_component(KESTREL_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh"
                           ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTREL_WINE_RUN})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# The programs are shipped stripped (scripts/package-windows.sh): line tables (-g1) are
# all the debug information a RelWithDebInfo build needs for backtraces, and compile in
# three quarters of the time -g takes. (Cache entries: CMake appends its own -g to *_INIT.)
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "")
