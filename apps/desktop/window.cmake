# The windows every view shares: the prompt (`show_alert`) and the toast window (`show_toast`).
# Below the views that call them.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework design)

add_library(vorlamen_desktop_window STATIC
    window/alert.cpp
    window/toast.cpp
    window/invitation_answer.cpp
)
target_link_libraries(vorlamen_desktop_window
    PUBLIC vorlamen_desktop_framework Qt6::Widgets
    PRIVATE vorlamen_desktop_design vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_window_tests
        SOURCES tests/window/alert_test.cpp
                tests/window/toast_test.cpp
        LINK vorlamen_desktop_window vorlamen_desktop_design vorlamen_desktop_framework_testing)
endif()
