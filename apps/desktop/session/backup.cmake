# The backup picture of the account on the main thread: the `State` and `People` globals, their
# loaders, the entry points of the keeper operations and keeping answers with their tasks, the
# backup texts, and the ports through which the keep sheet, the share sheet and the item details
# reach them. No widgets: the views that draw them implement the ports.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/i18n account settings/elements session session/sync
                       account/keepers account/share_candidates)

add_library(vorlamen_desktop_backup
    session/backup/backup_state.cpp
    session/backup/backup_texts.cpp
    session/backup/account_items.cpp
    session/backup/keeper_steps.cpp
    session/backup/keeper_tasks.cpp
    session/backup/keep_sheet.cpp
    session/backup/share_sheet.cpp
    session/backup/share_suggestions.cpp
    session/backup/details.cpp
    session/backup/install.cpp
)
target_link_libraries(vorlamen_desktop_backup
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_i18n vorlamen_desktop_account
           vorlamen_desktop_settings_texts vorlamen_desktop_session vorlamen_desktop_syncing
           vorlamen_desktop_keepers vorlamen_desktop_share_candidates vorlamen_sync
           vorlamen_vault_store vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_backup_tests
        SOURCES
            tests/session/backup/backup_state_test.cpp
            tests/session/backup/backup_texts_test.cpp
            tests/session/backup/account_items_test.cpp
            tests/session/backup/keeper_tasks_test.cpp
            tests/session/backup/sheets_test.cpp
            tests/session/backup/backup_dev_server_test.cpp
        LINK vorlamen_desktop_backup vorlamen_desktop_framework_testing vorlamen_vault_store_testing
             vorlamen_platform_testing vorlamen_desktop_globals vorlamen_desktop_joining
             vorlamen_sync_account_testing vorlamen_sync_testing vorlamen_sync_dev_server)
endif()
