# The application icon: the scalable SVG as drawn, and PNG sizes rendered from it at build
# time with rsvg-convert (librsvg2-bin), for the hicolor icon theme. Part of
# cmake/KestrelInstall.cmake.
find_program(KESTREL_RSVG_CONVERT rsvg-convert REQUIRED)

set(icon_svg ${KESTREL_DESKTOP_SOURCE_DIR}/${KESTREL_APP_ID}.svg)
set(icon_theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${icon_svg} DESTINATION ${icon_theme_dir}/scalable/apps COMPONENT kestrel)

set(icon_pngs)
foreach(size 16 24 32 48 64 128 256)
    set(folder ${KESTREL_DESKTOP_BUILD_DIR}/icons/${size}x${size}/apps)
    set(png ${folder}/${KESTREL_APP_ID}.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${KESTREL_RSVG_CONVERT} --width ${size} --height ${size} --format png
                --output ${png} ${icon_svg}
        DEPENDS ${icon_svg}
        VERBATIM)
    install(FILES ${png} DESTINATION ${icon_theme_dir}/${size}x${size}/apps COMPONENT kestrel)
    list(APPEND icon_pngs ${png})
endforeach()
add_custom_target(kestrel_icons ALL DEPENDS ${icon_pngs})
add_dependencies(kestrel_installable kestrel_icons)
