# The spare-keys card at the foot of the command window's list and its invite part: the panel's
# state and operations (tested without a display) and its widgets. Above the command window and
# the backup state.
include_guard(GLOBAL)
vorlamen_desktop_areas(command session/backup framework design base/i18n base/actions window
                       settings/elements onboarding/core)

add_library(vorlamen_desktop_spare_keys
    command/spare_keys/spare_keys_panel.cpp
    command/spare_keys/spare_keys_panel_view.cpp
)
target_include_directories(vorlamen_desktop_spare_keys PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_spare_keys
    PUBLIC vorlamen_desktop_command vorlamen_desktop_backup vorlamen_desktop_framework
           Qt6::Widgets
    PRIVATE vorlamen_desktop_i18n vorlamen_desktop_design vorlamen_desktop_window
            vorlamen_desktop_actions
            vorlamen_desktop_account vorlamen_desktop_settings_elements
            vorlamen_desktop_onboarding_core Qt6::Svg)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_spare_keys_tests
        SOURCES tests/command/spare_keys/spare_keys_panel_test.cpp
                tests/command/spare_keys/spare_keys_panel_view_test.cpp
        LINK vorlamen_desktop_spare_keys vorlamen_desktop_design vorlamen_desktop_globals
             vorlamen_desktop_framework_testing vorlamen_desktop_layout_check
             vorlamen_desktop_entries_testing vorlamen_desktop_window_testing
             vorlamen_desktop_session vorlamen_desktop_syncing vorlamen_desktop_actions)

    # The panel over the program's backup services against the dev server.
    vorlamen_desktop_areas(account/keepers account/joining)
    vorlamen_desktop_test_program(desktop_spare_keys_server_tests
        SOURCES tests/command/spare_keys/spare_keys_server_test.cpp
        LINK vorlamen_desktop_spare_keys vorlamen_desktop_backup vorlamen_desktop_keepers
             vorlamen_desktop_joining vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_platform_testing vorlamen_sync_account_testing
             vorlamen_sync_testing vorlamen_sync_dev_server)
endif()

# The list demo shows the card and its invite part as states.
if(TARGET command_list_demo)
    target_link_libraries(command_list_demo PRIVATE vorlamen_desktop_spare_keys)
endif()
