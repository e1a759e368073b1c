# The global shortcut without Qt: the key names and their X keys, the hot key of a combination
# and how it follows the keyboard layout, `shortcut.json`, and the recorder's key table. The
# shortcut area, its bench and fuzz targets link it.
include_guard(GLOBAL)

add_library(vorlamen_desktop_hot_key
    shell/shortcut/hot_key.cpp
    shell/shortcut/preferences.cpp
    shell/shortcut/recorder_keys.cpp
)
target_include_directories(vorlamen_desktop_hot_key PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_hot_key
    PUBLIC vorlamen_platform PRIVATE vorlamen_vault_item_reader vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_hot_key_tests
        SOURCES
            tests/shell/shortcut/hot_key_test.cpp
            tests/shell/shortcut/preferences_test.cpp
            tests/shell/shortcut/recorder_keys_test.cpp
        LINK vorlamen_desktop_hot_key vorlamen_platform_testing)
    target_compile_definitions(desktop_hot_key_tests PRIVATE
        VORLAMEN_SHORTCUT_TEST_DATA_DIR="${vorlamen_desktop_dir}/tests/shell/shortcut/data")
endif()
