# The settings window on Qt: the view holding the window's state and controller, its frame
# (navigation, header, body), the row controls and popup menus, and the General, Security and
# About pages, with the program's effects of a setting change. Start-up fills the shell's
# settings hooks with it.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals base/actions base/i18n base/prefs base/update_phase
                       base/entry account settings/elements design window session
                       shared/forward shared/requests shared/shortcut onboarding/core settings/core
                       settings/stores settings/dialogs)

add_library(vorlamen_desktop_settings_window
    settings/window/controls.cpp
    settings/window/frame.cpp
    settings/window/page_body.cpp
    settings/window/general_page.cpp
    settings/window/about_page.cpp
    settings/window/settings_window.cpp
    settings/window/program_effects.cpp
    settings/window/dialog_slot.cpp
    settings/window/space_crumbs.cpp
)
target_link_libraries(vorlamen_desktop_settings_window
    PUBLIC vorlamen_desktop_settings_core vorlamen_desktop_settings_stores
           vorlamen_desktop_settings_dialogs_core vorlamen_desktop_design
           vorlamen_desktop_framework Qt6::Widgets
    PRIVATE vorlamen_desktop_settings_elements vorlamen_desktop_design vorlamen_desktop_window
            vorlamen_desktop_globals vorlamen_desktop_actions vorlamen_desktop_i18n
            vorlamen_desktop_updates vorlamen_desktop_entry vorlamen_desktop_account
            vorlamen_desktop_session vorlamen_desktop_forward vorlamen_desktop_requests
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
             vorlamen_platform_testing vorlamen_sync_testing)
    # The locale call against the dev server.
    vorlamen_desktop_test_program(desktop_settings_dev_server_tests
        SOURCES tests/settings/window/locale_dev_server_test.cpp
        LINK vorlamen_desktop_settings_window vorlamen_desktop_design vorlamen_desktop_globals
             vorlamen_desktop_actions vorlamen_desktop_i18n vorlamen_desktop_session
             vorlamen_desktop_account vorlamen_platform_testing vorlamen_sync_account_testing
             vorlamen_sync_testing vorlamen_sync_dev_server)
endif()

if(VORLAMEN_TESTS)
    # The window on its own: one page saved as a picture, or answering the X11 check's lines;
    # with the pages area's pages and made-up stores.
    vorlamen_desktop_areas(settings/pages settings/dialogs settings/space settings/create_space)
    add_executable(settings_demo ${PROJECT_SOURCE_DIR}/tools/settings-demo/main.cpp)
    target_link_libraries(settings_demo PRIVATE
        vorlamen_desktop_settings_window vorlamen_desktop_settings_pages
        vorlamen_desktop_settings_stores vorlamen_desktop_design vorlamen_desktop_globals
        vorlamen_desktop_actions vorlamen_desktop_i18n vorlamen_desktop_session
        vorlamen_desktop_updates vorlamen_desktop_shell vorlamen_desktop_forward
        vorlamen_desktop_shortcut vorlamen_desktop_x11_answers vorlamen_desktop_settings_dialogs
        vorlamen_desktop_space_page vorlamen_desktop_create_space Qt6::Test)
    # The window walked with the pointer under openbox: General, Security with its lock-after
    # menu and About (idle, then an update ready), in English and then in Portuguese, the
    # space dialogs over a made-up space's page, and made-up space pages (a business space with
    # its breadcrumbs, name menu, invitations and Rules, a family, a waiting member); the
    # screenshots stay in the build folder.
    vorlamen_add_x11_test(desktop_settings_x11 SERVER "-screen 0 1280x900x24"
        COMMAND dbus-run-session -- /usr/bin/python3
                ${vorlamen_desktop_dir}/tests/settings/x11/settings_window_x11_check.py
                $<TARGET_FILE:settings_demo> ${CMAKE_CURRENT_BINARY_DIR}/settings_shots
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;XDG_SESSION_TYPE=x11;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
