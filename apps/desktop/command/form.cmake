# The item form's widgets and steps on Qt: the typing rules on a line edit, the address list's
# lookups and fill, the phone country picker, and the e-mail and address lists under their
# inputs.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework design account command/form/model shell/i18n)

add_library(vorlamen_desktop_form STATIC
    command/form/address_suggestions.cpp
    command/form/caret.cpp
    command/form/country_picker.cpp
    command/form/email_list.cpp
    command/form/suggestion_lists.cpp
    command/form/typed_input.cpp
)
target_include_directories(vorlamen_desktop_form PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_form
    PUBLIC vorlamen_desktop_form_model vorlamen_desktop_account vorlamen_desktop_design
           vorlamen_desktop_framework vorlamen_desktop_i18n Qt6::Widgets)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_form_tests
        SOURCES
            tests/command/form/address_dev_server_test.cpp
            tests/command/form/address_suggestions_test.cpp
            tests/command/form/caret_test.cpp
            tests/command/form/country_picker_test.cpp
            tests/command/form/email_list_test.cpp
            tests/command/form/suggestion_lists_test.cpp
            tests/command/form/typed_input_test.cpp
        LINK vorlamen_desktop_form vorlamen_desktop_framework_testing PkgConfig::ICU
             vorlamen_sync_account_testing vorlamen_sync_testing vorlamen_sync_dev_server)
endif()
