# The update loop, the check that walks one update to Ready, and the restart into it. Above the
# session, the account service and the windows, whose state decides when a ready update starts.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/update_phase account session base/prefs window shared/forward)

add_library(vorlamen_desktop_update_loop
    updates/update_loop.cpp
    updates/restart.cpp
)
target_link_libraries(vorlamen_desktop_update_loop
    PUBLIC vorlamen_desktop_updates vorlamen_desktop_framework vorlamen_sync
    PRIVATE vorlamen_desktop_account vorlamen_desktop_session vorlamen_desktop_prefs
            vorlamen_desktop_window vorlamen_desktop_forward
            vorlamen_desktop_entry vorlamen_platform Qt6::Widgets)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_update_loop_tests
        SOURCES tests/updates/update_loop_test.cpp tests/updates/package/update_fixtures.cpp
        LINK vorlamen_desktop_update_loop vorlamen_desktop_framework_testing
             vorlamen_desktop_session vorlamen_desktop_account vorlamen_desktop_window
             vorlamen_sync_testing vorlamen_platform_testing vorlamen_vault_base
             vorlamen_vault_store_testing vorlamen_desktop_globals
             PkgConfig::HTTPLIB)
    target_include_directories(desktop_update_loop_tests PRIVATE ${vorlamen_desktop_dir}/tests)
endif()

if(VORLAMEN_TESTS)
    # The loop's real pieces against a loopback feed, for update_restart_walk.
    add_executable(update_demo tests/updates/update_demo.cpp)
    target_link_libraries(update_demo PRIVATE vorlamen_desktop_update_loop
                                              vorlamen_desktop_account vorlamen_desktop_session
                                              vorlamen_desktop_entry vorlamen_sync_testing
                                              vorlamen_vault_web vorlamen_platform)
    add_test(NAME update_restart_walk
             COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/updates/update_restart_walk.py
                     $<TARGET_FILE:update_demo> $<TARGET_FILE:vorlamen>
                     ${vorlamen_desktop_dir}/tests/x11/lsan.supp
                     ${CMAKE_CURRENT_BINARY_DIR}/update_restart_walk)
    set_tests_properties(update_restart_walk PROPERTIES TIMEOUT 300)
endif()
