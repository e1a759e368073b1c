# Putting an account on a device that holds none: signing in, creating an account, recovering
# it, and the one install every join ends in, with the files and texts they use. Qt-free; the
# screens of the authentication window drive these flows.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n account/unlock)

add_library(vorlamen_desktop_joining
    account/joining/account_items.cpp
    account/joining/email.cpp
    account/joining/install.cpp
    account/joining/kept_join.cpp
    account/joining/pending_recovery.cpp
    account/joining/recovery_dates.cpp
    account/joining/recovery.cpp
    account/joining/sign_in.cpp
    account/joining/sign_up.cpp
)
target_link_libraries(vorlamen_desktop_joining
    PUBLIC vorlamen_desktop_unlock vorlamen_desktop_i18n vorlamen_sync vorlamen_vault_store
           vorlamen_platform)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_joining_tests
        SOURCES
            tests/account/joining/account_items_test.cpp
            tests/account/joining/email_test.cpp
            tests/account/joining/install_test.cpp
            tests/account/joining/pending_recovery_test.cpp
            tests/account/joining/recovery_dates_test.cpp
            tests/account/joining/recovery_test.cpp
            tests/account/joining/sign_in_test.cpp
            tests/account/joining/sign_up_test.cpp
        LINK vorlamen_desktop_joining vorlamen_sync_testing vorlamen_sync_dev_server
             vorlamen_platform_testing vorlamen_vault_store_testing)
    # ICU is the reference for the recovery date's formats.
    target_link_libraries(desktop_joining_tests PRIVATE vorlamen_sync_account_testing
                                                        PkgConfig::ICU)
    # recovery.json files named for what is wrong with them; also the fuzz target's seeds.
    target_compile_definitions(desktop_joining_tests PRIVATE
        VORLAMEN_JOINING_TEST_DATA_DIR="${vorlamen_desktop_dir}/tests/account/joining/data")
endif()
