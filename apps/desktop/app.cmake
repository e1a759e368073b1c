# The shell: setting the application up in the desktop (the tray icon and its menu, the menu
# bar, the app-wide handlers of the menu actions), the openers of the first window and the hooks
# later windows plug into. Above the command, lock and authentication views.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals base/actions base/i18n base/prefs base/update_phase
                       design window session session/sync command command/form locked account
                       shared/forward base/store_page command/spare_keys
                       onboarding/core)

add_library(vorlamen_desktop_shell
    app/shell.cpp
    app/tray.cpp
    app/menu_bar.cpp
    app/menu_actions.cpp
    app/first_window.cpp
)
target_link_libraries(vorlamen_desktop_shell
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_onboarding_core Qt6::Widgets
    PRIVATE vorlamen_desktop_globals vorlamen_desktop_actions vorlamen_desktop_i18n
            vorlamen_desktop_prefs vorlamen_desktop_updates vorlamen_desktop_design
            vorlamen_desktop_window vorlamen_desktop_session vorlamen_desktop_syncing
            vorlamen_desktop_command vorlamen_desktop_form vorlamen_desktop_locked
            vorlamen_desktop_account vorlamen_desktop_spare_keys
            vorlamen_desktop_forward vorlamen_platform)
# The first-window openers: the authentication window, the account's files, bringing the
# application forward, and whether the onboarding offers the global shortcut.
vorlamen_desktop_areas(account account/joining auth shared/forward base/entry shared/shortcut)
target_link_libraries(vorlamen_desktop_shell
    PRIVATE vorlamen_desktop_auth vorlamen_desktop_account vorlamen_desktop_joining
            vorlamen_desktop_forward vorlamen_desktop_entry vorlamen_desktop_shortcut)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_shell_tests
        SOURCES
            tests/app/tray_test.cpp
            tests/app/menu_bar_test.cpp
            tests/app/menu_actions_test.cpp
            tests/app/first_window_test.cpp
        LINK vorlamen_desktop_shell vorlamen_desktop_framework_testing vorlamen_desktop_globals
             vorlamen_desktop_forward vorlamen_desktop_session vorlamen_desktop_design
             vorlamen_desktop_updates vorlamen_desktop_window vorlamen_desktop_actions
             vorlamen_desktop_i18n vorlamen_desktop_shortcut vorlamen_vault_store_testing)
    # The tray icon docked in an XEmbed tray (trayer) under Xvfb, in a D-Bus session of its own
    # with no StatusNotifier host: a left click shows the application, the application hidden
    # keeps the icon docked, a right click opens the menu.
    add_executable(shell_tray_demo tests/app/tray_x11_demo.cpp)
    target_link_libraries(shell_tray_demo PRIVATE vorlamen_desktop_shell vorlamen_desktop_forward
                                                  vorlamen_desktop_session vorlamen_desktop_command
                                                  vorlamen_desktop_x11_answers)
    vorlamen_add_x11_test(desktop_shell_tray_x11 SERVER "-screen 0 1280x900x24"
        COMMAND dbus-run-session -- /usr/bin/python3
                ${vorlamen_desktop_dir}/tests/app/tray_x11_check.py
                $<TARGET_FILE:shell_tray_demo>
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
    target_link_libraries(desktop_shell_tests PRIVATE
        vorlamen_desktop_auth vorlamen_desktop_forward vorlamen_desktop_session vorlamen_desktop_design
        vorlamen_desktop_prefs vorlamen_desktop_joining vorlamen_vault_store_testing
        vorlamen_platform_testing)
endif()
