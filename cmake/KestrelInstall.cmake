# Installing Kestrel as a desktop application (Linux): the programs, the desktop entry,
# the icons, the AppStream metadata and the man pages, under GNU install folders.
#
#   cmake --install build --prefix P                       everything
#   cmake --install build --prefix P --component kestrel   without the simulator
#
# Component "kestrel": kestrel and kestrel-cli with their desktop files and man pages.
# Component "sim": the simulated dumper, kestrel-sim and kestrel-demo-cartridge.
include(GNUInstallDirs)

# The one application id: desktop entry, icon and AppStream component are named after it.
set(KESTREL_APP_ID org.example.kestrel.Kestrel)
set(KESTREL_DESKTOP_SOURCE_DIR ${PROJECT_SOURCE_DIR}/packaging/linux)
set(KESTREL_DESKTOP_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging/linux)
# The day PROJECT_VERSION was released, for the AppStream release list.
set(KESTREL_RELEASE_DATE 2026-12-16)

# The project's addresses are kept once, where the About tab shows them.
set(KESTREL_ABOUT_LINKS ${PROJECT_SOURCE_DIR}/ui/about_links.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESTREL_ABOUT_LINKS})
function(kestrel_about_link name out)
    file(STRINGS ${KESTREL_ABOUT_LINKS} line REGEX "${name}\\[\\] = \"[^\"]+\"")
    if(NOT line MATCHES "\"([^\"]+)\"")
        message(FATAL_ERROR "${KESTREL_ABOUT_LINKS} defines no ${name}")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
kestrel_about_link(kWebSiteAddress KESTREL_HOMEPAGE)
kestrel_about_link(kForumAddress KESTREL_FORUM)
kestrel_about_link(kSupportEmail KESTREL_SUPPORT_EMAIL)

# Everything the install rules below take from the build. Installing and packaging take
# it as built, without building the whole tree and its tests first: build `--target
# kestrel_installable` (or all) before `cmake --install` or cpack.
add_custom_target(kestrel_installable)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS kestrel kestrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kestrel)
install(TARGETS kestrel-sim kestrel-demo-cartridge
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT sim)
add_dependencies(kestrel_installable kestrel kestrel-cli kestrel-sim kestrel-demo-cartridge)

install(FILES ${KESTREL_DESKTOP_SOURCE_DIR}/${KESTREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT kestrel)

configure_file(${KESTREL_DESKTOP_SOURCE_DIR}/${KESTREL_APP_ID}.metainfo.xml.in
               ${KESTREL_DESKTOP_BUILD_DIR}/${KESTREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KESTREL_DESKTOP_BUILD_DIR}/${KESTREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT kestrel)

# The copyright file of each Debian package, in Debian's machine-readable format: the
# copyright line and the MIT licence's terms from LICENSE (lines indented, blank ones " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license_text MATCHES "Copyright \\(c\\) ([^\n]+)\n+(Permission .*[^\n])")
    message(FATAL_ERROR "LICENSE holds no copyright line and MIT terms")
endif()
set(license_holders "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" license_terms "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
set(copyright ${KESTREL_DESKTOP_BUILD_DIR}/copyright)
file(WRITE ${copyright}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Kestrel\n"
    "Upstream-Contact: The Kestrel developers <${KESTREL_SUPPORT_EMAIL}>\n"
    "Source: ${KESTREL_HOMEPAGE}\n\n"
    "Files: *\n"
    "Copyright: ${license_holders}\n"
    "License: MIT\n"
    " ${license_terms}\n")
install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrel COMPONENT kestrel)
install(FILES ${copyright} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrel-sim COMPONENT sim)

include(${CMAKE_CURRENT_LIST_DIR}/KestrelIcons.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KestrelManPages.cmake)
kestrel_man_page(kestrel kestrel "cartridge dumper client for Mega Drive and Master System"
                 QT_QPA_PLATFORM=offscreen)
kestrel_man_page(kestrel-cli kestrel "dump Mega Drive and Master System cartridges from the command line")
kestrel_man_page(kestrel-sim sim "simulated cartridge dumper mounted as a file system")
