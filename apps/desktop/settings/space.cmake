# The page of one space in the settings window. `vorlamen_desktop_space_core` (no widgets) holds
# the loaded space's records and their conversion, the People tab's order, waiting states and
# titles, the page's notices and tabs, the log's sentences, pages and days and the groups'
# people; `vorlamen_desktop_space_page` (Widgets) loads the space and draws the page.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n settings/elements settings/core settings/dialogs account/joining
                       design/inputs)

add_library(vorlamen_desktop_space_core
    settings/space/loaded_space.cpp
    settings/space/people_order.cpp
    settings/space/space_tabs.cpp
    settings/space/space_notices.cpp
    settings/space/space_page_state.cpp
    settings/space/invite_chips.cpp
    settings/space/dialog_checks.cpp
    settings/space/space_error_texts.cpp
    settings/space/space_results.cpp
    settings/space/activity_sentences.cpp
    settings/space/activity_log.cpp
    settings/space/group_suggestions.cpp
)
target_include_directories(vorlamen_desktop_space_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_space_core
    PUBLIC vorlamen_desktop_settings_texts vorlamen_desktop_settings_core
           vorlamen_desktop_settings_dialogs_core vorlamen_sync vorlamen_vault_base
    PRIVATE vorlamen_desktop_i18n vorlamen_desktop_joining vorlamen_desktop_design_inputs
            vorlamen_vault_crypto vorlamen_vault_item_reader vorlamen_vault_model
            vorlamen_vault_store)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_space_core_tests
        SOURCES tests/settings/space/space_core_test.cpp
                tests/settings/space/space_dialogs_core_test.cpp
                tests/settings/space/activity_test.cpp
                tests/settings/space/group_suggestions_test.cpp
        LINK vorlamen_desktop_space_core Qt6::Gui)
endif()

if(NOT TARGET Qt6::Core)
    return()
endif()
vorlamen_desktop_areas(settings/window settings/stores settings/pages design account session/backup
                       session window)

add_library(vorlamen_desktop_space_page
    settings/space/space_page.cpp
    settings/space/space_load.cpp
    settings/space/people_section.cpp
    settings/space/space_actions.cpp
    settings/space/space_dialogs.cpp
    settings/space/invite_dialog.cpp
    settings/space/activity_tab.cpp
    settings/space/groups_tab.cpp
    settings/space/space_marks.cpp
)
target_link_libraries(vorlamen_desktop_space_page
    PUBLIC vorlamen_desktop_space_core vorlamen_desktop_settings_window
           vorlamen_desktop_settings_elements vorlamen_desktop_framework Qt6::Widgets
    PRIVATE vorlamen_desktop_settings_pages vorlamen_desktop_settings_stores
            vorlamen_desktop_settings_dialogs vorlamen_desktop_design vorlamen_desktop_account
            vorlamen_desktop_backup vorlamen_desktop_session vorlamen_desktop_window
            vorlamen_desktop_i18n vorlamen_sync vorlamen_vault_store vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_space_page_tests
        SOURCES tests/settings/space/space_page_test.cpp
                tests/settings/space/space_dialogs_test.cpp
                tests/settings/space/space_tabs_test.cpp
                tests/settings/space/space_header_test.cpp
        LINK vorlamen_desktop_space_page vorlamen_desktop_settings_pages
             vorlamen_desktop_settings_stores vorlamen_desktop_design vorlamen_desktop_globals
             vorlamen_desktop_actions vorlamen_desktop_i18n vorlamen_desktop_session
             vorlamen_desktop_window vorlamen_desktop_account vorlamen_platform_testing
             vorlamen_sync_account_testing vorlamen_sync_testing vorlamen_sync_dev_server
             vorlamen_desktop_layout_check)
endif()

if(VORLAMEN_TESTS)
    # The Activity tab's days in a zone fourteen hours ahead of UTC, against GNU date there; the
    # settings demo (settings/window.cmake) runs offscreen.
    add_test(NAME desktop_activity_zone
             COMMAND /usr/bin/python3
                     ${vorlamen_desktop_dir}/tests/settings/space/activity_zone_check.py
                     $<TARGET_FILE:settings_demo>)
    set_tests_properties(desktop_activity_zone PROPERTIES TIMEOUT 300 ENVIRONMENT
        "LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
