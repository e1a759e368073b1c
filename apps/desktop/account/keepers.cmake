# The account's code items and their keepers: which items keep an account's code, the signed-in
# calls that give, read and take back copies, sharing with invited people, answering keeping
# requests, a new recovery code and the e-mail check of an invited keeper. Qt-free; the backup
# state of the program drives these calls.
include_guard(GLOBAL)
vorlamen_desktop_areas(account/joining)

add_library(vorlamen_desktop_keepers
    account/keepers/account_code_items.cpp
    account/keepers/keeper_calls.cpp
    account/keepers/keepers_steps.cpp
    account/keepers/keeper_invite.cpp
    account/keepers/keeping_answers.cpp
    account/keepers/new_recovery_code.cpp
)
target_link_libraries(vorlamen_desktop_keepers
    PUBLIC vorlamen_desktop_joining vorlamen_sync vorlamen_vault_store vorlamen_platform)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_keepers_tests
        SOURCES
            tests/account/keepers/keeper_invite_test.cpp
            tests/account/keepers/keepers_test.cpp
            tests/account/keepers/new_recovery_code_test.cpp
        LINK vorlamen_desktop_keepers vorlamen_sync_testing vorlamen_sync_dev_server
             vorlamen_platform_testing vorlamen_vault_store_testing)
    target_link_libraries(desktop_keepers_tests PRIVATE vorlamen_sync_account_testing)
endif()
