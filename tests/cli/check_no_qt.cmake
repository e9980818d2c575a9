# Fails when any of PROGRAMS (a ;-list) needs a Qt library: the command-line front end and the
# simulator must run on a machine without Qt. Run with cmake -DPROGRAMS=... -P.
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND readelf --dynamic ${program}
        OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "readelf cannot read ${program}")
    endif()
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
    if(NOT needed)
        message(FATAL_ERROR "${program} names no shared library: not a dynamic program?")
    endif()
    foreach(library IN LISTS needed)
        if(library MATCHES "libQt")
            message(FATAL_ERROR "${program} needs Qt: ${library}")
        endif()
    endforeach()
    message(STATUS "${program}: ${needed}")
endforeach()
