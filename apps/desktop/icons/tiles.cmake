# Site-icon tiles on Qt Gui and Svg (no widgets): decoding bounded raster files, drawing
# self-contained SVG, PNG encoding, `normalize_icon`, and the per-site task that fetches a site
# on the account service's run time and makes its stored icon.
include_guard(GLOBAL)
vorlamen_desktop_areas(icons/site_fetch icons/tile_rules framework/picture_bound)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Svg)
find_package(PNG REQUIRED)

add_library(vorlamen_desktop_icon_tiles
    icons/normalize_icon.cpp
    icons/tile_png.cpp
    icons/icon_picture.cpp
    icons/site_icon_task.cpp
)
target_include_directories(vorlamen_desktop_icon_tiles PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_icon_tiles
    PUBLIC vorlamen_desktop_tile_rules vorlamen_desktop_site_fetch vorlamen_vault_item
           vorlamen_sync_client Qt6::Gui
    PRIVATE vorlamen_desktop_tile_rules vorlamen_desktop_picture_bound vorlamen_platform Qt6::Svg
            PNG::PNG)

if(VORLAMEN_TESTS)
    find_program(VORLAMEN_CONVERT convert PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    find_program(VORLAMEN_RSVG_CONVERT rsvg-convert REQUIRED)
    vorlamen_desktop_test_program(desktop_icon_tiles_tests
        SOURCES tests/icons/normalize_icon_test.cpp
        LINK vorlamen_desktop_icon_tiles vorlamen_desktop_site_fetch_testing
             vorlamen_platform_testing)
    target_compile_definitions(desktop_icon_tiles_tests PRIVATE
        VORLAMEN_CONVERT="${VORLAMEN_CONVERT}"
        VORLAMEN_RSVG_CONVERT="${VORLAMEN_RSVG_CONVERT}"
        VORLAMEN_ICONS_SCRATCH="${CMAKE_CURRENT_BINARY_DIR}/icons_tiles_scratch"
        VORLAMEN_ICONS_TEST_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/icons_test_ca")
endif()
