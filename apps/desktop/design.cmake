# The design area: the built-in theme and palette, fonts, the embedded assets, text styles and
# the application's own components, over a thin component kit (design/kit) on Qt Widgets.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals base/actions base/i18n design/inputs
                      design/theme_file)
find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)

# The assets are built into the build tree from the pinned npm inputs, Debian's font and flag
# packages and our drawings, then compiled in uncompressed so that they are lent, not copied.
set(vorlamen_assets_src ${CMAKE_CURRENT_SOURCE_DIR}/assets)
set(vorlamen_assets_out ${CMAKE_CURRENT_BINARY_DIR}/assets)
add_custom_command(
    OUTPUT ${vorlamen_assets_out}/stamp ${vorlamen_assets_out}/assets.qrc
           ${vorlamen_assets_out}/asset_licences.inc
    COMMAND /usr/bin/python3 ${vorlamen_assets_src}/build_assets.py --out ${vorlamen_assets_out}
    DEPENDS
        ${vorlamen_assets_src}/build_assets.py
        ${vorlamen_assets_src}/package-lock.json
        ${vorlamen_assets_src}/drawings/brand/key.svg
        ${vorlamen_assets_src}/drawings/flags/XK.svg
        ${vorlamen_assets_src}/drawings/kinds/account.svg
        ${vorlamen_assets_src}/drawings/kinds/api-key.svg
        ${vorlamen_assets_src}/drawings/kinds/credit-card.svg
        ${vorlamen_assets_src}/drawings/kinds/identity.svg
        ${vorlamen_assets_src}/drawings/kinds/login.svg
        ${vorlamen_assets_src}/drawings/kinds/secure-note.svg
        ${vorlamen_assets_src}/drawings/kinds/wifi.svg
    COMMENT "Building the desktop's assets"
    VERBATIM)
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vorlamen_assets_rcc.cpp
    COMMAND Qt6::rcc --no-compress --name vorlamen_assets
            -o ${CMAKE_CURRENT_BINARY_DIR}/vorlamen_assets_rcc.cpp ${vorlamen_assets_out}/assets.qrc
    DEPENDS ${vorlamen_assets_out}/stamp
    VERBATIM)

add_library(vorlamen_desktop_design
    ${CMAKE_CURRENT_BINARY_DIR}/vorlamen_assets_rcc.cpp
    design/kit/theme_set.cpp
    design/palette.cpp
    design/app_assets.cpp
    design/fonts.cpp
    design/start_up.cpp
    design/icon_pixmap.cpp
    design/tracked_text.cpp
    design/elided_label.cpp
    design/slim_scroll_bar.cpp
    design/layout_roles.cpp
    design/kit/button.cpp
    design/kit/text_input.cpp
    design/text_styles.cpp
    design/buttons.cpp
    design/dialog_layer.cpp
    design/keycap.cpp
    design/fade.cpp
    design/menu.cpp
    design/menu_hover.cpp
    design/shortcut_box.cpp
    design/kind_icon.cpp
    design/notice_bar.cpp
    design/progress_bar.cpp
    design/reveal_toggle.cpp
    design/dialog_field.cpp
    design/switch.cpp
    design/checkbox.cpp
    design/field_checkbox.cpp
    design/segmented.cpp
    design/slider.cpp
    design/field.cpp
    design/code_field.cpp
    design/chip_field.cpp
    design/asset_licences.cpp
)
target_include_directories(vorlamen_desktop_design PRIVATE ${vorlamen_assets_out})
target_link_libraries(vorlamen_desktop_design
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_globals vorlamen_desktop_i18n
           vorlamen_desktop_design_inputs vorlamen_desktop_theme_file vorlamen_desktop_actions
           vorlamen_vault_model
           Qt6::Svg
           vorlamen_platform)

# The gallery of every component, for screenshots and pointer tests under a display.
add_executable(design_gallery ${PROJECT_SOURCE_DIR}/tools/design-gallery/main.cpp)
target_link_libraries(design_gallery PRIVATE vorlamen_desktop_design vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_design_tests
        SOURCES
            tests/design/theme_test.cpp
            tests/design/app_assets_test.cpp
            tests/design/tracked_text_test.cpp
            tests/design/components_test.cpp
            tests/design/menu_test.cpp
            tests/design/inputs_test.cpp
            tests/design/code_field_test.cpp
            tests/design/chip_field_test.cpp
        LINK vorlamen_desktop_design vorlamen_desktop_framework_testing)
    target_compile_definitions(desktop_design_tests PRIVATE
        VORLAMEN_THEME_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/design/data/theme"
        VORLAMEN_ASSETS_OUT="${vorlamen_assets_out}"
        VORLAMEN_CHECK_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/design/check_served_assets.py"
        VORLAMEN_GALLERY="$<TARGET_FILE:design_gallery>")
    add_dependencies(desktop_design_tests design_gallery)

    # The Qt-dependent readers of outside input, which the fuzz build cannot hold: their seeds
    # and a fixed series of mutations, offscreen.
    add_executable(design_decoder_replay tests/design/decoder_replay.cpp)
    target_link_libraries(design_decoder_replay PRIVATE vorlamen_desktop_design vorlamen_sync)
    add_test(NAME design_decoder_replay
             COMMAND design_decoder_replay ${CMAKE_CURRENT_SOURCE_DIR}/tests/design/data/theme)
    set_tests_properties(design_decoder_replay PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endif()

if(VORLAMEN_TESTS)
    # The gallery on the xcb platform under Xvfb, driven by xdotool; fails without them.
    vorlamen_add_x11_test(design_gallery_x11 SERVER "-screen 0 1600x1200x24"
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/design/gallery_x11_test.sh
                $<TARGET_FILE:design_gallery>
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
