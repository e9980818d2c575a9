# The Windows resources of the programs: version information from project(VERSION), an
# application manifest and, for the window, the application icon. windres compiles them
# through CMake's RC language; the icon is made at build time from the SVG the Linux icons
# come from (rsvg-convert renders each size, icotool packs them into one .ico).
enable_language(RC)
find_program(KESTREL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KESTREL_ICOTOOL icotool REQUIRED)

set(KESTREL_WINDOWS_SOURCE_DIR ${PROJECT_SOURCE_DIR}/packaging/windows)
set(KESTREL_WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging/windows)
set(KESTREL_PUBLISHER "The Kestrel developers")
# Windows numbers a version in four parts.
set(KESTREL_WINDOWS_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
    if(PROJECT_VERSION_${part} STREQUAL "")
        string(APPEND KESTREL_WINDOWS_VERSION .0)
    else()
        string(APPEND KESTREL_WINDOWS_VERSION .${PROJECT_VERSION_${part}})
    endif()
endforeach()
string(REPLACE "." "," KESTREL_WINDOWS_VERSION_COMMAS ${KESTREL_WINDOWS_VERSION})

# The icon from 16 to 256 px; the 256 px image is kept as PNG, as Windows expects it.
set(KESTREL_WINDOWS_ICON ${KESTREL_WINDOWS_BUILD_DIR}/kestrel.ico)
set(icon_svg ${PROJECT_SOURCE_DIR}/packaging/linux/org.example.kestrel.Kestrel.svg)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256)
    set(png ${KESTREL_WINDOWS_BUILD_DIR}/icon/${size}.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTREL_WINDOWS_BUILD_DIR}/icon
        COMMAND ${KESTREL_RSVG_CONVERT} --width ${size} --height ${size} --format png
                --output ${png} ${icon_svg}
        DEPENDS ${icon_svg}
        VERBATIM)
    list(APPEND icon_pngs ${png})
endforeach()
list(POP_BACK icon_pngs icon_png_256)
add_custom_command(
    OUTPUT ${KESTREL_WINDOWS_ICON}
    COMMAND ${KESTREL_ICOTOOL} --create --output=${KESTREL_WINDOWS_ICON} ${icon_pngs}
            --raw=${icon_png_256}
    DEPENDS ${icon_pngs} ${icon_png_256}
    VERBATIM)
add_custom_target(kestrel_windows_icon DEPENDS ${KESTREL_WINDOWS_ICON})

# kestrel_windows_resources(target DESCRIPTION text [ICON]): the version information (with
# `text` as its FileDescription) and the manifest in `target`'s .exe, and the icon with ICON.
# The icon is named IDI_ICON1, which Qt gives the program's windows.
function(kestrel_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "ICON" "DESCRIPTION" "")
    set(KESTREL_RC_PROGRAM ${target})
    set(KESTREL_RC_DESCRIPTION "${arg_DESCRIPTION}")
    set(KESTREL_RC_MANIFEST ${KESTREL_WINDOWS_BUILD_DIR}/${target}.manifest)
    set(KESTREL_RC_ICON "")
    set(depends ${KESTREL_RC_MANIFEST})
    if(arg_ICON)
        set(KESTREL_RC_ICON "IDI_ICON1 ICON \"${KESTREL_WINDOWS_ICON}\"")
        list(APPEND depends ${KESTREL_WINDOWS_ICON})
        add_dependencies(${target} kestrel_windows_icon)
    endif()
    configure_file(${KESTREL_WINDOWS_SOURCE_DIR}/program.manifest.in ${KESTREL_RC_MANIFEST} @ONLY)
    set(rc ${KESTREL_WINDOWS_BUILD_DIR}/${target}.rc)
    configure_file(${KESTREL_WINDOWS_SOURCE_DIR}/program.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
    target_sources(${target} PRIVATE ${rc})
endfunction()
