# The item history in the command window: its state and operations over the vault, the
# clipboard and the server's versions (tested without a display), and its view.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework design base/actions base/i18n base/globals window
                       session session/sync session/backup command/details/history/model)

add_library(vorlamen_desktop_history
    command/details/history/item_history.cpp
    command/details/history/history_services.cpp
    command/details/history/item_history_view.cpp
)
target_include_directories(vorlamen_desktop_history PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_history
    PUBLIC vorlamen_desktop_history_model vorlamen_sync_sharing vorlamen_sync_account
           vorlamen_vault_item vorlamen_vault_base vorlamen_desktop_framework Qt6::Widgets
    PRIVATE vorlamen_desktop_i18n vorlamen_platform vorlamen_desktop_session
            vorlamen_desktop_globals vorlamen_desktop_window vorlamen_desktop_syncing
            vorlamen_desktop_backup vorlamen_vault_store vorlamen_desktop_design
            vorlamen_desktop_actions)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_history_tests
        SOURCES tests/command/details/history/item_history_test.cpp
                tests/command/details/history/item_history_view_test.cpp
        LINK vorlamen_desktop_history vorlamen_vault_testing vorlamen_desktop_design
             vorlamen_desktop_framework_testing vorlamen_desktop_layout_check)
endif()
