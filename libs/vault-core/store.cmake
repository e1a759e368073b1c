# The store area of the vault core: vault.sqlite, its schema and migrations, the store's
# lifecycle, its sealed rows, items, pending changes, server rows and people rows.
include_guard(GLOBAL)
vorlamen_vault_areas(base item crypto item_reader web)

# GLOBAL: the benchmarks link SQLite too, for their raw baselines.
vorlamen_find_module(SQLITE sqlite3)
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)

add_library(vorlamen_vault_store
    src/store/sql.cpp
    src/store/change_hook.cpp
    src/store/schema.cpp
    src/store/cache_keys.cpp
    src/store/vault_file.cpp
    src/store/vault_store.cpp
    src/store/unlock.cpp
    src/store/shared_item.cpp
    src/store/item_cache.cpp
    src/store/item_rows.cpp
    src/store/items.cpp
    src/store/item_listing.cpp
    src/store/pending.cpp
    src/store/server_rows.cpp
    src/store/people_rows.cpp
    src/store/account_code.cpp
    src/store/pending_keyset.cpp
)
target_include_directories(vorlamen_vault_store PUBLIC include PRIVATE src/store)
target_link_libraries(vorlamen_vault_store
    PUBLIC vorlamen_vault_base vorlamen_vault_item vorlamen_vault_crypto
    PRIVATE vorlamen_vault_item_reader vorlamen_vault_web PkgConfig::SQLITE PkgConfig::SODIUM
            OpenSSL::Crypto Threads::Threads)

if(VORLAMEN_TESTS)
    # Temporary folders, accounts with real keysets, raw SQL access to vault files and a second
    # store that rewrites rows, for the tests of this area and the areas above it.
    add_library(vorlamen_vault_store_testing STATIC testing/src/store_fixture.cpp
                                                testing/src/row_rewriter.cpp)
    target_link_libraries(vorlamen_vault_store_testing
        PUBLIC vorlamen_vault_store vorlamen_vault_testing GTest::gtest
        PRIVATE PkgConfig::SQLITE)

    # A small program the crash tests start and kill while it writes.
    add_executable(vault_store_crash_writer tests/store/crash_writer.cpp)
    target_link_libraries(vault_store_crash_writer PRIVATE vorlamen_vault_store
                                                           vorlamen_vault_testing)

    add_executable(vault_store_tests
        tests/store/sql_test.cpp
        tests/store/schema_test.cpp
        tests/store/vault_store_test.cpp
        tests/store/item_rows_test.cpp
        tests/store/items_test.cpp
        tests/store/shared_item_test.cpp
        tests/store/item_listing_test.cpp
        tests/store/pending_test.cpp
        tests/store/server_rows_test.cpp
        tests/store/people_rows_test.cpp
        tests/store/crash_test.cpp
        tests/store/account_code_test.cpp
    )
    target_link_libraries(vault_store_tests PRIVATE vorlamen_vault_store_testing vorlamen_vault_web
                                                    PkgConfig::SQLITE PkgConfig::SODIUM
                                                    GTest::gtest_main GTest::gmock)
    target_compile_definitions(vault_store_tests PRIVATE
        VORLAMEN_STORE_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/store/data"
        VORLAMEN_STORE_CRASH_WRITER="$<TARGET_FILE:vault_store_crash_writer>")
    add_dependencies(vault_store_tests vault_store_crash_writer)
    gtest_discover_tests(vault_store_tests)
endif()
