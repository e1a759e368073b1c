# The item form's Qt-free model: the field ids each kind shows, their labels and placeholders, the
# keys of the form's inputs, the suggestion lists built from the vault and the places token; the
# typing rules (what a keystroke makes of a field's text), the phone country table and its picker
# rows, the e-mail suggestions and the writes of a picked address. The country names are
# generated at build time from ICU's locale data into the build tree. In the fuzz build too.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n command/list_math)

add_executable(vorlamen_country_names_gen command/form/model/country_names_gen.cpp)
target_include_directories(vorlamen_country_names_gen PRIVATE ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_country_names_gen PRIVATE PkgConfig::ICU)

set(vorlamen_country_names_cpp ${CMAKE_CURRENT_BINARY_DIR}/command/form/model/country_names.cpp)
add_custom_command(
    OUTPUT ${vorlamen_country_names_cpp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/command/form/model
    COMMAND vorlamen_country_names_gen ${vorlamen_country_names_cpp}
    DEPENDS vorlamen_country_names_gen
    COMMENT "Generating the country names from ICU's locale data"
    VERBATIM)

add_library(vorlamen_desktop_form_model
    command/form/model/form_fields.cpp
    command/form/model/field_labels.cpp
    command/form/model/form_suggestions.cpp
    command/form/model/places_token.cpp
    command/form/model/address_fill.cpp
    command/form/model/address_suggestion.cpp
    command/form/model/country_table.cpp
    command/form/model/email_suggestions.cpp
    command/form/model/list_moves.cpp
    command/form/model/typed_replacement.cpp
    icons/icon_choice.cpp
    icons/site_display_name.cpp
    command/form/model/tag_choices.cpp
    command/form/model/field_box.cpp
    command/form/model/form_menu.cpp
    ${vorlamen_country_names_cpp}
)
target_include_directories(vorlamen_desktop_form_model PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_form_model
    PUBLIC vorlamen_desktop_tile_rules vorlamen_desktop_i18n vorlamen_vault_draft vorlamen_vault_item vorlamen_vault_model
           vorlamen_vault_base vorlamen_sync_spaces vorlamen_platform
    PRIVATE PkgConfig::SODIUM vorlamen_vault_web PkgConfig::ICU vorlamen_desktop_list_math)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    find_library(PHONENUMBER_LIBRARY phonenumber REQUIRED)
    find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
    vorlamen_desktop_test_program(desktop_form_model_tests
        SOURCES
            tests/command/form/model/form_fields_test.cpp
            tests/command/form/model/field_labels_test.cpp
            tests/command/form/model/form_suggestions_test.cpp
            tests/command/form/model/places_token_test.cpp
            tests/command/form/model/address_fill_test.cpp
            tests/command/form/model/country_table_test.cpp
            tests/command/form/model/email_suggestions_test.cpp
            tests/command/form/model/list_moves_test.cpp
            tests/command/form/model/typed_replacement_test.cpp
            tests/command/form/model/tag_choices_test.cpp
            tests/command/form/model/field_box_test.cpp
            tests/command/form/model/form_menu_test.cpp
        LINK vorlamen_desktop_form_model vorlamen_vault_testing vorlamen_platform_testing
             PkgConfig::ICU ${PHONENUMBER_LIBRARY})
    target_include_directories(desktop_form_model_tests SYSTEM PRIVATE ${PHONENUMBER_INCLUDE_DIR})
    target_link_libraries(desktop_form_model_tests PRIVATE nlohmann_json::nlohmann_json)
    target_compile_definitions(desktop_form_model_tests PRIVATE
        VORLAMEN_COUNTRY_RANK_REFERENCE="${vorlamen_desktop_dir}/tests/command/form/model/country_rank_reference.py")
    # The suggestion lists against a reference written apart in Python from the rules.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME desktop_form_suggestions_reference
             COMMAND Python3::Interpreter
                     ${vorlamen_desktop_dir}/tests/command/form/model/suggestions_reference.py
                     $<TARGET_FILE:desktop_form_model_tests>)
endif()
