# The item reader area of the vault core: the one strict reader of stored item JSON, on the JSON
# text path (nlohmann's SAX parser as tokenizer) and on the parsed-value path.
include_guard(GLOBAL)

vorlamen_vault_areas(base item)
# GLOBAL: the item_json benchmark links the same target for its baseline.
find_package(nlohmann_json REQUIRED GLOBAL)

add_library(vorlamen_vault_item_reader
    src/item_reader/json_events.cpp
    src/item_reader/json_value.cpp
    src/item_reader/json_string.cpp
    src/item_reader/machine.cpp
    src/item_reader/item_records.cpp
    src/item_reader/content_records.cpp
    src/item_reader/stored_content.cpp
    src/item_reader/uuid_text.cpp
    src/item_reader/item_reader.cpp
)
target_include_directories(vorlamen_vault_item_reader PUBLIC include PRIVATE src/item_reader)
target_link_libraries(vorlamen_vault_item_reader PUBLIC vorlamen_vault_item vorlamen_vault_base
                                                 PRIVATE nlohmann_json::nlohmann_json)

if(VORLAMEN_TESTS)
    add_executable(vault_item_reader_tests
        tests/item_reader/json_events_test.cpp
        tests/item_reader/json_value_test.cpp
        tests/item_reader/json_string_test.cpp
        tests/item_reader/uuid_text_test.cpp
        tests/item_reader/item_reader_test.cpp
        tests/item_reader/content_reader_test.cpp
        tests/item_reader/record_reader_test.cpp
        tests/item_reader/reader_wiping_test.cpp
        tests/item_reader/reader_round_trip_test.cpp
    )
        target_link_libraries(vault_item_reader_tests PRIVATE vorlamen_vault_item_reader
                                                          vorlamen_vault_item_testing
                                                          nlohmann_json::nlohmann_json
                                                          GTest::gtest_main GTest::gmock)
    target_compile_definitions(vault_item_reader_tests PRIVATE
        VORLAMEN_ITEM_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/item/data/golden"
        VORLAMEN_READER_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/item_reader/data")
    gtest_discover_tests(vault_item_reader_tests)
endif()
