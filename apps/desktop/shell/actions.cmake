# The application's 71 actions, its key binding table and the Quit handler. Below the views.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework shell/globals)

add_library(vorlamen_desktop_actions STATIC
    shell/actions/actions.cpp
    shell/actions/bindings.cpp
)
target_link_libraries(vorlamen_desktop_actions
    PUBLIC vorlamen_desktop_framework PRIVATE vorlamen_desktop_globals)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_actions_tests
        SOURCES
            tests/shell/actions/actions_test.cpp
            tests/shell/actions/bindings_test.cpp
            tests/shell/actions/key_routing_test.cpp
            tests/shell/actions/quit_test.cpp
        LINK vorlamen_desktop_actions vorlamen_desktop_globals)
endif()
