# The sync state and what starts sync rounds: `Syncing` with its state machine, `sync_now`, the
# pending-change poll, the session observer, the signals receiver and the round's hooks. Above
# the session.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework account session base/entry)

add_library(vorlamen_desktop_syncing
    session/sync/sync_state.cpp
    session/sync/sync_triggers.cpp
)
target_link_libraries(vorlamen_desktop_syncing
    PUBLIC vorlamen_desktop_session vorlamen_desktop_account vorlamen_desktop_entry
           vorlamen_desktop_framework vorlamen_sync vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_syncing_tests
        SOURCES
            tests/session/sync/sync_state_test.cpp
            tests/session/sync/sync_triggers_test.cpp
        LINK vorlamen_desktop_syncing vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_platform_testing)
endif()
