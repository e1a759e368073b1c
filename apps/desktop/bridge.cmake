# The browser bridge in the program: starting it at start-up with the program's handler, the
# bridge-event channel, the `Bridge` global and the observers that keep the handler state
# current. The transport itself is libs/bridge. Above the session, the account service, the
# shortcut and the design kit's theme; start-up links it.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework account locked/session settings/prefs shell/entry shell/i18n
                       shell/shortcut shell/globals shell/forward design onboarding/core window
                       command syncing)

add_library(vorlamen_desktop_bridge STATIC
    bridge/bridge_global.cpp
    bridge/bridge_startup.cpp
    bridge/bridge_events.cpp
    bridge/pairing_answers.cpp
    bridge/owner_check.cpp
    bridge/qt_thumbnailer.cpp
)
target_link_libraries(vorlamen_desktop_bridge
    PUBLIC vorlamen_bridge vorlamen_desktop_framework vorlamen_desktop_command
           vorlamen_desktop_window Qt6::Gui
    PRIVATE vorlamen_desktop_account vorlamen_desktop_forward vorlamen_desktop_globals
            vorlamen_desktop_syncing vorlamen_desktop_session vorlamen_desktop_prefs
            vorlamen_desktop_entry vorlamen_desktop_i18n vorlamen_desktop_shortcut
            vorlamen_desktop_design vorlamen_desktop_onboarding_core vorlamen_sync
            vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_bridge_tests
        SOURCES
            tests/bridge/bridge_global_test.cpp
            tests/bridge/bridge_startup_test.cpp
            tests/bridge/bridge_events_test.cpp
            tests/bridge/qt_thumbnailer_test.cpp
        LINK vorlamen_desktop_bridge vorlamen_desktop_session vorlamen_desktop_forward
             vorlamen_desktop_globals vorlamen_desktop_window vorlamen_desktop_command
             vorlamen_desktop_i18n vorlamen_desktop_account
             vorlamen_desktop_shortcut vorlamen_desktop_design vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_sync_testing vorlamen_platform_testing)
endif()
