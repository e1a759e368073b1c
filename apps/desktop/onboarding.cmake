# The onboarding's state and actions without widgets: the pages from Welcome to the last step,
# the moves between them, the keeper invitations, the shortcut body's buttons, the Extension
# step's rows and refresh, and the plain drawings every page is built from. The view draws them.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/i18n account session/backup session shared/requests
                       shared/shortcut base/store_page onboarding/core)

add_library(vorlamen_desktop_onboarding
    onboarding/onboarding.cpp
    onboarding/program_ports.cpp
    onboarding/render.cpp
)
target_link_libraries(vorlamen_desktop_onboarding
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_backup vorlamen_desktop_shortcut
           vorlamen_desktop_requests vorlamen_desktop_store_page
           vorlamen_desktop_onboarding_core Qt6::Gui
    PRIVATE vorlamen_desktop_i18n vorlamen_desktop_account vorlamen_desktop_session
            vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_onboarding_tests
        SOURCES
            tests/onboarding/onboarding_controller_test.cpp
            tests/onboarding/keeper_step_test.cpp
            tests/onboarding/render_test.cpp
            tests/onboarding/install_test.cpp
            tests/onboarding/finish_test.cpp
        LINK vorlamen_desktop_onboarding vorlamen_desktop_framework_testing
             vorlamen_desktop_design vorlamen_desktop_session vorlamen_desktop_prefs
             vorlamen_desktop_globals vorlamen_desktop_account vorlamen_desktop_forward
             vorlamen_desktop_shell vorlamen_vault_store_testing
             vorlamen_platform_testing)
    # The keeper rows over the program's ports, against the dev server.
    vorlamen_desktop_test_program(desktop_onboarding_dev_server_tests
        SOURCES tests/onboarding/keeper_dev_server_test.cpp
        LINK vorlamen_desktop_onboarding vorlamen_desktop_framework_testing
             vorlamen_desktop_globals vorlamen_desktop_joining vorlamen_vault_store_testing
             vorlamen_platform_testing vorlamen_sync_account_testing vorlamen_sync_testing
             vorlamen_sync_dev_server)
endif()
