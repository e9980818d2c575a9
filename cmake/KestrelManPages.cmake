# Man pages made at build time by help2man from each program's --help and --version, so
# that they always say what the program says. Part of cmake/KestrelInstall.cmake.
find_program(KESTREL_HELP2MAN help2man REQUIRED)
find_program(KESTREL_GZIP gzip REQUIRED)

# kestrel_man_page(program component summary [VAR=value...]): section 1 page of `program`,
# installed with `component`; the VAR=value pairs are set while the program runs.
function(kestrel_man_page program component summary)
    set(page ${CMAKE_BINARY_DIR}/man/man1/${program}.1)
    # Found through PATH, so that the page's usage line names the bare program rather
    # than its path in the build folder.
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/man1
        COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${program}>:$ENV{PATH}" ${ARGN}
                ${KESTREL_HELP2MAN} --no-info --section=1 "--name=${summary}"
                --output=${page} ${program}
        COMMAND ${KESTREL_GZIP} --best --no-name --force ${page}
        DEPENDS ${program}
        VERBATIM)
    add_custom_target(${program}_man_page ALL DEPENDS ${page}.gz)
    add_dependencies(kestrel_installable ${program}_man_page)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
