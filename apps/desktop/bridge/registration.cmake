# Registering the native messaging host with the user's browsers: the manifests under the XDG
# config folder (Qt-free).
include_guard(GLOBAL)

add_library(vorlamen_desktop_host_registration bridge/native_host_registration.cpp)
target_include_directories(vorlamen_desktop_host_registration PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_host_registration
    PRIVATE vorlamen_platform vorlamen_vault_item_reader)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_host_registration_tests
        SOURCES tests/bridge/native_host_registration_test.cpp
        LINK vorlamen_desktop_host_registration vorlamen_platform vorlamen_platform_testing)
    add_executable(native_host_register tests/bridge/native_host_register.cpp)
    target_link_libraries(native_host_register PRIVATE vorlamen_desktop_host_registration)

    # A headless Chromium with the test extension, through the registered native host: with no
    # application, with the bridge's echo server, and with start-up's bridge slot.
    set(vorlamen_test_extension ${vorlamen_desktop_dir}/tests/bridge/extension)
    add_test(NAME bridge_extension_id
             COMMAND ${VORLAMEN_SYSTEM_PYTHON}
                     ${vorlamen_desktop_dir}/tests/bridge/extension_id_check.py
                     ${vorlamen_test_extension})
    add_test(NAME bridge_chromium_walk
             COMMAND ${VORLAMEN_SYSTEM_PYTHON} ${vorlamen_desktop_dir}/tests/bridge/chromium_walk.py
                     $<TARGET_FILE:bridge_echo_server> $<TARGET_FILE:vorlamen_native_host>
                     $<TARGET_FILE:native_host_register> ${vorlamen_test_extension}
                     $<TARGET_FILE:bridge_browser_demo>)
    set_tests_properties(bridge_chromium_walk PROPERTIES TIMEOUT 300)
endif()
