# The one-time codes area of the vault core: RFC 6238 codes, otpauth and migration links.
include_guard(GLOBAL)
vorlamen_vault_areas(base item crypto web)

find_package(OpenSSL REQUIRED)
# Global: the benchmarks link libcrypto beside our code as their baseline.
set_property(TARGET OpenSSL::Crypto PROPERTY IMPORTED_GLOBAL TRUE)

add_library(vorlamen_vault_totp
    src/totp/link_text.cpp
    src/totp/totp_link.cpp
    src/totp/totp_code.cpp
    src/totp/proto_field.cpp
    src/totp/otpauth_links.cpp
)
target_include_directories(vorlamen_vault_totp PUBLIC include PRIVATE src/totp)
target_link_libraries(vorlamen_vault_totp
    PUBLIC vorlamen_vault_base vorlamen_vault_item
    PRIVATE vorlamen_vault_crypto vorlamen_vault_web OpenSSL::Crypto PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    add_executable(vault_totp_tests
        tests/totp/totp_code_test.cpp
        tests/totp/totp_text_test.cpp
        tests/totp/otpauth_links_test.cpp
        tests/totp/proto_field_test.cpp
    )
    target_include_directories(vault_totp_tests PRIVATE src/totp)
    target_link_libraries(vault_totp_tests PRIVATE vorlamen_vault_totp vorlamen_vault_testing
                                                   GTest::gtest_main GTest::gmock)
    target_compile_definitions(vault_totp_tests PRIVATE
        VORLAMEN_TOTP_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/totp/data")
    gtest_discover_tests(vault_totp_tests)

    # The committed migration payloads must be what protoc encodes today; skipped (77) without it.
    add_test(NAME totp_migration_payloads_are_current
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/totp/data/migration/make_payloads.sh --check)
    set_tests_properties(totp_migration_payloads_are_current PROPERTIES SKIP_RETURN_CODE 77)
endif()
