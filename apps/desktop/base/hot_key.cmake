# The global shortcut without Qt: the key names and their X keys, the hot key of a combination
# and how it follows the keyboard layout, `shortcut.json`, the recorder's key table and the
# shortcut's texts. The shortcut area, its bench and fuzz targets link it.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n)

add_library(vorlamen_desktop_hot_key
    base/hot_key/hot_key.cpp
    base/hot_key/preferences.cpp
    base/hot_key/recorder_keys.cpp
    base/hot_key/shortcut_texts.cpp
)
target_include_directories(vorlamen_desktop_hot_key PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_hot_key
    PUBLIC vorlamen_platform
    PRIVATE vorlamen_desktop_i18n vorlamen_vault_item_reader vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_hot_key_tests
        SOURCES
            tests/base/hot_key/hot_key_test.cpp
            tests/base/hot_key/preferences_test.cpp
            tests/base/hot_key/recorder_keys_test.cpp
            tests/base/hot_key/shortcut_texts_test.cpp
        LINK vorlamen_desktop_hot_key vorlamen_desktop_i18n vorlamen_platform_testing)
    target_compile_definitions(desktop_hot_key_tests PRIVATE
        VORLAMEN_SHORTCUT_TEST_DATA_DIR="${vorlamen_desktop_dir}/tests/base/hot_key/data")
endif()
