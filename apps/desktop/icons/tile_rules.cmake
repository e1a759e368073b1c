# The Qt-free rules of site icons: telling SVG from raster bytes, the SVG canvas, the
# opaque-or-trimmed decision and crop box, the tile geometry and Lanczos resampling on plain RGBA
# pixels; which icon an item shows, a site's display name and its own name. In the fuzz build
# too.
include_guard(GLOBAL)

add_library(vorlamen_desktop_tile_rules
    icons/tile_rules.cpp
    icons/icon_choice.cpp
    icons/site_display_name.cpp
    icons/site_name.cpp
)
target_include_directories(vorlamen_desktop_tile_rules PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_tile_rules
    PUBLIC vorlamen_vault_store vorlamen_vault_item vorlamen_vault_web vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    find_program(VORLAMEN_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    vorlamen_desktop_test_program(desktop_tile_rules_tests
        SOURCES tests/icons/tile_rules_test.cpp
                tests/icons/icon_choice_test.cpp
                tests/icons/site_display_name_test.cpp
        LINK vorlamen_desktop_tile_rules vorlamen_vault_testing)
    target_compile_definitions(desktop_tile_rules_tests PRIVATE
        VORLAMEN_CONVERT="${VORLAMEN_CONVERT}"
        VORLAMEN_ICONS_SCRATCH="${CMAKE_CURRENT_BINARY_DIR}/icons_tile_rules_scratch")
    # site_name against python3-publicsuffix2 over Debian's list.
    add_executable(site_name_probe tests/icons/site_name_probe.cpp)
    target_link_libraries(site_name_probe PRIVATE vorlamen_desktop_tile_rules)
    add_test(NAME desktop_site_name_check
             COMMAND /usr/bin/python3
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/icons/site_name_check.py
                     $<TARGET_FILE:site_name_probe>)
endif()
