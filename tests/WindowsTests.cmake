# The Windows build's tests, run under Wine: what proves that the build is the plug-in Linux
# tests whole (the host test, the golden test's brief runs, the standalone program's first frame),
# not the whole suite again.

# Wine takes Windows paths; the build machine's files are on its drive Z:.
set(zeltoWineRoot "Z:")

# The tests share a Wine prefix of their own in the build tree, made once before them without
# asking to install Wine's .NET and HTML engines, which nothing here uses.
set(zeltoWinePrefix "${CMAKE_BINARY_DIR}/wine")
set(zeltoWine WINEPREFIX=${zeltoWinePrefix} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
add_test(NAME wine_prefix COMMAND sh -c "wineboot --init && wineserver --wait")
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${zeltoWine}")
set(zeltoOnDisplay "${CMAKE_CURRENT_SOURCE_DIR}/host/on_virtual_display.sh")

# zelto_wine_test(NAME COMMAND...): a test that runs under Wine, on a virtual display.
function(zelto_wine_test name)
    add_test(NAME ${name} COMMAND "${zeltoOnDisplay}" ${ARGN})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${zeltoWine};ZELTO_GOLDEN_BRIEF=1")
endfunction()

# The plug-in's tests where Windows may differ: its C library's maths (the meters, the histogram),
# its fonts, its files, its threads; the golden test plays its brief runs.
add_executable(zelto_tests
    TestMain.cpp
    ChainTest.cpp
    EditorTest.cpp
    GoldenTest.cpp
    HistogramTest.cpp
    LookAndFeelTest.cpp
    ProcessorTest.cpp
    SettingsReaderTest.cpp
    SettingsTest.cpp
    VuMeterTest.cpp
    "${PROJECT_SOURCE_DIR}/tools/DemoSignal.cpp")
target_include_directories(zelto_tests PRIVATE "${PROJECT_SOURCE_DIR}/tools")
target_link_libraries(zelto_tests PRIVATE zelto_consumer GTest::gtest)
target_compile_definitions(zelto_tests PRIVATE
    ZELTO_GOLDEN_PICTURES="${zeltoWineRoot}${CMAKE_CURRENT_SOURCE_DIR}/golden"
    ZELTO_FUZZ_CORPUS="${zeltoWineRoot}${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus"
    ZELTO_FUZZ_REGRESSIONS="${zeltoWineRoot}${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions")

zelto_wine_test(unit wine "$<TARGET_FILE:zelto_tests>")

# Loads the built bundle through JUCE's own VST3 hosting, as a host would.
zelto_wine_test(host_load wine "$<TARGET_FILE:zelto_host_test>" "${zeltoWineRoot}${ZELTO_VST3_BUNDLE}")

# The standalone program under Wine: its first frame against the Linux program's (within the golden
# test's pixel tolerance and glyph allowance), its window's closing, its settings in %APPDATA%.
add_test(NAME standalone
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/host/standalone_windows_test.sh" "$<TARGET_FILE:OrvantaZeltoMeter_Standalone>"
            "${CMAKE_CURRENT_SOURCE_DIR}/host/standalone-first-frame.png" 19 64)
set_tests_properties(standalone PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${zeltoWine}")

# The zip a Windows user downloads, and that its binaries need no DLL beside them.
add_test(NAME windows_zip
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/package/windows_zip_test.sh" "${ZELTO_WINDOWS_ZIP}" "${CMAKE_OBJDUMP}")
