# The settings window without Qt: its pages and their names, the menu keys, switch identifiers
# and row hints, the connected extensions' rows, the window's plain state and the controller of
# every setting change over the `SettingEffects` port. The window, the fuzz targets and the
# benchmarks link it.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n base/prefs)

add_library(vorlamen_desktop_settings_core
    settings/core/page_names.cpp
    settings/core/menu_keys.cpp
    settings/core/extension_rows.cpp
    settings/core/setting_changes.cpp
)
target_include_directories(vorlamen_desktop_settings_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_settings_core
    PUBLIC vorlamen_desktop_prefs vorlamen_desktop_i18n vorlamen_vault_base vorlamen_platform)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_settings_core_tests
        SOURCES
            tests/settings/core/page_names_test.cpp
            tests/settings/core/extension_rows_test.cpp
            tests/settings/core/setting_changes_test.cpp
        LINK vorlamen_desktop_settings_core vorlamen_platform_testing)
endif()
