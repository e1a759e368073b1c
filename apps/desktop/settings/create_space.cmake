# The create-space window. `vorlamen_desktop_create_space_core` (no Qt) holds the wizard's state,
# its rules (over the space page's invite chips) and every text it shows;
# `vorlamen_desktop_create_space` (Widgets) is the window, its view and the work that creates the
# space and sends the invitations.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n account/joining design/inputs settings/space)

add_library(vorlamen_desktop_create_space_core
    settings/create_space/create_space_state.cpp
    settings/create_space/wizard_texts.cpp
)
target_include_directories(vorlamen_desktop_create_space_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_create_space_core
    PUBLIC vorlamen_desktop_i18n vorlamen_desktop_space_core vorlamen_vault_base
    PRIVATE vorlamen_desktop_joining vorlamen_desktop_design_inputs)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_create_space_core_tests
        SOURCES tests/settings/create_space/create_space_core_test.cpp
        LINK vorlamen_desktop_create_space_core)
endif()

if(NOT TARGET Qt6::Core)
    return()
endif()
vorlamen_desktop_areas(settings/window settings/stores settings/pages settings/elements design
                       account session/backup session shared/forward base/globals window
                       base/actions settings/space)

add_library(vorlamen_desktop_create_space
    settings/create_space/create_space_window.cpp
    settings/create_space/create_space_task.cpp
)
target_link_libraries(vorlamen_desktop_create_space
    PUBLIC vorlamen_desktop_create_space_core vorlamen_desktop_design vorlamen_desktop_framework
           Qt6::Widgets
    PRIVATE vorlamen_desktop_settings_window vorlamen_desktop_settings_pages
            vorlamen_desktop_settings_stores vorlamen_desktop_settings_elements
            vorlamen_desktop_account vorlamen_desktop_backup vorlamen_desktop_session
            vorlamen_desktop_forward vorlamen_desktop_globals vorlamen_desktop_window
            vorlamen_desktop_actions vorlamen_desktop_i18n vorlamen_desktop_space_page
            vorlamen_sync vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_create_space_tests
        SOURCES tests/settings/create_space/create_space_test.cpp
        LINK vorlamen_desktop_create_space vorlamen_desktop_space_page
             vorlamen_desktop_settings_window
             vorlamen_desktop_settings_pages vorlamen_desktop_settings_stores
             vorlamen_desktop_design vorlamen_desktop_globals vorlamen_desktop_actions
             vorlamen_desktop_i18n vorlamen_desktop_session vorlamen_desktop_window
             vorlamen_desktop_account vorlamen_platform_testing vorlamen_sync_account_testing
             vorlamen_sync_testing vorlamen_sync_dev_server vorlamen_desktop_layout_check)
endif()
