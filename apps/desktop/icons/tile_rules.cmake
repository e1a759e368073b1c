# The Qt-free rules of site-icon tiles: telling SVG from raster bytes, the SVG canvas, the
# opaque-or-trimmed decision and crop box, the tile geometry and Lanczos resampling on plain RGBA
# pixels. In the fuzz build too.
include_guard(GLOBAL)

add_library(vorlamen_desktop_tile_rules icons/tile_rules.cpp)
target_include_directories(vorlamen_desktop_tile_rules PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_tile_rules PUBLIC vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    find_program(VORLAMEN_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    vorlamen_desktop_test_program(desktop_tile_rules_tests
        SOURCES tests/icons/tile_rules_test.cpp
        LINK vorlamen_desktop_tile_rules)
    target_compile_definitions(desktop_tile_rules_tests PRIVATE
        VORLAMEN_CONVERT="${VORLAMEN_CONVERT}"
        VORLAMEN_ICONS_SCRATCH="${CMAKE_CURRENT_BINARY_DIR}/icons_tile_rules_scratch")
endif()
