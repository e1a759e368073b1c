# The windows every view shares: the prompt (`show_alert`) and the toast window (`show_toast`).
# Below the views that call them.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework design window/geometry)

find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

add_library(vorlamen_desktop_window STATIC
    window/alert.cpp
    window/toast.cpp
    window/invitation_answer.cpp
)
target_link_libraries(vorlamen_desktop_window
    PUBLIC vorlamen_desktop_framework Qt6::Widgets
    PRIVATE vorlamen_desktop_design vorlamen_platform PkgConfig::XCB)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_window_tests
        SOURCES tests/window/alert_test.cpp
                tests/window/toast_test.cpp
        LINK vorlamen_desktop_window vorlamen_desktop_design vorlamen_desktop_framework_testing
             PkgConfig::XCB)
    # The toast's window state on a real X server: the same program on the xcb platform.
    find_program(VORLAMEN_XVFB_RUN xvfb-run)
    if(NOT VORLAMEN_XVFB_RUN)
        set(VORLAMEN_XVFB_RUN xvfb-run)
    endif()
    add_test(NAME desktop_window_x11
        COMMAND ${VORLAMEN_XVFB_RUN} -a -s "-screen 0 1920x1040x24"
                $<TARGET_FILE:desktop_window_tests> --gtest_filter=ToastX11.*)
    set_tests_properties(desktop_window_x11 PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
