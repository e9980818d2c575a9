# Qt for the front ends and their tests. A statically linked Qt (the Windows build's, made
# by scripts/build-qt-mingw.sh) puts its plugins inside each program: Qt5::Gui brings the
# system's own platform plugin, and the tests, which draw offscreen, take that one too.
find_package(Qt5 REQUIRED COMPONENTS Widgets)
get_target_property(KESTREL_QT_LINKAGE Qt5::Core TYPE)

# kestrel_import_offscreen_platform(target): the offscreen platform plugin inside `target`
# where Qt is static; a shared Qt loads it from its plugin folder instead.
function(kestrel_import_offscreen_platform target)
    if(KESTREL_QT_LINKAGE STREQUAL "STATIC_LIBRARY")
        qt5_import_plugins(${target} INCLUDE Qt5::QOffscreenIntegrationPlugin)
    endif()
endfunction()

# The environment of a test on the offscreen platform. Wine passes no QT_* variable to a
# Windows program under its own name, only one spelled WINEQT_*. Without a console window
# Qt on Windows sends QtTest's output to the debugger: QT_FORCE_STDERR_LOGGING brings it
# back to the test's output. The offscreen platform there reads font files from a folder:
# Debian's DejaVu fonts (fonts-dejavu-core), seen by Wine as drive Z:.
set(KESTREL_OFFSCREEN_ENVIRONMENT QT_QPA_PLATFORM=offscreen ${KESTREL_TEST_DATA_HOME})
if(WIN32)
    list(APPEND KESTREL_OFFSCREEN_ENVIRONMENT
        WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1
        WINEQT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu)
endif()
