# The engine area of libs/sync: the push (preparation, bodies, re-keying, merging refused edits,
# the item and record pushes), the pull page by page with its fallback to a full resync,
# applying server copies, the named records, the sync round and its report, the backup check, and
# the signals channel: the hub's WebSocket listener and the signals task.
include_guard(GLOBAL)
vorlamen_sync_areas(client records keys account)

find_package(OpenSSL REQUIRED)

add_library(vorlamen_sync_engine
    src/engine/named_records.cpp
    src/engine/sync_report.cpp
    src/engine/push_preparation.cpp
    src/engine/item_rekey.cpp
    src/engine/sync_push.cpp
    src/engine/push_bodies.cpp
    src/engine/item_merge.cpp
    src/engine/item_destination.cpp
    src/engine/record_push.cpp
    src/engine/item_push.cpp
    src/engine/backup_check.cpp
    src/engine/sync_round.cpp
    src/engine/server_apply.cpp
    src/engine/sync_pull.cpp
    src/engine/full_resync.cpp
    src/engine/signal_channel.cpp
    src/engine/signals_listener.cpp
    src/engine/signals_task.cpp
)
target_include_directories(vorlamen_sync_engine PUBLIC include PRIVATE src/engine)
target_link_libraries(vorlamen_sync_engine
    PUBLIC vorlamen_sync_client vorlamen_sync_records vorlamen_sync_account vorlamen_vault_base
           vorlamen_vault_crypto vorlamen_vault_item vorlamen_vault_item_reader vorlamen_vault_store
           vorlamen_vault_web nlohmann_json::nlohmann_json
    PRIVATE vorlamen_sync_keys vorlamen_platform vorlamen_vault_draft Boost::headers OpenSSL::SSL
            PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    add_executable(sync_engine_tests
        tests/engine/two_device_test.cpp
        tests/engine/sync_push_session_test.cpp
        tests/engine/named_records_test.cpp
        tests/engine/sync_report_test.cpp
        tests/engine/push_preparation_test.cpp
        tests/engine/push_bodies_test.cpp
        tests/engine/item_rekey_test.cpp
        tests/engine/sync_push_test.cpp
        tests/engine/item_merge_test.cpp
        tests/engine/item_merge_store_test.cpp
        tests/engine/item_destination_test.cpp
        tests/engine/pushed_items_test.cpp
        tests/engine/record_push_test.cpp
        tests/engine/item_push_test.cpp
        tests/engine/signal_channel_test.cpp
        tests/engine/signals_address_test.cpp
        tests/engine/signals_listener_test.cpp
        tests/engine/signals_tls_test.cpp
        tests/engine/signals_task_test.cpp
        tests/engine/backup_check_test.cpp
        tests/engine/sync_answers_test.cpp
        tests/engine/sync_round_test.cpp
        tests/engine/server_apply_test.cpp
        tests/engine/sync_pull_test.cpp
        tests/engine/account_operations_test.cpp
    )
    # The hub fixture reads the listener's clock, an internal of this area.
    target_include_directories(sync_engine_tests PRIVATE src/engine)
    target_link_libraries(sync_engine_tests PRIVATE vorlamen_sync_engine vorlamen_sync_keys
                                                    vorlamen_sync_account_testing
                                                    vorlamen_sync_records_testing
                                                    PkgConfig::SODIUM PkgConfig::HTTPLIB
                                                    GTest::gtest_main)
    gtest_discover_tests(sync_engine_tests)
endif()
