# What is installed, where a Debian system wants it, and the Debian package made of it (cpack -G
# DEB): the VST3 and LV2 plug-ins, the standalone program and the offline tool, their manual pages,
# the standalone's desktop entry, icon and AppStream metadata, and the package's documentation.

include(GNUInstallDirs)

set(ZELTO_PACKAGE_NAME "orvanta-zelto-meter")
set(ZELTO_APP_ID "audio.orvanta.ZeltoMeter")
set(ZELTO_MAINTAINER "Orvanta <packages@orvanta.audio>")
set(packagingDir "${CMAKE_CURRENT_SOURCE_DIR}/packaging")
set(generatedDir "${CMAKE_BINARY_DIR}/packaging")
set(docDir "${CMAKE_INSTALL_DATADIR}/doc/${ZELTO_PACKAGE_NAME}")

# Manual pages and changelogs compressed as Debian wants them: gzip -9, no name or time stamp, so
# that every build makes the same bytes.
function(zelto_gzip source target)
    add_custom_command(OUTPUT "${target}"
        COMMAND gzip -9nc "${source}" > "${target}"
        DEPENDS "${source}"
        VERBATIM)
endfunction()

set(compressed "")
# The offline tool's page takes its options and exit statuses from its help text.
include(cmake/HelpToMan.cmake)
set(ZELTO_HELP_FILE "${CMAKE_CURRENT_SOURCE_DIR}/tools/zelto-snapshot-help.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZELTO_HELP_FILE}")
zelto_help_to_man("${ZELTO_HELP_FILE}" "${CMAKE_CURRENT_SOURCE_DIR}/docs/man/zelto-snapshot.1"
                  "${generatedDir}/zelto-snapshot.1")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/docs/man/orvanta-zelto-meter.1" "${generatedDir}/orvanta-zelto-meter.1"
               @ONLY)

foreach(page zelto-snapshot orvanta-zelto-meter)
    zelto_gzip("${generatedDir}/${page}.1" "${generatedDir}/${page}.1.gz")
    list(APPEND compressed "${generatedDir}/${page}.1.gz")
endforeach()

configure_file("${packagingDir}/changelog.Debian.in" "${generatedDir}/changelog.Debian" @ONLY)
zelto_gzip("${generatedDir}/changelog.Debian" "${generatedDir}/changelog.Debian.gz")
zelto_gzip("${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md" "${generatedDir}/changelog.gz")
list(APPEND compressed "${generatedDir}/changelog.Debian.gz" "${generatedDir}/changelog.gz")
add_custom_target(zelto_package_files ALL DEPENDS ${compressed})

configure_file("${packagingDir}/${ZELTO_APP_ID}.metainfo.xml" "${generatedDir}/${ZELTO_APP_ID}.metainfo.xml" @ONLY)

# The plug-ins. Plug-in modules are loaded, not run: no execute permission.
install(DIRECTORY "$<TARGET_FILE_DIR:OrvantaZeltoMeter_VST3>/../../"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/vst3/${ZELTO_PRODUCT_NAME}.vst3"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY "${ZELTO_LV2_BUNDLE}" DESTINATION "${CMAKE_INSTALL_LIBDIR}/lv2"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The programs.
install(PROGRAMS "$<TARGET_FILE:OrvantaZeltoMeter_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME "${ZELTO_PACKAGE_NAME}")
install(PROGRAMS "$<TARGET_FILE:zelto-snapshot>" DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Binaries installed as files are not stripped by CMake; a package carries them stripped.
install(CODE "
    foreach(file
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${ZELTO_PACKAGE_NAME}\"
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zelto-snapshot\"
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/lv2/${ZELTO_LV2_BUNDLE_NAME}/orvanta-zelto-meter.so\"
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/vst3/${ZELTO_PRODUCT_NAME}.vst3/${ZELTO_VST3_BINARY}\")
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                    --remove-section=.note \"\$ENV{DESTDIR}\${file}\")
        endif()
    endforeach()")

# Manual pages, desktop entry, icon, AppStream metadata and documentation.
install(FILES "${generatedDir}/zelto-snapshot.1.gz" "${generatedDir}/orvanta-zelto-meter.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${packagingDir}/${ZELTO_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${packagingDir}/${ZELTO_APP_ID}.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${generatedDir}/${ZELTO_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${packagingDir}/copyright" "${generatedDir}/changelog.Debian.gz" "${generatedDir}/changelog.gz"
              "${CMAKE_CURRENT_SOURCE_DIR}/README.md"
        DESTINATION "${docDir}")

# The Debian package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "${ZELTO_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${ZELTO_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ZELTO_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio analyser plug-in (VST3, LV2) and standalone program")
set(CPACK_PACKAGE_DESCRIPTION "Orvanta Zelto Meter shows three stereo level meters (the signal as it
is, the band above 632 Hz, and DC offset and drift) and one analysis view
at a time: the spectrum, a zoom on its low or high end, the side signal's
spectrum, a histogram of the amplitudes and the rhythm of the signal's
energy.
.
This package holds the VST3 and LV2 plug-ins, the standalone program (an
ALSA or JACK input) and zelto-snapshot, which measures audio files as a
whole (peaks, true peak, loudness, loudness range) and renders the views
offline.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELTO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELTO_VENDOR_URL}")
# The architecture of the binaries, not of the machine that packs them.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
