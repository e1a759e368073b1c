# The settings window's Devices, AutoFill and Spaces pages, the Keyboard card's shortcut row
# and answering an invitation. `vorlamen_desktop_settings_rows` (Qt-free, in the fuzz build as
# well) holds what the rows write; the pages on Qt read the settings stores.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n settings/elements settings/core)

add_library(vorlamen_desktop_settings_rows
    settings/pages/row_texts.cpp
    settings/pages/extension_removal.cpp
)
target_include_directories(vorlamen_desktop_settings_rows PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_settings_rows
    PUBLIC vorlamen_desktop_settings_texts vorlamen_desktop_settings_core vorlamen_sync
    PRIVATE vorlamen_desktop_i18n vorlamen_vault_base)

if(NOT TARGET Qt6::Core)
    return()
endif()

vorlamen_desktop_areas(settings/window settings/stores design window shared/shortcut
                       onboarding/core base/store_page session account)

add_library(vorlamen_desktop_settings_pages
    settings/pages/row_controls.cpp
    settings/pages/pages_common.cpp
    settings/pages/devices_page.cpp
    settings/pages/autofill_page.cpp
    settings/pages/spaces_page.cpp
    settings/pages/shortcut_row.cpp
)
target_link_libraries(vorlamen_desktop_settings_pages
    PUBLIC vorlamen_desktop_settings_window vorlamen_desktop_settings_rows Qt6::Widgets
    PRIVATE vorlamen_desktop_settings_stores vorlamen_desktop_settings_elements
            vorlamen_desktop_design vorlamen_desktop_window vorlamen_desktop_shortcut
            vorlamen_desktop_onboarding_core vorlamen_desktop_store_page vorlamen_desktop_session
            vorlamen_desktop_account vorlamen_desktop_i18n vorlamen_sync vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_settings_pages_tests
        SOURCES
            tests/settings/pages/row_texts_test.cpp
            tests/settings/pages/pages_test.cpp
        LINK vorlamen_desktop_settings_pages vorlamen_desktop_settings_stores
             vorlamen_desktop_design vorlamen_desktop_globals vorlamen_desktop_actions
             vorlamen_desktop_i18n vorlamen_desktop_session vorlamen_desktop_shortcut
             vorlamen_desktop_store_page vorlamen_desktop_framework_testing
             vorlamen_platform_testing vorlamen_desktop_layout_check)
    # Answering invitations and the devices against the dev server.
    vorlamen_desktop_test_program(desktop_settings_pages_dev_server_tests
        SOURCES tests/settings/pages/pages_dev_server_test.cpp
        LINK vorlamen_desktop_settings_pages vorlamen_desktop_settings_stores
             vorlamen_desktop_design vorlamen_desktop_globals vorlamen_desktop_actions
             vorlamen_desktop_i18n vorlamen_desktop_session vorlamen_desktop_window
             vorlamen_platform_testing vorlamen_sync_account_testing vorlamen_sync_testing
             vorlamen_sync_dev_server)
endif()
