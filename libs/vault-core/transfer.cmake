# The transfer area of the vault core: the import result and draft that the readers of other
# password managers' exports share, and the duplicate test of an import.
include_guard(GLOBAL)
vorlamen_vault_areas(base item web)

add_library(vorlamen_vault_transfer STATIC
    src/transfer/import_result.cpp
    src/transfer/duplicate_items.cpp
)
target_include_directories(vorlamen_vault_transfer PUBLIC include PRIVATE src/transfer)
target_link_libraries(vorlamen_vault_transfer
    PUBLIC vorlamen_vault_base vorlamen_vault_item
    PRIVATE vorlamen_vault_web)

if(VORLAMEN_TESTS)
    add_executable(vault_transfer_tests
        tests/transfer/import_result_test.cpp
        tests/transfer/duplicate_items_test.cpp
    )
    target_include_directories(vault_transfer_tests PRIVATE src/transfer)
    target_link_libraries(vault_transfer_tests PRIVATE vorlamen_vault_transfer
                                                       vorlamen_vault_item_testing
                                                       GTest::gtest_main GTest::gmock)
    gtest_discover_tests(vault_transfer_tests)
endif()
