# The crypto area of the vault core: library and tests.
include_guard(GLOBAL)

vorlamen_vault_areas(base)
vorlamen_find_module(ARGON2 libargon2)
find_package(OpenSSL REQUIRED)

set(vorlamen_crypto_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(vorlamen_vault_crypto
    ${vorlamen_crypto_dir}/src/crypto/crypto_internal.cpp
    ${vorlamen_crypto_dir}/src/crypto/hkdf.cpp
    ${vorlamen_crypto_dir}/src/crypto/argon2id.cpp
    ${vorlamen_crypto_dir}/src/crypto/password_hash.cpp
    ${vorlamen_crypto_dir}/src/crypto/signing_key.cpp
    ${vorlamen_crypto_dir}/src/crypto/account_keys.cpp
    ${vorlamen_crypto_dir}/src/crypto/code_text.cpp
    ${vorlamen_crypto_dir}/src/crypto/keyset.cpp
    ${vorlamen_crypto_dir}/src/crypto/hpke.cpp
    ${vorlamen_crypto_dir}/src/crypto/epoch_key.cpp
    ${vorlamen_crypto_dir}/src/crypto/item_crypto.cpp
    ${vorlamen_crypto_dir}/src/crypto/key_wrap.cpp
    ${vorlamen_crypto_dir}/src/crypto/permissions.cpp
    ${vorlamen_crypto_dir}/src/crypto/statements.cpp
    ${vorlamen_crypto_dir}/src/crypto/safety_code.cpp
)
target_include_directories(vorlamen_vault_crypto
    PUBLIC ${vorlamen_crypto_dir}/include
    PRIVATE ${vorlamen_crypto_dir}/src/crypto)
target_link_libraries(vorlamen_vault_crypto
    PUBLIC vorlamen_vault_base
    PRIVATE PkgConfig::SODIUM PkgConfig::ARGON2 PkgConfig::ICU OpenSSL::Crypto)

if(VORLAMEN_TESTS)
    # Debian's python3-cryptography-vectors: RFC 5869, RFC 7748 and RFC 8032 vectors.
    set(VORLAMEN_CRYPTOGRAPHY_VECTORS /usr/lib/python3/dist-packages/cryptography_vectors
        CACHE PATH "Root of the installed cryptography_vectors package")

    add_executable(vault_crypto_tests
        ${vorlamen_crypto_dir}/tests/crypto/password_hash_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/account_keys_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/code_text_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/keyset_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/hpke_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/item_crypto_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/key_wrap_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/statements_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/safety_code_test.cpp
        ${vorlamen_crypto_dir}/tests/crypto/vector_file.cpp
    )
    target_include_directories(vault_crypto_tests PRIVATE ${vorlamen_crypto_dir}/src/crypto
                                                          ${vorlamen_crypto_dir}/tests/crypto)
    target_compile_definitions(vault_crypto_tests PRIVATE
        VORLAMEN_CRYPTOGRAPHY_VECTORS="${VORLAMEN_CRYPTOGRAPHY_VECTORS}")
    target_link_libraries(vault_crypto_tests PRIVATE vorlamen_vault_crypto vorlamen_vault_testing
                                                     PkgConfig::SODIUM GTest::gtest_main GTest::gmock)
    gtest_discover_tests(vault_crypto_tests)

    # Our outputs for fixed inputs, recomputed by an independent Python implementation.
    add_executable(crypto_cross_check_tool ${vorlamen_crypto_dir}/tests/crypto/cross_check_tool.cpp)
    target_link_libraries(crypto_cross_check_tool PRIVATE vorlamen_vault_crypto)
    add_test(NAME crypto_python_cross_check
             COMMAND /usr/bin/python3 ${vorlamen_crypto_dir}/tests/crypto/cross_check.py
                     $<TARGET_FILE:crypto_cross_check_tool>)
endif()
