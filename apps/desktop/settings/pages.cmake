# The settings window's Devices, AutoFill and Spaces pages, the Keyboard card's shortcut row
# and answering an invitation. `vorlamen_desktop_settings_rows` (Qt-free, in the fuzz build as
# well) holds what the rows write; the pages on Qt read the settings stores.
include_guard(GLOBAL)
vorlamen_desktop_areas(shell/i18n settings/elements)

add_library(vorlamen_desktop_settings_rows STATIC settings/pages/row_texts.cpp)
target_include_directories(vorlamen_desktop_settings_rows PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_settings_rows
    PUBLIC vorlamen_desktop_settings_texts vorlamen_sync
    PRIVATE vorlamen_desktop_i18n vorlamen_vault_base)

if(NOT TARGET Qt6::Core)
    return()
endif()

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_settings_pages_tests
        SOURCES
            tests/settings/pages/row_texts_test.cpp
        LINK vorlamen_desktop_settings_rows vorlamen_desktop_i18n)
endif()
