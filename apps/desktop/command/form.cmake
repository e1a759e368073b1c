# The item form and the new-item picker as the command window's child views: the form's state and
# controller, its suggestion cache, the view of its inputs, the picker and every opener; and the
# form's widgets and steps on Qt: the typing rules on a line edit, the address list's lookups and
# fill, the phone country picker, and the e-mail and address lists under their inputs. Above the
# command window.
include_guard(GLOBAL)
vorlamen_desktop_areas(command command/form/model framework base/globals base/actions
                       base/i18n design window session account session/backup
                       command/generator/rules session/sync icons/tiles)

add_library(vorlamen_desktop_form
    command/form/item_form.cpp
    command/form/form_suggestion_cache.cpp
    command/form/item_form_view.cpp
    command/form/item_form_view_inputs.cpp
    command/form/item_form_view_keys.cpp
    command/form/picker/new_item.cpp
    command/form/picker/new_item_view.cpp
    command/form/openers.cpp
    command/form/password_target.cpp
    command/form/address_suggestions.cpp
    command/form/caret.cpp
    command/form/country_picker.cpp
    command/form/email_list.cpp
    command/form/suggestion_lists.cpp
    command/form/typed_input.cpp
    command/form/form_frame.cpp
    command/form/form_rows_view.cpp
    command/form/body_row_view.cpp
    command/form/form_row_widgets.cpp
    command/form/form_frame_view.cpp
    command/form/tag_popover.cpp
    command/form/chips/chips.cpp
    command/form/form_keys.cpp
    command/form/form_confirmation_view.cpp
    command/form/site_icon_lookup.cpp
    command/form/form_save.cpp
    command/form/form_menu_choices.cpp
    command/form/form_menu_view.cpp
    command/form/save_in_button.cpp
    command/form/form_typing.cpp
)
target_include_directories(vorlamen_desktop_form PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_form
    PUBLIC vorlamen_desktop_command vorlamen_desktop_form_model vorlamen_desktop_generator_rules
           vorlamen_desktop_framework
           vorlamen_desktop_account vorlamen_desktop_design vorlamen_desktop_i18n
           vorlamen_vault_draft vorlamen_sync Qt6::Widgets
    PRIVATE vorlamen_vault_web vorlamen_desktop_globals vorlamen_desktop_actions vorlamen_desktop_window
            vorlamen_desktop_session vorlamen_desktop_backup vorlamen_desktop_syncing
            vorlamen_desktop_icon_tiles vorlamen_vault_store vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_form_tests
        SOURCES
            tests/command/form/item_form_test.cpp
            tests/command/form/openers_test.cpp
            tests/command/form/picker_test.cpp
            tests/command/form/address_dev_server_test.cpp
            tests/command/form/address_suggestions_test.cpp
            tests/command/form/caret_test.cpp
            tests/command/form/country_picker_test.cpp
            tests/command/form/email_list_test.cpp
            tests/command/form/suggestion_lists_test.cpp
            tests/command/form/typed_input_test.cpp
            tests/command/form/form_frame_test.cpp
            tests/command/form/form_view_test.cpp
            tests/command/form/form_view_lists_test.cpp
            tests/command/form/form_save_test.cpp
            tests/command/form/form_typing_test.cpp
            tests/command/form/site_icon_lookup_test.cpp
            tests/command/form/form_menu_test.cpp
        LINK vorlamen_desktop_form vorlamen_desktop_globals vorlamen_desktop_design
             vorlamen_desktop_actions vorlamen_desktop_session vorlamen_desktop_window
             vorlamen_desktop_backup vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_vault_testing vorlamen_platform_testing
             PkgConfig::ICU vorlamen_sync_account_testing vorlamen_sync_testing
             vorlamen_sync_records_testing vorlamen_sync_dev_server vorlamen_desktop_layout_check)

    # The command window's seeded random walk, short here; VORLAMEN_WALK_SEED, VORLAMEN_WALK_SEEDS
    # and VORLAMEN_WALK_STEPS make it longer.
    vorlamen_desktop_test_program(desktop_command_walk_tests
        LONG "CommandWalkTest.SeedsThatOnceFoundAFaultRunClean"
        SOURCES tests/command/walk/command_walk_test.cpp
        LINK vorlamen_desktop_form vorlamen_desktop_command_testing vorlamen_desktop_globals vorlamen_desktop_design
             vorlamen_desktop_actions vorlamen_desktop_session vorlamen_desktop_window
             vorlamen_desktop_backup vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_vault_testing)

    # A program of its own: it wipes every freed block of its process, as the program does.
    vorlamen_desktop_test_program(desktop_locked_memory_tests
        SOURCES tests/command/form/locked_memory_test.cpp
        LINK vorlamen_desktop_form vorlamen_desktop_globals vorlamen_desktop_design
             vorlamen_desktop_actions vorlamen_desktop_session vorlamen_desktop_window
             vorlamen_desktop_backup vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_vault_testing vorlamen_platform_testing
             vorlamen_platform_freed_memory)
endif()

# The list demo shows the picker and the form for the list's X11 check.
if(TARGET command_list_demo)
    target_link_libraries(command_list_demo PRIVATE vorlamen_desktop_form)
endif()
