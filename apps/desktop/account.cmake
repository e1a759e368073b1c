# The account area: the sentences that tell the user why an account operation failed.
include_guard(GLOBAL)
vorlamen_desktop_areas(shell/i18n)

add_library(vorlamen_desktop_account STATIC account/error_text.cpp)
target_link_libraries(vorlamen_desktop_account PUBLIC vorlamen_desktop_i18n vorlamen_sync)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_account_tests
        SOURCES tests/account/error_text_test.cpp
        LINK vorlamen_desktop_account)
endif()
