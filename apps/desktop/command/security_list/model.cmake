# The security review's model, Qt-free: the pass over the live items, the alerts, their
# groups, rows and selection, the counts and the texts beside each row, and the order of passes
# run off the UI thread. The view in `command` holds its results.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n command/entries)

add_library(vorlamen_desktop_security_model
    command/security_list/model/review_model.cpp
)
target_include_directories(vorlamen_desktop_security_model PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_security_model
    PUBLIC vorlamen_desktop_entries vorlamen_desktop_i18n vorlamen_vault_security
           vorlamen_vault_store vorlamen_vault_draft vorlamen_vault_base vorlamen_platform)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_security_model_tests
        SOURCES tests/command/security_list/model/review_model_test.cpp
        LINK vorlamen_desktop_security_model vorlamen_desktop_entries_testing
             vorlamen_vault_store_testing vorlamen_vault_crypto vorlamen_platform_testing
             PkgConfig::ICU)
endif()
