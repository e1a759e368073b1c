# The security review area of the vault core: the record "security" (typed and as an editable
# JSON object) and the review of the live items.
include_guard(GLOBAL)
vorlamen_vault_areas(base item store model crypto item_reader)

add_library(vorlamen_vault_security
    src/security/security_state.cpp
    src/security/security_json.cpp
    src/security/security_review.cpp
)
target_include_directories(vorlamen_vault_security PUBLIC include PRIVATE src/security)
target_link_libraries(vorlamen_vault_security
    PUBLIC vorlamen_vault_base vorlamen_vault_item vorlamen_vault_store
    PRIVATE vorlamen_vault_model vorlamen_vault_crypto vorlamen_vault_item_reader
            nlohmann_json::nlohmann_json PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    add_executable(vault_security_tests
        tests/security/security_state_test.cpp
        tests/security/security_json_test.cpp
        tests/security/security_review_test.cpp
    )
    target_link_libraries(vault_security_tests PRIVATE vorlamen_vault_security
                                                       vorlamen_vault_store_testing
                                                       PkgConfig::SQLITE PkgConfig::SODIUM
                                                       GTest::gtest_main GTest::gmock)
    gtest_discover_tests(vault_security_tests)
endif()
