# The sharing area of libs/sync: sharing items with people, groups and spaces and taking the
# shares back, backup invitations, moving items into and out of spaces, and an item's history
# with its fetched versions; with the share and move calls of the account layer.
include_guard(GLOBAL)
vorlamen_sync_areas(client records keys account engine spaces)

add_library(vorlamen_sync_sharing
    src/sharing/fetched_versions.cpp
    src/sharing/item_history.cpp
    src/sharing/item_sharing.cpp
    src/sharing/share_calls.cpp
    src/sharing/backup_invitations.cpp
    src/sharing/item_moves.cpp
    src/sharing/move_calls.cpp
)
target_include_directories(vorlamen_sync_sharing PUBLIC include)
target_link_libraries(vorlamen_sync_sharing
    PUBLIC vorlamen_sync_client vorlamen_sync_records vorlamen_sync_keys vorlamen_sync_account
           vorlamen_sync_engine vorlamen_sync_spaces vorlamen_platform vorlamen_vault_base
           vorlamen_vault_crypto vorlamen_vault_item vorlamen_vault_store
           nlohmann_json::nlohmann_json
    PRIVATE vorlamen_vault_draft vorlamen_vault_item_reader)

if(VORLAMEN_TESTS)
    add_executable(sync_sharing_tests
        tests/sharing/item_history_test.cpp
        tests/sharing/item_sharing_test.cpp
        tests/sharing/backup_invitations_test.cpp
        tests/sharing/item_moves_test.cpp
    )
    target_link_libraries(sync_sharing_tests PRIVATE vorlamen_sync_sharing
                                                     vorlamen_sync_account_testing
                                                     GTest::gtest_main)
    gtest_discover_tests(sync_sharing_tests)
endif()
