# Crash reports: the filter every report passes, the events and envelopes of the reporting
# service, and the client that sends them from a thread of its own. Qt-free; below the program
# entry, which starts the client.
include_guard(GLOBAL)

add_library(vorlamen_desktop_crash
    base/crash/crash_filter.cpp
    base/crash/crash_event.cpp
    base/crash/crash_client.cpp
)
target_include_directories(vorlamen_desktop_crash PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_crash
    PUBLIC nlohmann_json::nlohmann_json vorlamen_platform
    PRIVATE vorlamen_vault_base vorlamen_vault_web CURL::libcurl)

if(VORLAMEN_TESTS)
    add_executable(desktop_crash_tests
        tests/base/crash/crash_filter_test.cpp
        tests/base/crash/crash_event_test.cpp
        tests/base/crash/crash_client_test.cpp
    )
    target_link_libraries(desktop_crash_tests PRIVATE vorlamen_desktop_crash GTest::gtest_main)
    gtest_discover_tests(desktop_crash_tests)
endif()

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    # The client on a real endpoint: a loopback stand-in of the service (python3-aiohttp) and a
    # probe that reports, stops through fatal_error or dies of a crash signal.
    add_executable(crash_probe tests/base/crash/crash_probe.cpp)
    target_link_libraries(crash_probe PRIVATE vorlamen_desktop_crash vorlamen_desktop_entry
                                          OpenSSL::Crypto)
    add_executable(desktop_crash_probe_tests tests/base/crash/crash_probe_test.cpp)
    target_link_libraries(desktop_crash_probe_tests PRIVATE nlohmann_json::nlohmann_json
                                                            GTest::gtest_main)
    target_compile_definitions(desktop_crash_probe_tests PRIVATE
        VORLAMEN_CRASH_PROBE="$<TARGET_FILE:crash_probe>"
        VORLAMEN_CRASH_SINK="${vorlamen_desktop_dir}/tests/base/crash/crash_sink.py")
    add_dependencies(desktop_crash_probe_tests crash_probe)
    gtest_discover_tests(desktop_crash_probe_tests)
endif()
