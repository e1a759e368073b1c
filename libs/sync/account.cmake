# The account area of libs/sync: the account service (its server session, `authorized` calls and
# hooks), device secrets sealed under a key in the Secret Service, quick unlock, usage counters,
# sign-in and sign-in with the master password, account creation and changes, devices, the
# operations that prove the master password, the master password change and recovery.
include_guard(GLOBAL)
vorlamen_sync_areas(client records)

add_library(vorlamen_sync_account
    src/account/account_error.cpp
    src/account/local_files.cpp
    src/account/device_sealer.cpp
    src/account/device_secrets.cpp
    src/account/quick_unlock.cpp
    src/account/usage_counters.cpp
    src/account/account_service.cpp
    src/account/password_sign_in.cpp
    src/account/sign_in.cpp
    src/account/account_changes.cpp
    src/account/devices.cpp
    src/account/account_operations.cpp
    src/account/password_change.cpp
    src/account/recovery.cpp
    src/account/account_creation.cpp
    src/account/account_calls.cpp
)
target_include_directories(vorlamen_sync_account PUBLIC include PRIVATE src/account)
target_link_libraries(vorlamen_sync_account
    PUBLIC vorlamen_sync_client vorlamen_sync_records vorlamen_platform vorlamen_vault_base
           vorlamen_vault_crypto vorlamen_vault_store nlohmann_json::nlohmann_json
    PRIVATE vorlamen_vault_model vorlamen_vault_web PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    # The sign-up and sign-in flows built from the library's calls, and a signed-in device with
    # its own data folder, for the tests of this area, the areas above it and the programs above
    # the library.
    add_library(vorlamen_sync_account_testing STATIC
        testing/src/account_flows.cpp
        testing/src/local_device.cpp
    )
    target_link_libraries(vorlamen_sync_account_testing
        PUBLIC vorlamen_sync_dev_server vorlamen_sync_account vorlamen_vault_store_testing
               vorlamen_platform_testing GTest::gtest)

    add_executable(sync_account_tests
        tests/account/account_error_test.cpp
        tests/account/device_secrets_test.cpp
        tests/account/device_key_retirement_test.cpp
        tests/account/quick_unlock_test.cpp
        tests/account/account_service_test.cpp
        tests/account/api_client_test.cpp
        tests/account/record_reader_test.cpp
        tests/account/sign_in_test.cpp
        tests/account/account_changes_test.cpp
        tests/account/item_calls_test.cpp
        tests/account/people_calls_test.cpp
        tests/account/identities_test.cpp
        tests/account/account_creation_test.cpp
        tests/account/usage_file_test.cpp
    )
    target_link_libraries(sync_account_tests PRIVATE vorlamen_sync_account
                                                     vorlamen_sync_account_testing
                                                     PkgConfig::HTTPLIB GTest::gtest_main)
    target_compile_definitions(sync_account_tests PRIVATE
        VORLAMEN_SYNC_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/data")
    gtest_discover_tests(sync_account_tests)

    # Device keys in a real Secret Service: a private session bus with its own gnome-keyring,
    # started by the wrapper itself.
    add_executable(sync_keyring_tests tests/account/keyring_test.cpp)
    target_link_libraries(sync_keyring_tests PRIVATE vorlamen_sync_account
                                                     vorlamen_vault_store_testing
                                                     vorlamen_platform_testing
                                                     PkgConfig::LIBSECRET GTest::gtest_main)
    add_test(NAME sync_keyring_tests
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/tests/keyring_session.sh
                     $<TARGET_FILE:sync_keyring_tests>)
    set_tests_properties(sync_keyring_tests PROPERTIES LABELS keyring)
endif()
