# The item history in the command window: its state and operations over the vault, the
# clipboard and the server's versions, tested without a display.
include_guard(GLOBAL)
vorlamen_desktop_areas(shell/i18n command/details/history/model)

add_library(vorlamen_desktop_history STATIC
    command/details/history/item_history.cpp
)
target_include_directories(vorlamen_desktop_history PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_history
    PUBLIC vorlamen_desktop_history_model vorlamen_sync_sharing vorlamen_sync_account
           vorlamen_vault_item vorlamen_vault_base
    PRIVATE vorlamen_desktop_i18n vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_history_tests
        SOURCES tests/command/details/history/item_history_test.cpp
        LINK vorlamen_desktop_history vorlamen_vault_testing)
endif()
