# The details page's model, Qt-free: one item's rows, notices, security warnings, ownership and
# action flags, built under the vault lock from the store, the keeping state's answers and the
# list's review context.
include_guard(GLOBAL)
vorlamen_desktop_areas(command/details/fields command/list_math account/keepers settings/elements)

add_library(vorlamen_desktop_details_model command/details/model/details_model.cpp)
target_include_directories(vorlamen_desktop_details_model PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_details_model
    PUBLIC vorlamen_desktop_details_fields vorlamen_desktop_list_math vorlamen_desktop_keepers
           vorlamen_desktop_settings_texts vorlamen_sync vorlamen_vault_security
           vorlamen_vault_store vorlamen_vault_model vorlamen_vault_base vorlamen_platform)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_details_model_tests
        SOURCES tests/command/details/model/details_model_test.cpp
        LINK vorlamen_desktop_details_model vorlamen_vault_store_testing vorlamen_vault_crypto
             vorlamen_platform_testing vorlamen_sync)
endif()
