# The item area of the vault core: the item record, its wiping and its two JSON writers.
include_guard(GLOBAL)
vorlamen_vault_areas(base)

add_library(vorlamen_vault_item
    src/item/custom_field.cpp
    src/item/totp_record.cpp
    src/item/item_content.cpp
    src/item/item.cpp
    src/item/json_writer.cpp
)
target_include_directories(vorlamen_vault_item PUBLIC include PRIVATE src/item)
target_link_libraries(vorlamen_vault_item PUBLIC vorlamen_vault_base PRIVATE PkgConfig::SODIUM)

# Sample items of every kind, for the tests of this area and the areas above it.
add_library(vorlamen_vault_item_testing INTERFACE)
target_link_libraries(vorlamen_vault_item_testing INTERFACE vorlamen_vault_item vorlamen_vault_testing)

if(VORLAMEN_TESTS)
    find_package(nlohmann_json REQUIRED GLOBAL)
    add_executable(vault_item_tests
        tests/item/item_model_test.cpp
        tests/item/item_json_writer_test.cpp
    )
    target_link_libraries(vault_item_tests PRIVATE vorlamen_vault_item_testing
                                                   nlohmann_json::nlohmann_json PkgConfig::SODIUM
                                                   GTest::gtest_main GTest::gmock)
    target_compile_definitions(vault_item_tests PRIVATE
        VORLAMEN_ITEM_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/item/data/golden")
    gtest_discover_tests(vault_item_tests)
endif()
