# The browser bridge in the program: starting it at start-up with the program's handler, the
# bridge-event channel, the `Bridge` global and the observers that keep the handler state
# current. The transport itself is libs/bridge. Above the session, the account service, the
# shortcut and the design kit's theme; start-up links it.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework account session base/prefs base/entry base/i18n
                       shared/shortcut base/globals shared/forward design onboarding/core window
                       command session/sync bridge/registration bridge/thumbnailer base/store_page
                       settings/core shared/requests)

# The second extension allowed to start the native host, beside VORLAMEN_EXTENSION_ID.
set(VORLAMEN_SECOND_EXTENSION_ID "" CACHE STRING
    "A second browser extension's identifier (32 letters a-p) that may use the bridge; empty: none")
string(LENGTH "${VORLAMEN_SECOND_EXTENSION_ID}" vorlamen_second_extension_id_length)
if(NOT VORLAMEN_SECOND_EXTENSION_ID MATCHES "^[a-p]*$"
   OR NOT (vorlamen_second_extension_id_length EQUAL 0
           OR vorlamen_second_extension_id_length EQUAL 32))
    message(FATAL_ERROR "VORLAMEN_SECOND_EXTENSION_ID must be 32 letters a-p")
endif()

add_library(vorlamen_desktop_bridge
    bridge/bridge_global.cpp
    bridge/bridge_startup.cpp
    bridge/bridge_events.cpp
    bridge/pairing_answers.cpp
    bridge/owner_check.cpp
    bridge/broadcasts.cpp
)
target_link_libraries(vorlamen_desktop_bridge
    PUBLIC vorlamen_bridge vorlamen_desktop_framework vorlamen_desktop_command
           vorlamen_desktop_requests vorlamen_desktop_window Qt6::Gui
    PRIVATE vorlamen_desktop_account vorlamen_desktop_forward vorlamen_desktop_globals
            vorlamen_desktop_syncing vorlamen_desktop_session vorlamen_desktop_prefs
            vorlamen_desktop_entry vorlamen_desktop_i18n vorlamen_desktop_shortcut
            vorlamen_desktop_design vorlamen_desktop_onboarding_core vorlamen_sync
            vorlamen_platform)
target_link_libraries(vorlamen_desktop_bridge
    PUBLIC vorlamen_desktop_host_registration vorlamen_desktop_thumbnailer
    PRIVATE vorlamen_desktop_settings_core)
target_compile_definitions(vorlamen_desktop_bridge PRIVATE
    VORLAMEN_EXTENSION_ID="${VORLAMEN_EXTENSION_ID}"
    VORLAMEN_SECOND_EXTENSION_ID="${VORLAMEN_SECOND_EXTENSION_ID}")

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_bridge_tests
        SOURCES
            tests/bridge/bridge_global_test.cpp
            tests/bridge/bridge_startup_test.cpp
            tests/bridge/bridge_events_test.cpp
            tests/bridge/qt_thumbnailer_test.cpp
            tests/bridge/broadcasts_test.cpp
        LINK vorlamen_desktop_bridge vorlamen_desktop_session vorlamen_desktop_forward
             vorlamen_desktop_globals vorlamen_desktop_window vorlamen_desktop_command
             vorlamen_desktop_i18n vorlamen_desktop_account
             vorlamen_desktop_shortcut vorlamen_desktop_design vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_sync_testing vorlamen_platform_testing
             vorlamen_bridge_testing vorlamen_desktop_settings_core)
endif()

if(VORLAMEN_TESTS)
    # The pairing prompt and the owner check on a real X server: the command window and
    # start-up's bridge slot with test methods, driven through the test relay by the bridge's
    # Python client; the screenshots stay in the build folder.
    add_executable(bridge_x11_demo tests/bridge/bridge_x11_demo.cpp)
    target_link_libraries(bridge_x11_demo PRIVATE
        vorlamen_desktop_bridge vorlamen_desktop_command vorlamen_desktop_design
        vorlamen_desktop_window vorlamen_desktop_x11_answers vorlamen_sync_testing)
    add_dependencies(bridge_x11_demo bridge_test_relay)

    # Start-up's bridge slot for the Chromium walk, with the host's registration and broadcasts.
    add_executable(bridge_browser_demo tests/bridge/bridge_browser_demo.cpp)
    target_link_libraries(bridge_browser_demo PRIVATE
        vorlamen_desktop_bridge vorlamen_desktop_session vorlamen_desktop_settings_core
        vorlamen_desktop_command vorlamen_desktop_design vorlamen_desktop_x11_answers
        vorlamen_sync_testing vorlamen_bridge_testing vorlamen_vault_store_testing)
    vorlamen_add_x11_test(desktop_bridge_x11 SERVER "-screen 0 1280x900x24"
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/bridge/bridge_x11_check.py
                $<TARGET_FILE:bridge_x11_demo> $<TARGET_FILE:bridge_test_relay>
                ${PROJECT_SOURCE_DIR}/libs/bridge/tests/client
                ${CMAKE_CURRENT_BINARY_DIR}/bridge_shots
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
