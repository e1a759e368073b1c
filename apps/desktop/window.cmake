# The windows every view shares and their chrome: the prompt (`show_alert`), the toast window
# (`show_toast`), frameless windows with their outline, shadow and frame, sizes and animated
# resizes, the title strip and drag areas, and the windows moved out of view. Every X11 call of
# the area is in x11_window.cpp. Below the views that call them.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework design base/globals window/geometry)

find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shape)

add_library(vorlamen_desktop_window
    window/alert.cpp
    window/toast.cpp
    window/invitation_answer.cpp
    window/window_system.cpp
    window/x11_window.cpp
    window/frameless_window.cpp
    window/window_animation.cpp
    window/press_listeners.cpp
    window/ordered_out.cpp
    window/new_item_requests.cpp
    window/title_bar.cpp
    window/translucent_window.cpp
    window/standalone_window.cpp
)
target_link_libraries(vorlamen_desktop_window
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_window_geometry Qt6::Widgets
    PRIVATE vorlamen_desktop_design vorlamen_desktop_globals vorlamen_platform PkgConfig::XCB)

# A window system double that records what the chrome asks of it.
add_library(vorlamen_desktop_window_testing INTERFACE)
target_include_directories(vorlamen_desktop_window_testing INTERFACE ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_window_testing INTERFACE vorlamen_desktop_window)

# One window in the application's chrome, for screenshots and X11 checks under a display.
add_executable(window_frame_demo ${PROJECT_SOURCE_DIR}/tools/window-frame-demo/main.cpp)
target_link_libraries(window_frame_demo PRIVATE vorlamen_desktop_window vorlamen_desktop_design
                                                vorlamen_desktop_globals vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_window_tests
        SOURCES tests/window/alert_test.cpp
                tests/window/toast_test.cpp
                tests/window/frameless_window_test.cpp
                tests/window/window_animation_test.cpp
                tests/window/title_bar_test.cpp
                tests/window/ordered_out_test.cpp
                tests/window/standalone_window_test.cpp
        LINK vorlamen_desktop_window vorlamen_desktop_design vorlamen_desktop_framework_testing
             vorlamen_desktop_window_testing vorlamen_desktop_globals PkgConfig::XCB
             vorlamen_platform_testing vorlamen_desktop_layout_check)
    # The toast's window state on a real X server: the same program on the xcb platform.
    vorlamen_add_x11_test(desktop_window_x11 SERVER "-screen 0 1920x1040x24"
        COMMAND $<TARGET_FILE:desktop_window_tests> --gtest_filter=ToastX11.*
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
    # The chrome on a real X server: with a compositor, without one, under a window manager, and
    # on a screen whose work area is smaller than the window.
    vorlamen_add_x11_test(desktop_window_chrome_x11
        SERVER "+extension Composite -screen 0 1280x900x24"
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/window/chrome_x11_check.py
                $<TARGET_FILE:window_frame_demo> full
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
    vorlamen_add_x11_test(desktop_window_chrome_small_x11 SERVER "-screen 0 1280x500x24"
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/window/chrome_x11_check.py
                $<TARGET_FILE:window_frame_demo> small-work-area
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
