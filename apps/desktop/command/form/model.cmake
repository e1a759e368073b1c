# The item form's Qt-free model: the field ids each kind shows, their labels and placeholders, the
# keys of the form's inputs, the suggestion lists built from the vault and the places token. In
# the fuzz build too.
include_guard(GLOBAL)
vorlamen_desktop_areas(shell/i18n)

add_library(vorlamen_desktop_form_model STATIC
    command/form/model/form_fields.cpp
    command/form/model/field_labels.cpp
    command/form/model/form_suggestions.cpp
    command/form/model/places_token.cpp
)
target_include_directories(vorlamen_desktop_form_model PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_form_model
    PUBLIC vorlamen_desktop_i18n vorlamen_vault_draft vorlamen_vault_item vorlamen_vault_base
           vorlamen_platform)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_form_model_tests
        SOURCES tests/command/form/model/form_fields_test.cpp
                tests/command/form/model/field_labels_test.cpp
                tests/command/form/model/form_suggestions_test.cpp
                tests/command/form/model/places_token_test.cpp
        LINK vorlamen_desktop_form_model vorlamen_vault_testing vorlamen_platform_testing)
    # The suggestion lists against a reference written apart in Python from the rules.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME desktop_form_suggestions_reference
             COMMAND Python3::Interpreter
                     ${vorlamen_desktop_dir}/tests/command/form/model/suggestions_reference.py
                     $<TARGET_FILE:desktop_form_model_tests>)
endif()
