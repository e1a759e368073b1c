# Crash reports: the filter every report passes, the events and envelopes of the reporting
# service, and the client that sends them from a thread of its own. Qt-free; below the program
# entry, which starts the client.
include_guard(GLOBAL)

add_library(vorlamen_desktop_crash STATIC
    shell/crash/crash_filter.cpp
    shell/crash/crash_event.cpp
    shell/crash/crash_client.cpp
)
target_include_directories(vorlamen_desktop_crash PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_crash
    PUBLIC nlohmann_json::nlohmann_json vorlamen_platform
    PRIVATE vorlamen_vault_base vorlamen_vault_web CURL::libcurl)

if(VORLAMEN_TESTS)
    add_executable(desktop_crash_tests
        tests/shell/crash/crash_filter_test.cpp
        tests/shell/crash/crash_event_test.cpp
        tests/shell/crash/crash_client_test.cpp
    )
    target_link_libraries(desktop_crash_tests PRIVATE vorlamen_desktop_crash GTest::gtest_main)
    gtest_discover_tests(desktop_crash_tests)
endif()
