# The lock screen in the command window: its record and state machines, the flows of the master
# password, quick unlock and the help panel, the widget that draws them, and the port through
# which the command window swaps it with the list. Above the command window; the session below
# it is session/.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework account account/unlock design settings/elements base/actions
                       window session command)

add_library(vorlamen_desktop_locked
    locked/locked_state.cpp
    locked/locked_controller.cpp
    locked/locked_view.cpp
    locked/lock_screen.cpp
)
target_link_libraries(vorlamen_desktop_locked
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_unlock vorlamen_desktop_command
           vorlamen_desktop_design Qt6::Widgets
    PRIVATE vorlamen_desktop_account vorlamen_desktop_session vorlamen_desktop_settings_elements
            vorlamen_desktop_actions vorlamen_desktop_window vorlamen_desktop_i18n
            vorlamen_desktop_globals)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_locked_tests
        SOURCES
            tests/locked/locked_state_test.cpp
            tests/locked/locked_controller_test.cpp
            tests/locked/locked_view_test.cpp
        LINK vorlamen_desktop_locked vorlamen_desktop_framework_testing vorlamen_vault_store_testing
             vorlamen_desktop_entries_testing
             vorlamen_desktop_session vorlamen_desktop_globals vorlamen_desktop_actions
             vorlamen_desktop_window vorlamen_desktop_layout_check)
    # The command window's activation under a window manager: hiding for another program,
    # sinking beneath another window of ours, and staying for the quick unlock.
    add_executable(locked_activation_demo tests/locked/activation_x11_demo.cpp)
    target_link_libraries(locked_activation_demo PRIVATE vorlamen_desktop_locked
        vorlamen_desktop_session vorlamen_desktop_globals vorlamen_desktop_design
        vorlamen_platform)
    vorlamen_add_x11_test(desktop_locked_activation_x11 SERVER "-screen 0 1280x900x24"
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/locked/activation_x11_check.py
                $<TARGET_FILE:locked_activation_demo>
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
