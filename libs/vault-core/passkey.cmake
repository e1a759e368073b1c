# The passkey responses area of the vault core: WebAuthn client data, assertions signed with
# RFC 6979 nonces, and attestation objects.
include_guard(GLOBAL)
vorlamen_vault_areas(base item)

find_package(OpenSSL REQUIRED)
# Global: the benchmark measures libgcrypt and libcrypto beside our code.
set_property(TARGET OpenSSL::Crypto PROPERTY IMPORTED_GLOBAL TRUE)
vorlamen_find_module(GCRYPT libgcrypt)
vorlamen_find_module(CBOR libcbor)

add_library(vorlamen_vault_passkey
    src/passkey/p256_signer.cpp
    src/passkey/passkey_response.cpp
)
target_include_directories(vorlamen_vault_passkey PUBLIC include PRIVATE src/passkey)
target_link_libraries(vorlamen_vault_passkey
    PUBLIC vorlamen_vault_base vorlamen_vault_item
    PRIVATE OpenSSL::Crypto PkgConfig::GCRYPT PkgConfig::CBOR PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    add_executable(vault_passkey_tests
        tests/passkey/passkey_response_test.cpp
        tests/passkey/p256_signer_test.cpp
    )
    target_include_directories(vault_passkey_tests PRIVATE src/passkey)
    target_link_libraries(vault_passkey_tests PRIVATE vorlamen_vault_passkey OpenSSL::Crypto
                                                      GTest::gtest_main GTest::gmock)
    target_compile_definitions(vault_passkey_tests PRIVATE
        VORLAMEN_PASSKEY_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/passkey/data")
    gtest_discover_tests(vault_passkey_tests)

    # Our answers accepted by python3-fido2's relying-party server, and every stored key of the
    # test data (also the passkey_key fuzz target's seeds) refused or signing as
    # python3-cryptography verifies.
    add_executable(passkey_tool tests/passkey/passkey_tool.cpp)
    target_link_libraries(passkey_tool PRIVATE vorlamen_vault_passkey)
    add_test(NAME passkey_fido2_check
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/passkey/fido2_check.py
                     $<TARGET_FILE:passkey_tool> ${CMAKE_CURRENT_LIST_DIR}/tests/passkey/data/keys)
    set_tests_properties(passkey_fido2_check PROPERTIES SKIP_RETURN_CODE 77)
endif()
