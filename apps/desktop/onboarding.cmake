# The onboarding's state and actions without widgets: the pages from Welcome to the last step,
# the moves between them, the keeper invitations, the shortcut body's buttons, the Extension
# step's rows and refresh, and the plain drawings every page is built from. The view draws them.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework shell/i18n account account/backup locked/session shell
                       shell/shortcut shell/store_page)

add_library(vorlamen_desktop_onboarding STATIC
    onboarding/onboarding.cpp
)
target_link_libraries(vorlamen_desktop_onboarding
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_backup vorlamen_desktop_shortcut
           vorlamen_desktop_shell vorlamen_desktop_store_page Qt6::Gui
    PRIVATE vorlamen_desktop_i18n vorlamen_desktop_account vorlamen_desktop_session
            vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_onboarding_tests
        SOURCES
            tests/onboarding/onboarding_controller_test.cpp
        LINK vorlamen_desktop_onboarding vorlamen_desktop_framework_testing
             vorlamen_platform_testing)
endif()
