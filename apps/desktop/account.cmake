# The account area: the sentences that tell the user why an account operation failed, the
# account service's start-up build and the `Accounts` global, usage events, and the places
# lookups of the address rows (the `Places` global).
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/i18n base/entry base/prefs account/unlock)

add_library(vorlamen_desktop_account
    account/error_text.cpp
    account/account_start.cpp
    account/usage_events.cpp
    account/place_lookup.cpp
)
target_link_libraries(vorlamen_desktop_account
    PUBLIC vorlamen_desktop_i18n vorlamen_desktop_framework vorlamen_desktop_entry
           vorlamen_desktop_prefs vorlamen_sync vorlamen_platform
    PRIVATE vorlamen_desktop_unlock PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_account_tests
        SOURCES
            tests/account/error_text_test.cpp
            tests/account/account_start_test.cpp
            tests/account/usage_events_test.cpp
            tests/account/place_lookup_test.cpp
        LINK vorlamen_desktop_account vorlamen_desktop_framework_testing vorlamen_platform_testing
             vorlamen_vault_store_testing vorlamen_sync_account_testing vorlamen_sync_testing
             vorlamen_sync_dev_server)
endif()
