# The settings window on Qt: the view holding the window's state and controller, its frame
# (navigation, header, body), the row controls and popup menus, and the General, Security and
# About pages, with the program's effects of a setting change. Start-up fills the shell's
# settings hooks with it.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework shell/globals shell/actions shell/i18n settings/prefs updates
                       shell/entry account settings/elements design window locked/session
                       shell/forward shell shell/shortcut onboarding/core settings/core)

add_library(vorlamen_desktop_settings_window STATIC
    settings/window/controls.cpp
    settings/window/frame.cpp
    settings/window/page_body.cpp
    settings/window/general_page.cpp
    settings/window/about_page.cpp
    settings/window/settings_window.cpp
    settings/window/program_effects.cpp
)
target_link_libraries(vorlamen_desktop_settings_window
    PUBLIC vorlamen_desktop_settings_core vorlamen_desktop_framework Qt6::Widgets
    PRIVATE vorlamen_desktop_settings_elements vorlamen_desktop_design vorlamen_desktop_window
            vorlamen_desktop_globals vorlamen_desktop_actions vorlamen_desktop_i18n
            vorlamen_desktop_updates vorlamen_desktop_entry vorlamen_desktop_account
            vorlamen_desktop_session vorlamen_desktop_forward vorlamen_desktop_shell
            vorlamen_desktop_shortcut vorlamen_desktop_onboarding_core vorlamen_sync
            vorlamen_vault_security vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_settings_window_tests
        SOURCES
            tests/settings/window/settings_window_test.cpp
        LINK vorlamen_desktop_settings_window vorlamen_desktop_design vorlamen_desktop_globals
             vorlamen_desktop_actions vorlamen_desktop_i18n vorlamen_desktop_session
             vorlamen_desktop_updates vorlamen_desktop_shell vorlamen_desktop_forward
             vorlamen_desktop_framework_testing vorlamen_vault_store_testing
             vorlamen_platform_testing)
endif()
