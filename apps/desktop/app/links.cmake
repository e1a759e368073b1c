# Links the system opens with the program, whether at its start or handed over by a later copy:
# settings pages, bringing the program forward and one-time codes waiting for a login. Above the
# app and sync, below start-up.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals base/entry shared/forward app session/sync
                       app/links/rules)

add_library(vorlamen_desktop_links
    app/links/link_listener.cpp
)
target_link_libraries(vorlamen_desktop_links
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_entry vorlamen_desktop_link_rules
    PRIVATE vorlamen_desktop_globals vorlamen_desktop_forward vorlamen_desktop_shell
            vorlamen_desktop_syncing)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_links_tests
        SOURCES
            tests/app/links/link_rules_test.cpp
            tests/app/links/link_listener_test.cpp
        LINK vorlamen_desktop_links vorlamen_desktop_link_rules vorlamen_desktop_globals
             vorlamen_desktop_framework_testing vorlamen_vault_totp)
endif()
