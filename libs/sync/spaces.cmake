# The spaces area of libs/sync: the spaces' reads (the space list, one space in full, the people
# outside it, the invitations to answer), their grants and key rotations, everyone groups, their
# changes and members, the activity log and the space calls of the account layer; and what needs
# both the engine and the spaces: the sync task (a round with the key upkeep it asks for) with
# the hooks that apply its outcome, and the account's reads and small calls for its windows.
include_guard(GLOBAL)
vorlamen_sync_areas(client records keys account engine)

add_library(vorlamen_sync_spaces
    src/spaces/space_invites.cpp
    src/spaces/sync_results.cpp
    src/spaces/space_records.cpp
    src/spaces/spaces.cpp
    src/spaces/account_reads.cpp
    src/spaces/sync_task.cpp
    src/spaces/space_grants.cpp
    src/spaces/everyone_group.cpp
    src/spaces/account_calls.cpp
    src/spaces/space_changes.cpp
    src/spaces/member_changes.cpp
    src/spaces/space_audit.cpp
    src/spaces/space_calls.cpp
    src/spaces/space_rotation.cpp
)
target_include_directories(vorlamen_sync_spaces PUBLIC include PRIVATE src/spaces)
target_link_libraries(vorlamen_sync_spaces
    PUBLIC vorlamen_sync_client vorlamen_sync_records vorlamen_sync_keys vorlamen_sync_account
           vorlamen_sync_engine vorlamen_platform vorlamen_vault_base vorlamen_vault_crypto
           vorlamen_vault_store nlohmann_json::nlohmann_json
    PRIVATE vorlamen_vault_draft vorlamen_vault_web)

if(VORLAMEN_TESTS)
    add_executable(sync_spaces_tests
        tests/spaces/node_fixture_test.cpp
        tests/spaces/sync_results_test.cpp
        tests/spaces/space_invites_test.cpp
        tests/spaces/space_records_test.cpp
        tests/spaces/spaces_test.cpp
        tests/spaces/sync_task_test.cpp
        tests/spaces/space_grants_test.cpp
        tests/spaces/password_change_test.cpp
        tests/spaces/account_calls_test.cpp
        tests/spaces/recovery_test.cpp
        tests/spaces/space_changes_test.cpp
        tests/spaces/member_changes_test.cpp
    )
    target_link_libraries(sync_spaces_tests PRIVATE vorlamen_sync_spaces
                                                    vorlamen_sync_account_testing
                                                    GTest::gtest_main)
    target_compile_definitions(sync_spaces_tests PRIVATE
        VORLAMEN_SYNC_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/data")
    gtest_discover_tests(sync_spaces_tests)
endif()
