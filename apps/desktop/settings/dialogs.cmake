# The settings window's dialog slot and its account dialogs. `vorlamen_desktop_settings_dialogs_core`
# (Qt-free, in the fuzz build too) holds the dialog values, their messages, inputs, confirm
# checks and sign-out forms, the backup pill's state, the add-device link and its QR code on
# libqrencode; `vorlamen_desktop_settings_dialogs` (Qt) draws the dialogs, runs their tasks and
# builds the Account page.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n settings/elements)

find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET GLOBAL libqrencode)

add_library(vorlamen_desktop_settings_dialogs_core
    settings/dialogs/dialog_state.cpp
    settings/dialogs/add_phone_code.cpp
)
target_include_directories(vorlamen_desktop_settings_dialogs_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_settings_dialogs_core
    PUBLIC vorlamen_desktop_settings_texts vorlamen_desktop_i18n vorlamen_vault_base
    PRIVATE vorlamen_vault_crypto PkgConfig::QRENCODE PkgConfig::SODIUM)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_settings_dialogs_core_tests
        SOURCES
            tests/settings/dialogs/dialog_state_test.cpp
            tests/settings/dialogs/add_phone_code_test.cpp
        LINK vorlamen_desktop_settings_dialogs_core vorlamen_vault_testing)
endif()

if(NOT TARGET Qt6::Core)
    return()
endif()
vorlamen_desktop_areas(settings/window settings/stores settings/pages account session/backup auth
                       session shared/requests shared/forward window design)

add_library(vorlamen_desktop_settings_dialogs
    settings/dialogs/account_dialogs.cpp
    settings/dialogs/account_tasks.cpp
    settings/dialogs/account_page.cpp
)
target_link_libraries(vorlamen_desktop_settings_dialogs
    PUBLIC vorlamen_desktop_settings_dialogs_core vorlamen_desktop_settings_window
           vorlamen_desktop_framework Qt6::Widgets
    PRIVATE vorlamen_desktop_settings_pages vorlamen_desktop_settings_stores
            vorlamen_desktop_settings_elements vorlamen_desktop_design vorlamen_desktop_auth
            vorlamen_desktop_backup vorlamen_desktop_account vorlamen_desktop_session
            vorlamen_desktop_requests vorlamen_desktop_forward vorlamen_desktop_window
            vorlamen_desktop_i18n vorlamen_sync vorlamen_vault_store)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_settings_dialogs_tests
        SOURCES tests/settings/dialogs/dialogs_test.cpp
        LINK vorlamen_desktop_settings_dialogs vorlamen_desktop_settings_pages
             vorlamen_desktop_settings_stores vorlamen_desktop_design vorlamen_desktop_globals
             vorlamen_desktop_actions vorlamen_desktop_i18n vorlamen_desktop_session
             vorlamen_desktop_backup vorlamen_desktop_window vorlamen_desktop_account
             vorlamen_desktop_auth vorlamen_desktop_shell vorlamen_desktop_forward
             vorlamen_vault_testing vorlamen_platform_testing vorlamen_sync_account_testing
             vorlamen_sync_testing vorlamen_sync_dev_server vorlamen_desktop_layout_check)
    target_compile_definitions(desktop_settings_dialogs_tests PRIVATE
        VORLAMEN_SETTINGS_DIALOGS_DATA="${vorlamen_desktop_dir}/tests/settings/dialogs/data")
endif()
