# Opening the locked vault with the master password or by quick unlock, off the main thread, and
# the sentences that tell the user why signing in or unlocking failed, over the key lookup that
# the account area's sentences share, and switching quick unlock on or off. Qt-free.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n base/prefs)

add_library(vorlamen_desktop_unlock
    account/unlock/account_error_key.cpp
    account/unlock/auth_error_text.cpp
    account/unlock/quick_unlock_switch.cpp
    account/unlock/vault_unlock.cpp
)
target_link_libraries(vorlamen_desktop_unlock
    PUBLIC vorlamen_desktop_i18n vorlamen_sync vorlamen_vault_store vorlamen_platform
    PRIVATE vorlamen_desktop_prefs)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_unlock_tests
        SOURCES
            tests/account/unlock/auth_error_text_test.cpp
            tests/account/unlock/quick_unlock_switch_test.cpp
            tests/account/unlock/vault_unlock_test.cpp
            tests/account/unlock/unlock_fixture.cpp
        LINK vorlamen_desktop_unlock vorlamen_desktop_prefs vorlamen_sync_testing
             vorlamen_platform_testing
             vorlamen_vault_store_testing)
endif()
