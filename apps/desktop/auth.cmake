# The authentication window's screens: the controllers of sign-in and recovery with their state,
# input events and submits, tested without a display, and the port to their inputs. The joining
# flows below them do the work.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework account/unlock account/joining)
vorlamen_desktop_areas(auth/texts design design/forms window base/globals account session
                       session/sync)

add_library(vorlamen_desktop_auth
    auth/auth.cpp
    auth/auth_input.cpp
    auth/auth_view.cpp
    auth/links.cpp
    auth/logo.cpp
    auth/qt_auth_input.cpp
    auth/recover/recover.cpp
    auth/recover/recover_runners.cpp
    auth/recover/recover_view.cpp
    auth/sign_in/sign_in.cpp
    auth/sign_in/sign_in_view.cpp
    auth/sign_up/code_description.cpp
    auth/sign_up/sign_up.cpp
    auth/sign_up/sign_up_view.cpp
    auth/step_header.cpp
)
target_link_libraries(vorlamen_desktop_auth
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_joining vorlamen_desktop_unlock Qt6::Core
           vorlamen_desktop_auth_texts vorlamen_desktop_design vorlamen_desktop_design_forms
           Qt6::Widgets
    PRIVATE vorlamen_desktop_window vorlamen_desktop_globals vorlamen_desktop_account
            vorlamen_desktop_session vorlamen_desktop_syncing)

# Doubles of the screens' ports; production targets never link this.
add_library(vorlamen_desktop_auth_testing INTERFACE)
target_link_libraries(vorlamen_desktop_auth_testing INTERFACE vorlamen_desktop_auth)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_auth_tests
        SOURCES
            tests/auth/auth_layout_test.cpp
            tests/auth/auth_view_test.cpp
            tests/auth/logo_test.cpp
            tests/auth/recover_flow_test.cpp
            tests/auth/recover_test.cpp
            tests/auth/recover_view_test.cpp
            tests/auth/second_device_test.cpp
            tests/auth/sign_in_test.cpp
            tests/auth/sign_in_view_test.cpp
            tests/auth/sign_up_flow_test.cpp
            tests/auth/sign_up_test.cpp
            tests/auth/sign_up_view_test.cpp
            tests/design/forms/strength_meter_test.cpp
        LINK vorlamen_desktop_auth vorlamen_desktop_auth_testing vorlamen_desktop_framework_testing
             vorlamen_sync_testing vorlamen_sync_dev_server vorlamen_platform_testing
             vorlamen_vault_store_testing)
    target_link_libraries(desktop_auth_tests PRIVATE vorlamen_sync_account_testing
                                                     vorlamen_desktop_globals
                                                     vorlamen_desktop_ui_language
                                                     vorlamen_desktop_layout_check)
endif()

if(VORLAMEN_TESTS)
    # The window signing up end to end on a real X server, against the dev server, with the
    # device keys in a Secret Service on a private session bus; the screenshots of its screens
    # stay in the build folder.
    add_executable(auth_window_x11_demo tests/auth/auth_window_x11_demo.cpp)
    target_link_libraries(auth_window_x11_demo PRIVATE
        vorlamen_desktop_auth vorlamen_desktop_account vorlamen_desktop_session
        vorlamen_desktop_syncing vorlamen_desktop_entry vorlamen_desktop_window
        vorlamen_desktop_design vorlamen_desktop_ui_language vorlamen_desktop_joining
        vorlamen_sync vorlamen_platform vorlamen_desktop_x11_answers Qt6::Test)
    vorlamen_add_x11_test(desktop_auth_window_x11 SERVER "-screen 0 1920x1040x24"
        COMMAND ${PROJECT_SOURCE_DIR}/libs/sync/tests/keyring_session.sh --run
                /usr/bin/python3 ${vorlamen_desktop_dir}/tests/auth/auth_window_x11_check.py
                $<TARGET_FILE:auth_window_x11_demo> ${PROJECT_SOURCE_DIR}/tools/dev-server/server.py
                ${CMAKE_CURRENT_BINARY_DIR}/auth_window_shots
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
