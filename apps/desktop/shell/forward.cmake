# Bringing the application forward: the command window or another of the application's windows,
# else the first window start-up installs; the windows a prompt belongs on. Below the views that
# call it, above the window chrome.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework shell/globals shell/entry window command)

add_library(vorlamen_desktop_forward STATIC
    shell/forward/forward.cpp
)
target_link_libraries(vorlamen_desktop_forward
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_entry vorlamen_platform Qt6::Widgets
    PRIVATE vorlamen_desktop_globals vorlamen_desktop_window vorlamen_desktop_command)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_forward_tests
        SOURCES tests/shell/forward/forward_test.cpp
        LINK vorlamen_desktop_forward vorlamen_desktop_globals vorlamen_desktop_window
             vorlamen_desktop_command vorlamen_desktop_framework_testing
             vorlamen_platform_testing)
endif()
