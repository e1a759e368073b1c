# The site-icon fetcher on the UI framework: the `Fetcher` and `IconProgress` globals, the scans
# the `Session` global's changes start, the fetch batches with their workers and collector, the
# filler of the item form's `SiteIconRequests`, and start-up's `install_icon_fetcher`.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework icons/site_fetch icons/tiles icons/cache icons/tile_rules account
                       session)

add_library(vorlamen_desktop_icons icons/fetcher.cpp)
target_include_directories(vorlamen_desktop_icons PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_icons
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_icon_cache vorlamen_desktop_icon_tiles
           vorlamen_desktop_site_fetch
    PRIVATE vorlamen_desktop_account vorlamen_desktop_session vorlamen_desktop_tile_rules
            vorlamen_platform)

if(VORLAMEN_TESTS)
    # The quit test runs the lookups beside the sync triggers, as the program does.
    vorlamen_desktop_areas(session/sync)
    vorlamen_desktop_test_program(desktop_icons_tests
        LONG "QuitTest.TheAccountServiceStopsAtEveryMomentAndTheVaultKeepsItsItems"
        SOURCES tests/icons/fetcher_test.cpp
                tests/icons/quit_test.cpp
        LINK vorlamen_desktop_icons vorlamen_desktop_framework_testing
             vorlamen_desktop_site_fetch_testing vorlamen_desktop_session vorlamen_vault_store_testing
             vorlamen_sync vorlamen_desktop_syncing vorlamen_desktop_account
             vorlamen_platform_testing)
    target_compile_definitions(desktop_icons_tests PRIVATE
        VORLAMEN_ICONS_TEST_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/icons_test_ca")
endif()
