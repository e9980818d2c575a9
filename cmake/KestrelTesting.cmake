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
# folder: the tests get one of their own in the build, never the user's.
set(KESTREL_TEST_DATA_HOME XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home)

# kestrel_add_gtest(name SOURCES ... LIBS ...): one GoogleTest executable, its
# cases registered with ctest.
function(kestrel_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${KESTREL_TEST_DATA_HOME}")
endfunction()
