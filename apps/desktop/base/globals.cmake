# The app-wide globals of start-up: lock policy, last activity, clipboard clearing, the pinned
# flag, the process-wide system-lock watch, the list of standard-frame windows, the command window's
# handle, its show counter, the standalone windows and the code links waiting for a login.
# Below the views.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework)

add_library(vorlamen_desktop_globals
    base/globals/globals.cpp
    base/globals/system_lock.cpp
    base/globals/standard_frame.cpp
    base/globals/window_globals.cpp
    base/globals/code_links.cpp
)
target_link_libraries(vorlamen_desktop_globals
    PUBLIC vorlamen_desktop_framework vorlamen_platform vorlamen_vault_totp)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_globals_tests
        SOURCES
            tests/base/globals/globals_test.cpp
            tests/base/globals/system_lock_test.cpp
            tests/base/globals/standard_frame_test.cpp
            tests/base/globals/window_globals_test.cpp
        LINK vorlamen_desktop_globals vorlamen_desktop_framework_testing)
endif()
