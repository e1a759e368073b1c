# The account's texts without widgets: role labels, error texts, names, the recovery-code
# sentence and instants (`vorlamen_desktop_settings_texts`, Qt-free, so fuzz and bench targets
# link it). The settings window and the views that borrow its texts link it.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n)

add_library(vorlamen_desktop_settings_texts
    account/texts/settings_texts.cpp
    account/texts/instant.cpp
)
target_include_directories(vorlamen_desktop_settings_texts PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_settings_texts
    PUBLIC vorlamen_desktop_i18n vorlamen_sync vorlamen_vault_base
    PRIVATE vorlamen_vault_draft)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_settings_texts_tests
        SOURCES tests/account/texts/settings_texts_test.cpp
                tests/account/texts/instant_test.cpp
        LINK vorlamen_desktop_settings_texts PkgConfig::ICU)
endif()
