# The settings window's dialog slot and its account dialogs. `vorlamen_desktop_settings_dialogs_core`
# (Qt-free, in the fuzz build too) holds the dialog values, their messages, inputs, confirm
# checks and sign-out forms, the backup pill's state, the add-device link and its QR code on
# libqrencode; `vorlamen_desktop_settings_dialogs` (Qt) draws the dialogs, runs their tasks and
# builds the Account page.
include_guard(GLOBAL)
vorlamen_desktop_areas(shell/i18n settings/elements)

find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET GLOBAL libqrencode)

add_library(vorlamen_desktop_settings_dialogs_core STATIC
    settings/dialogs/dialog_state.cpp
    settings/dialogs/add_phone_code.cpp
)
target_include_directories(vorlamen_desktop_settings_dialogs_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_settings_dialogs_core
    PUBLIC vorlamen_desktop_settings_texts vorlamen_desktop_i18n vorlamen_vault_base
    PRIVATE PkgConfig::QRENCODE PkgConfig::SODIUM)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_settings_dialogs_core_tests
        SOURCES
            tests/settings/dialogs/dialog_state_test.cpp
            tests/settings/dialogs/add_phone_code_test.cpp
        LINK vorlamen_desktop_settings_dialogs_core vorlamen_vault_testing)
endif()
