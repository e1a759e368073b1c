# The application's 71 actions, its key binding table and the Quit handler. Below the views.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals)

add_library(vorlamen_desktop_actions
    base/actions/actions.cpp
    base/actions/bindings.cpp
)
target_link_libraries(vorlamen_desktop_actions
    PUBLIC vorlamen_desktop_framework PRIVATE vorlamen_desktop_globals)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_actions_tests
        SOURCES
            tests/base/actions/actions_test.cpp
            tests/base/actions/bindings_test.cpp
            tests/base/actions/key_routing_test.cpp
            tests/base/actions/quit_test.cpp
        LINK vorlamen_desktop_actions vorlamen_desktop_globals)
endif()

if(VORLAMEN_TESTS AND TARGET vorlamen_desktop_actions)
    # Real X11 key events: one test program run whole under Xvfb with the xcb platform. Without
    # Xvfb or xdotool it fails; it never skips.
    add_executable(desktop_x11_tests tests/x11/x11_keys_test.cpp)
    target_include_directories(desktop_x11_tests PRIVATE ${vorlamen_desktop_dir}/tests/base/actions)
    target_link_libraries(desktop_x11_tests PRIVATE vorlamen_desktop_actions
                                                    vorlamen_desktop_test_main Qt6::Test GTest::gtest
                                                    vorlamen_platform_testing)
    # Under xcb, Qt's D-Bus use leaves one block inside libdbus that LeakSanitizer reports; the
    # suppression names that library only.
    vorlamen_add_x11_test(desktop_x11_tests SERVER "-screen 0 1280x1024x24"
        COMMAND $<TARGET_FILE:desktop_x11_tests>
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
