# The onboarding window's widgets: the view over the onboarding's state and drawings, its pages
# and bodies, and the envelope label raster drawn with librsvg (Qt's SVG renderer ignores
# letter spacing).
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals base/i18n design window onboarding/core onboarding
                       shared/shortcut)
pkg_check_modules(VORLAMEN_LABEL_RSVG REQUIRED IMPORTED_TARGET GLOBAL
                  librsvg-2.0 cairo pangocairo pangofc fontconfig)

add_library(vorlamen_desktop_onboarding_view
    onboarding/view/envelope_label_image.cpp
    onboarding/view/onboarding_view.cpp
    onboarding/view/onboarding_view_pages.cpp
    onboarding/view/make_view.cpp
)
target_link_libraries(vorlamen_desktop_onboarding_view
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_onboarding Qt6::Widgets Qt6::Svg
    PRIVATE vorlamen_desktop_design vorlamen_desktop_globals vorlamen_desktop_i18n
            vorlamen_desktop_window vorlamen_desktop_shortcut vorlamen_desktop_onboarding_core
            PkgConfig::VORLAMEN_LABEL_RSVG)

# Shows one page offscreen and saves it, for looking at the pages in each language.
add_executable(onboarding_demo ${PROJECT_SOURCE_DIR}/tools/onboarding-demo/main.cpp)
target_link_libraries(onboarding_demo PRIVATE vorlamen_desktop_onboarding_view
                                              vorlamen_desktop_design vorlamen_desktop_globals
                                              vorlamen_desktop_i18n vorlamen_desktop_shortcut)

if(VORLAMEN_TESTS)
    # The test main runs offscreen on its own.
    set(vorlamen_onboarding_view_lsan
        "LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/onboarding/view/lsan.supp")
    add_executable(desktop_onboarding_view_tests
        tests/onboarding/view/envelope_label_image_test.cpp
        tests/onboarding/view/onboarding_view_test.cpp)
    target_link_libraries(desktop_onboarding_view_tests PRIVATE
        vorlamen_desktop_onboarding_view vorlamen_desktop_design vorlamen_desktop_onboarding_core
        vorlamen_desktop_onboarding vorlamen_desktop_globals vorlamen_desktop_i18n
        vorlamen_desktop_framework_testing vorlamen_desktop_shortcut vorlamen_desktop_test_main
        vorlamen_desktop_layout_check vorlamen_desktop_window_testing
        Qt6::Test GTest::gtest GTest::gmock)
    find_program(VORLAMEN_RSVG_CONVERT rsvg-convert REQUIRED)
    target_compile_definitions(desktop_onboarding_view_tests PRIVATE
        VORLAMEN_RSVG_CONVERT="${VORLAMEN_RSVG_CONVERT}")
    gtest_discover_tests(desktop_onboarding_view_tests
        PROPERTIES ENVIRONMENT "${vorlamen_onboarding_view_lsan}")
    # The label again in a process whose fontconfig knows no font at all.
    add_test(NAME desktop_onboarding_label_without_fonts
        COMMAND desktop_onboarding_view_tests
                --gtest_filter=EnvelopeLabelImage.DrawsTextWithoutSystemFonts)
    set_tests_properties(desktop_onboarding_label_without_fonts PROPERTIES ENVIRONMENT
        "${vorlamen_onboarding_view_lsan};FONTCONFIG_FILE=${vorlamen_desktop_dir}/tests/onboarding/view/no-fonts.conf")
endif()

if(VORLAMEN_TESTS)
    # The onboarding window walked with the pointer and the keyboard on a real X server.
    add_executable(onboarding_window_x11_demo tests/onboarding/x11/onboarding_window_x11_demo.cpp)
    target_link_libraries(onboarding_window_x11_demo PRIVATE
        vorlamen_desktop_onboarding_view vorlamen_desktop_design vorlamen_desktop_globals
        vorlamen_desktop_i18n vorlamen_desktop_shortcut vorlamen_desktop_window
        vorlamen_desktop_shell vorlamen_desktop_x11_answers Qt6::Test)
    vorlamen_add_x11_test(desktop_onboarding_window_x11 SERVER "-screen 0 1280x900x24"
        COMMAND dbus-run-session -- /usr/bin/python3
                ${vorlamen_desktop_dir}/tests/onboarding/x11/onboarding_window_x11_check.py
                $<TARGET_FILE:onboarding_window_x11_demo>
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;VORLAMEN_LANG=en;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
