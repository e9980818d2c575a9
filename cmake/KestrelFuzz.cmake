# kestrel_add_fuzz_target(name SOURCES ... LIBS ...): a fuzz target whose sources define
# LLVMFuzzerTestOneInput, with its inputs in tests/fuzz/corpus/<name>/ (seeds) and
# tests/fuzz/regressions/<name>/ (every input that once broke it).
#
# With KESTREL_FUZZ the target is the libFuzzer program fuzz_<name>, part of the target
# kestrel_fuzz_targets. Without it, the same sources make fuzz_replay_<name>, which ctest
# runs on both folders, so the normal build replays them with no clang.
option(KESTREL_FUZZ "Build the fuzz targets with libFuzzer (clang)" OFF)
if(KESTREL_FUZZ AND NOT TARGET kestrel_fuzz_targets)
    add_custom_target(kestrel_fuzz_targets)
endif()

function(kestrel_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(inputs ${PROJECT_SOURCE_DIR}/tests/fuzz)
    if(KESTREL_FUZZ)
        set(program fuzz_${name})
        add_executable(${program} ${ARG_SOURCES})
        target_link_options(${program} PRIVATE -fsanitize=fuzzer)
        add_dependencies(kestrel_fuzz_targets ${program})
    else()
        set(program fuzz_replay_${name})
        add_executable(${program} ${ARG_SOURCES} ${inputs}/replay_main.cpp)
        add_test(NAME ${program}
            COMMAND ${program} ${inputs}/corpus/${name} ${inputs}/regressions/${name})
    endif()
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${program} PRIVATE ${ARG_LIBS})
endfunction()
