# The keys area of libs/sync: the key ring of circle keys that opens server items, the cached
# circles and their checked entries, and the admission of the server's copy of an item.
include_guard(GLOBAL)
vorlamen_sync_areas(client records)

add_library(vorlamen_sync_keys
    src/keys/pushed_items.cpp
    src/keys/key_ring.cpp
    src/keys/circle_cache.cpp
    src/keys/circle_entries.cpp
)
target_include_directories(vorlamen_sync_keys PUBLIC include)
target_link_libraries(vorlamen_sync_keys
    PUBLIC vorlamen_sync_client vorlamen_sync_records vorlamen_vault_base vorlamen_vault_crypto
           vorlamen_vault_item vorlamen_vault_store
    PRIVATE vorlamen_vault_item_reader vorlamen_vault_draft)

if(VORLAMEN_TESTS)
    add_executable(sync_keys_tests
        tests/keys/key_ring_test.cpp
        tests/keys/circle_cache_test.cpp
        tests/keys/circle_keys_test.cpp
    )
    target_link_libraries(sync_keys_tests PRIVATE vorlamen_sync_keys vorlamen_sync_records_testing
                                                  GTest::gtest_main)
    gtest_discover_tests(sync_keys_tests)
endif()
