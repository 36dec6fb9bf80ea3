# What a Windows user downloads: one zip with the VST3 bundle, the standalone program, the licence
# and a short read-me. Everything in it is linked statically: the bundle is copied as it is into
# C:\Program Files\Common Files\VST3, and the program runs from wherever it is unpacked.
set(zipName "orvanta-zelto-meter-${PROJECT_VERSION}-windows-x64")
set(zipStage "${CMAKE_BINARY_DIR}/zip/${zipName}")
set(ZELTO_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/${zipName}.zip")

configure_file("${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/README-Windows.txt"
               "${CMAKE_BINARY_DIR}/zip/README-Windows.txt" NEWLINE_STYLE CRLF)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/LICENSE" "${CMAKE_BINARY_DIR}/zip/LICENSE.txt" NEWLINE_STYLE CRLF)

# Every entry carries the same time and no owner or access time, and the entries go in in the
# order of their names, so building the same sources in the same place again makes the same zip.
add_custom_command(OUTPUT "${ZELTO_WINDOWS_ZIP}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${zipStage}" "${ZELTO_WINDOWS_ZIP}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${zipStage}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${ZELTO_VST3_BUNDLE}" "${zipStage}/${ZELTO_PRODUCT_NAME}.vst3"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:OrvantaZeltoMeter_Standalone>" "${zipStage}/"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_BINARY_DIR}/zip/README-Windows.txt" "${CMAKE_BINARY_DIR}/zip/LICENSE.txt"
            "${zipStage}/"
    COMMAND sh -c "cd \"$1\" && TZ=UTC find \"$2\" -exec touch -h -d '2000-01-01 00:00:00' {} + && find \"$2\" | LC_ALL=C sort | TZ=UTC zip -q -X -@ \"$3\""
            sh "${CMAKE_BINARY_DIR}/zip" "${zipName}" "${ZELTO_WINDOWS_ZIP}"
    DEPENDS OrvantaZeltoMeter_VST3 OrvantaZeltoMeter_Standalone
            "${CMAKE_BINARY_DIR}/zip/README-Windows.txt" "${CMAKE_BINARY_DIR}/zip/LICENSE.txt"
    COMMENT "Making ${zipName}.zip"
    VERBATIM)
add_custom_target(zelto_windows_zip ALL DEPENDS "${ZELTO_WINDOWS_ZIP}")
