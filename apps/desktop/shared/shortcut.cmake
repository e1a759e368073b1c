# The global shortcut: the `Shortcuts` global over the hot-key service, `shortcut.json`, the
# presses that call the application up, and the `Recorder` the settings and the onboarding host.
# Below those views, above bringing the application forward.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/hot_key base/entry shared/forward base/actions
                       base/globals)

add_library(vorlamen_desktop_shortcut
    shared/shortcut/recorder.cpp
    shared/shortcut/shortcuts.cpp
)
target_link_libraries(vorlamen_desktop_shortcut
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_hot_key vorlamen_platform Qt6::Widgets
    PRIVATE vorlamen_desktop_forward vorlamen_desktop_entry)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_shortcut_tests
        SOURCES
            tests/shared/shortcut/layout_test.cpp
            tests/shared/shortcut/shortcuts_test.cpp
            tests/shared/shortcut/recorder_test.cpp
        LINK vorlamen_desktop_shortcut vorlamen_desktop_forward vorlamen_desktop_globals
             vorlamen_desktop_actions vorlamen_desktop_framework_testing
             vorlamen_platform_testing)
endif()

if(VORLAMEN_TESTS)
    # The shortcut on a real X server: xdotool presses over XTEST, with no window manager and
    # under openbox, setxkbmap, and a grab held by an independent X client (python3-xlib).
    add_executable(desktop_shortcut_x11_tests tests/shared/shortcut/shortcut_x11_test.cpp)
    target_link_libraries(desktop_shortcut_x11_tests PRIVATE
        vorlamen_desktop_shortcut vorlamen_desktop_forward vorlamen_desktop_globals
        vorlamen_desktop_test_main vorlamen_platform_testing Qt6::Test GTest::gtest)
    target_compile_definitions(desktop_shortcut_x11_tests PRIVATE
        VORLAMEN_SYSTEM_PYTHON="/usr/bin/python3"
        VORLAMEN_X11_CLIENT="${PROJECT_SOURCE_DIR}/libs/platform/tests/x11/x11_client.py"
        VORLAMEN_WINDOW_MANAGER="${vorlamen_desktop_dir}/tests/x11/window_manager.py")
    # Two monitors side by side, made before Qt reads the screens.
    vorlamen_add_x11_test(desktop_shortcut_x11_tests SERVER "-screen 0 1280x900x24"
        COMMAND sh -c
                "xrandr --setmonitor left 640/170x900/240+0+0 none && xrandr --setmonitor right 640/170x900/240+640+0 none && exec \"$0\""
                $<TARGET_FILE:desktop_shortcut_x11_tests>
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;XDG_SESSION_TYPE=x11;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
