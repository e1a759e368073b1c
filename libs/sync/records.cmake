# The records area of libs/sync: the wire records of the account, items with their access and
# versions, circles, the account state of the sync answers, the named records' documents, people
# and invitations, with the plain calls that carry them; identities trusted on first use and the
# shared vault.
include_guard(GLOBAL)
vorlamen_sync_areas(client)

add_library(vorlamen_sync_records
    src/records/record_items.cpp
    src/records/account.cpp
    src/records/shared_vault.cpp
    src/records/circle_records.cpp
    src/records/people.cpp
    src/records/identities.cpp
    src/records/item_json.cpp
    src/records/item_access.cpp
    src/records/item_versions.cpp
    src/records/sync_records.cpp
    src/records/invitations.cpp
)
target_include_directories(vorlamen_sync_records PUBLIC include)
target_link_libraries(vorlamen_sync_records
    PUBLIC vorlamen_sync_client vorlamen_vault_base vorlamen_vault_crypto vorlamen_vault_store
           nlohmann_json::nlohmann_json
    PRIVATE vorlamen_vault_item_reader vorlamen_vault_web PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    # The circle fixture (tests/data/circle_fixture.json in a temporary vault), for the tests of
    # this area and the areas above it.
    add_library(vorlamen_sync_records_testing STATIC testing/src/circle_fixture.cpp)
    target_include_directories(vorlamen_sync_records_testing PUBLIC testing/include)
    target_link_libraries(vorlamen_sync_records_testing
        PUBLIC vorlamen_sync_records vorlamen_vault_store_testing GTest::gtest
        PRIVATE PkgConfig::SQLITE)
    target_compile_definitions(vorlamen_sync_records_testing PRIVATE
        VORLAMEN_SYNC_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/data")

    add_executable(sync_records_tests
        tests/records/record_items_test.cpp
        tests/records/item_records_test.cpp
        tests/records/sync_records_test.cpp
        tests/records/people_records_test.cpp
        tests/records/circle_records_test.cpp
    )
    target_link_libraries(sync_records_tests PRIVATE vorlamen_sync_records
                                                     vorlamen_sync_records_testing
                                                     GTest::gtest_main)
    target_compile_definitions(sync_records_tests PRIVATE
        VORLAMEN_SYNC_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/data")
    gtest_discover_tests(sync_records_tests)
endif()
