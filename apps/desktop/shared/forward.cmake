# Bringing the application forward: the command window or another of the application's windows,
# else the first window start-up installs; the windows a prompt belongs on. Below the views that
# call it, above the window chrome.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals base/entry window)

add_library(vorlamen_desktop_forward
    shared/forward/forward.cpp
    shared/forward/hide_app.cpp
)
target_link_libraries(vorlamen_desktop_forward
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_entry vorlamen_platform Qt6::Widgets
    PRIVATE vorlamen_desktop_globals vorlamen_desktop_window)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_forward_tests
        SOURCES tests/shared/forward/forward_test.cpp tests/shared/forward/hide_app_test.cpp
        LINK vorlamen_desktop_forward vorlamen_desktop_globals vorlamen_desktop_window
             vorlamen_desktop_design vorlamen_desktop_command vorlamen_desktop_framework_testing
             vorlamen_platform_testing)

    # The popup hand-off on a real X server under openbox, against an independent X client
    # (python3-xlib); a later copy's request while only the toast is open.
    add_executable(desktop_forward_x11_tests tests/shared/forward/popup_hand_off_x11_test.cpp)
    target_link_libraries(desktop_forward_x11_tests PRIVATE
        vorlamen_desktop_forward vorlamen_desktop_globals vorlamen_desktop_command
        vorlamen_desktop_window vorlamen_desktop_design
        vorlamen_desktop_framework_testing vorlamen_desktop_test_main vorlamen_platform_testing
        Qt6::Test GTest::gtest)
    target_compile_definitions(desktop_forward_x11_tests PRIVATE
        VORLAMEN_SYSTEM_PYTHON="/usr/bin/python3"
        VORLAMEN_X11_CLIENT="${PROJECT_SOURCE_DIR}/libs/platform/tests/x11/x11_client.py"
        VORLAMEN_WINDOW_MANAGER="${vorlamen_desktop_dir}/tests/x11/window_manager.py")
    vorlamen_add_x11_test(desktop_forward_x11_tests SERVER "-screen 0 1280x900x24"
        COMMAND $<TARGET_FILE:desktop_forward_x11_tests>
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;XDG_SESSION_TYPE=x11;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
