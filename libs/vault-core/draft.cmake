# The draft area of the vault core: editable drafts of items, kind change and bulk edit, and the
# small item-model helpers the windows, the bridge and the importers share.
include_guard(GLOBAL)
vorlamen_vault_areas(base item model web item_reader totp)

add_library(vorlamen_vault_draft
    src/draft/draft.cpp
    src/draft/draft_build.cpp
    src/draft/kind_change.cpp
    src/draft/bulk_edit.cpp
    src/draft/draft_dates.cpp
    src/draft/draft_values.cpp
    src/draft/sign_ins.cpp
    src/draft/login_history.cpp
    src/draft/form_rows.cpp
    src/draft/item_helpers.cpp
    src/draft/received_record.cpp
)
target_include_directories(vorlamen_vault_draft PUBLIC include PRIVATE src/draft)
target_link_libraries(vorlamen_vault_draft
    PUBLIC vorlamen_vault_base vorlamen_vault_item vorlamen_vault_model vorlamen_vault_web
    PRIVATE vorlamen_vault_item_reader vorlamen_vault_totp)

if(VORLAMEN_TESTS)
    add_executable(vault_draft_tests
        tests/draft/draft_test.cpp
        tests/draft/draft_build_test.cpp
        tests/draft/kind_change_test.cpp
        tests/draft/bulk_edit_test.cpp
        tests/draft/draft_dates_test.cpp
        tests/draft/draft_values_test.cpp
        tests/draft/sign_ins_test.cpp
        tests/draft/item_helpers_test.cpp
    )
    target_include_directories(vault_draft_tests PRIVATE src/draft)
    target_include_directories(vault_draft_tests SYSTEM PRIVATE ${PHONENUMBER_INCLUDE_DIR})
    target_link_libraries(vault_draft_tests PRIVATE vorlamen_vault_draft vorlamen_vault_totp
                                                    vorlamen_vault_item_testing
                                                    ${PHONENUMBER_LIBRARY} PkgConfig::PROTOBUF
                                                    GTest::gtest_main GTest::gmock)
    find_program(VORLAMEN_PYTHON3 python3 REQUIRED)
    target_compile_definitions(vault_draft_tests PRIVATE
        VORLAMEN_PYTHON="${VORLAMEN_PYTHON3}"
        VORLAMEN_DRAFT_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/draft/data")
    gtest_discover_tests(vault_draft_tests)
endif()
