# The lock screen in the command window: its record and state machines, the flows of the master
# password, quick unlock and the help panel. Above the command window; the session below it
# keeps locked/session.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework account/unlock)

add_library(vorlamen_desktop_locked STATIC
    locked/locked_state.cpp
    locked/locked_controller.cpp
)
target_link_libraries(vorlamen_desktop_locked
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_unlock Qt6::Core)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_locked_tests
        SOURCES
            tests/locked/locked_state_test.cpp
            tests/locked/locked_controller_test.cpp
        LINK vorlamen_desktop_locked vorlamen_desktop_framework_testing vorlamen_vault_store_testing)
endif()
