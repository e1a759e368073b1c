# The program entry and the services every later area calls first: the command line, one running
# copy per app data folder, the app data folder and server address, open at login, the crash
# flag and fatal-error handler, and the locale choice. Below the views.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/i18n base/entry/arguments base/crash)

set(VORLAMEN_CRASH_REPORT_ENDPOINT "" CACHE STRING "Where crash reports go; empty: nowhere")

add_library(vorlamen_desktop_entry
    base/entry/single_instance.cpp
    base/entry/open_at_login.cpp
    base/entry/locale_choice.cpp
    base/entry/crash_reports.cpp
    base/entry/program_entry.cpp
)
target_compile_definitions(vorlamen_desktop_entry PRIVATE
    VORLAMEN_CRASH_REPORT_ENDPOINT="${VORLAMEN_CRASH_REPORT_ENDPOINT}")
target_link_libraries(vorlamen_desktop_entry
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_entry_arguments vorlamen_platform
           vorlamen_vault_web
    PRIVATE vorlamen_desktop_ui_language vorlamen_desktop_i18n vorlamen_native_host_core
            vorlamen_desktop_crash PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    # A first copy for the tests: prints "ready" once it listens, then each request's byte.
    add_executable(entry_probe tests/base/entry/entry_probe.cpp)
    target_link_libraries(entry_probe PRIVATE vorlamen_desktop_entry)

    vorlamen_desktop_test_program(desktop_entry_tests
        SOURCES
            tests/base/entry/command_line_test.cpp
            tests/base/entry/link_message_test.cpp
            tests/base/entry/data_folder_test.cpp
            tests/base/entry/locale_choice_test.cpp
            tests/base/entry/single_instance_test.cpp
            tests/base/entry/open_at_login_test.cpp
            tests/base/entry/crash_reports_test.cpp
            tests/base/entry/second_copy_test.cpp
        LINK vorlamen_desktop_entry vorlamen_desktop_i18n vorlamen_native_host_core
             vorlamen_platform_testing)
    target_compile_definitions(desktop_entry_tests PRIVATE
        VORLAMEN_ENTRY_PROBE="$<TARGET_FILE:entry_probe>")
    add_dependencies(desktop_entry_tests entry_probe)
endif()
