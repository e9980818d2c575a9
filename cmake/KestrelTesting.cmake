# Test framework set-up shared by every test folder.
#
# Native builds use Debian's installed GoogleTest; the MinGW cross build compiles
# it from the source Debian ships in /usr/src/googletest.
if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest 1.11 and later define these names themselves.
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
        add_library(GTest::gmock ALIAS gmock)
    endif()
else()
    find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Every dump a test makes through a front end is added to the dump history in the data
# folder, and every image a count or a check hashes to the hash cache in the cache folder:
# the tests get folders of their own in the build, never the user's.
set(KESTREL_TEST_CACHE_HOME XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache-home)
set(KESTREL_TEST_DATA_HOME XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home
    ${KESTREL_TEST_CACHE_HOME})

# GoogleMock's and GoogleTest's headers take about two seconds to compile in each test
# file: the test programs share them precompiled once, which makes each file about a
# second quicker (measured: 16 % of the catalogue and operation tests' compile time). Qt's
# headers precompiled the same way made the widget tests slower: their files need few.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/gtest_headers.cpp CONTENT "")
add_library(kestrel_gtest_headers OBJECT ${CMAKE_BINARY_DIR}/generated/gtest_headers.cpp)
target_link_libraries(kestrel_gtest_headers PRIVATE GTest::gmock)
target_precompile_headers(kestrel_gtest_headers PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
# Compiled as the test programs are: position-independent executable code, where the
# hardening asks for it, rather than a library's.
set_target_properties(kestrel_gtest_headers PROPERTIES POSITION_INDEPENDENT_CODE OFF)
if(CMAKE_POSITION_INDEPENDENT_CODE)
    target_compile_options(kestrel_gtest_headers PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
endif()

# kestrel_use_gtest_headers(target): `target`'s files start from the precompiled headers.
function(kestrel_use_gtest_headers target)
    target_precompile_headers(${target} REUSE_FROM kestrel_gtest_headers)
endfunction()

# kestrel_add_gtest(name SOURCES ... LIBS ...): one GoogleTest executable, its
# cases registered with ctest.
function(kestrel_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    kestrel_use_gtest_headers(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${KESTREL_TEST_DATA_HOME}")
endfunction()
