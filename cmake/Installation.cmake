# `cmake --install` (and the Debian package, which calls it): the plug-ins in the
# system folders hosts scan, the Standalone app as `corvelle`, the three tools,
# their manual pages, the app's desktop entry and icons.
#
#   <prefix>/lib/lv2/Corvelle.lv2         <prefix>/lib/vst3/Corvelle.vst3
#   <prefix>/bin/corvelle, corvelle-render, corvelle-monitor, corvelle-snapshot
#   <prefix>/share/man/man1/*.1           <prefix>/share/applications/corvelle.desktop
#   <prefix>/share/icons/hicolor/<N>x<N>/apps/corvelle.png
#
# The plug-in folders are not multiarch: /usr/lib/lv2 and /usr/lib/vst3 are
# where Linux hosts look, whatever the machine.

include(GNUInstallDirs)

get_target_property(CORVELLE_BUNDLE_LV2 Corvelle_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(CORVELLE_BUNDLE_VST3 Corvelle_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
install(DIRECTORY "${CORVELLE_BUNDLE_LV2}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${CORVELLE_BUNDLE_VST3}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(PROGRAMS "$<TARGET_FILE:Corvelle_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME corvelle)
install(TARGETS corvelle-render corvelle-monitor corvelle-snapshot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages: each is written once in scdoc's plain-text form beside its
# program's sources and turned into roff here.
set(CORVELLE_PAGES_MAN
    processor/autonome/corvelle.1.scd
    tools/render/corvelle-render.1.scd
    tools/monitor/corvelle-monitor.1.scd
    tools/snapshot/corvelle-snapshot.1.scd)
find_program(CORVELLE_SCDOC scdoc)
if(CORVELLE_SCDOC)
    set(pages)
    foreach(source ${CORVELLE_PAGES_MAN})
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${source})
            continue()
        endif()
        get_filename_component(nom ${source} NAME_WLE) # corvelle-render.1
        set(page ${PROJECT_BINARY_DIR}/man/${nom})
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
            COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${CORVELLE_SCDOC} ${PROJECT_SOURCE_DIR}/${source} ${page}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            COMMENT "Manual page ${nom}"
            VERBATIM)
        list(APPEND pages ${page})
    endforeach()
    add_custom_target(corvelle_pages_man ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "scdoc not found: the manual pages are neither built nor installed")
endif()

# The Standalone app's desktop entry and its icon, drawn from the logo at the
# sizes of the hicolor theme.
if(EXISTS ${PROJECT_SOURCE_DIR}/processor/autonome/corvelle.desktop)
    install(FILES processor/autonome/corvelle.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
file(GLOB CORVELLE_ICONES ${PROJECT_SOURCE_DIR}/editor/assets/icones/corvelle-*.png)
# (A failed icon test leaves corvelle-<N>.echec.png beside them: not an icon.)
list(FILTER CORVELLE_ICONES INCLUDE REGEX "/corvelle-[0-9]+\\.png$")
foreach(icone ${CORVELLE_ICONES})
    string(REGEX REPLACE ".*corvelle-([0-9]+)\\.png$" "\\1" taille ${icone})
    install(FILES ${icone} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${taille}x${taille}/apps
            RENAME corvelle.png)
endforeach()
