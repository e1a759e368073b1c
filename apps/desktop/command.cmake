# The command window: its record and child views, the dialogs over the list (trash confirmation
# and the browser pairing prompt), the lock animations, what its activation changes (kept above,
# beneath our other windows, hidden for another program), and, under command/details, hiding the
# application and the page it was called up for. Above the window chrome and the session.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework auth/texts base/globals base/actions base/i18n design window
                       session session/sync command/entries command/list_math
                       command/details/model session/backup command/generator/rules
                       command/security_list/model account base/store_page command/details/share
                       settings/elements onboarding/core command/details/history base/prefs
                       icons/tiles shared/requests shared/forward)

add_library(vorlamen_desktop_command
    command/command_window.cpp
    command/list/row_codes.cpp
    command/list/list_selection.cpp
    command/list/list_row.cpp
    command/list/list_view.cpp
    command/list/command_header.cpp
    command/list/list_scrollbar.cpp
    command/window/dialog_keys.cpp
    command/trash_move/trash_prompt_text.cpp
    command/window/lock_animation.cpp
    command/details/details.cpp
    command/details/details_source.cpp
    command/details/field_row_widget.cpp
    command/details/details_view.cpp
    command/details/details_page.cpp
    command/details/opening.cpp
    command/details/share_controller.cpp
    command/details/share_view.cpp
    command/details/share_view_header.cpp
    command/details/share_view_panel.cpp
    command/details/share_view_keep_sheet.cpp
    command/details/keep/keep_texts.cpp
    command/details/keep/spare_key_row.cpp
    command/details/keep/keep_controller.cpp
    command/details/keep/keep_dialog_view.cpp
    command/details/history_page.cpp
    command/window/command_window_view.cpp
    command/window/command_window_view_refresh.cpp
    command/window/view_lock.cpp
    command/window/window_activation.cpp
    command/window/window_list.cpp
    command/generator/generator.cpp
    command/generator/password_text.cpp
    command/generator/generator_panel.cpp
    command/generator/generator_view.cpp
    command/generator/generator_page.cpp
    command/security_list/security_list.cpp
    command/security_list/security_list_view.cpp
    command/security_list/security_list_page.cpp
    command/window/key_hint.cpp
    command/details/item_actions.cpp
    command/row_actions/row_action_runner.cpp
    command/details/copy_field.cpp
    command/details/fill_actions.cpp
    command/details/action_callouts.cpp
    command/row_actions/row_actions.cpp
    command/row_actions/row_action_strip.cpp
    command/notices/home_notices.cpp
    command/trash_move/trash_actions.cpp
    command/row_actions/bulk_actions.cpp
    command/details/item_changes.cpp
    command/details/move_to/move_to_space.cpp
    command/details/move_to/move_to_space_view.cpp
    command/details/move_to/move_icon.cpp
    command/trash_move/move_flow.cpp
    command/trash_move/move_window.cpp
    command/notices/created_space_notice.cpp
    command/notices/notice_banner.cpp
    command/notices/recovery_cancel.cpp
    command/notices/notice_actions.cpp
    command/notices/notice_banner_view.cpp
    command/menus/command_menus.cpp
    command/menus/menu_rows.cpp
    command/menus/command_menu_layer.cpp
    command/details/details_events.cpp
    command/details/menu_layer.cpp
)
target_link_libraries(vorlamen_desktop_command
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_window vorlamen_desktop_window_geometry
           vorlamen_desktop_list_math vorlamen_desktop_details_model vorlamen_desktop_backup
           vorlamen_desktop_session vorlamen_desktop_entries vorlamen_vault_base vorlamen_vault_web
           vorlamen_desktop_generator_rules vorlamen_desktop_security_model Qt6::Widgets
           vorlamen_desktop_details_share vorlamen_desktop_history vorlamen_desktop_requests
           vorlamen_desktop_forward
    PRIVATE vorlamen_desktop_globals vorlamen_desktop_i18n vorlamen_desktop_design
            vorlamen_desktop_actions vorlamen_desktop_syncing vorlamen_desktop_account
            vorlamen_desktop_store_page PkgConfig::ICU vorlamen_desktop_settings_texts
            vorlamen_desktop_settings_elements vorlamen_desktop_onboarding_core
            vorlamen_desktop_auth_texts vorlamen_vault_draft vorlamen_desktop_prefs
            vorlamen_desktop_icon_tiles)

# Doubles for the tests of the list and the views built on it.
add_library(vorlamen_desktop_command_testing command/testing/recording_callouts.cpp
                                                    command/testing/fake_fill_requester.cpp)
target_link_libraries(vorlamen_desktop_command_testing PUBLIC vorlamen_desktop_command
                      PRIVATE vorlamen_bridge)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_command_tests
        SOURCES tests/command/command_window_test.cpp
                tests/command/prompts_test.cpp
                tests/command/list/row_codes_test.cpp
                tests/command/list/list_scrollbar_test.cpp
                tests/command/window/lock_animation_test.cpp
                tests/command/window/command_window_view_test.cpp
                tests/command/window/window_activation_test.cpp
                tests/command/list/list_selection_test.cpp
                tests/command/list/list_view_test.cpp
                tests/command/list/command_header_test.cpp
                tests/command/window/window_list_test.cpp
                tests/command/details/details_controller_test.cpp
                tests/command/details/details_view_test.cpp
                tests/command/details/details_page_test.cpp
                tests/command/details/opening_test.cpp
                tests/command/details/share_controller_test.cpp
                tests/command/details/share_view_test.cpp
                tests/command/details/keep/keep_controller_test.cpp
                tests/command/details/keep/keep_dialog_view_test.cpp
                tests/command/details/history_page_test.cpp
                tests/command/generator/generator_test.cpp
                tests/command/generator/generator_view_test.cpp
                tests/command/security_list/security_list_view_test.cpp
                tests/command/details/item_actions_test.cpp
                tests/command/row_actions/row_action_runner_test.cpp
                tests/command/row_actions/row_actions_test.cpp
                tests/command/details/copy_fill_test.cpp
                tests/command/notices/home_notices_test.cpp
                tests/command/bulk_store_test.cpp
                tests/command/selection_summary_test.cpp
                tests/command/details/item_changes_test.cpp
                tests/command/details/move_to_space_test.cpp
                tests/command/details/move_to_space_view_test.cpp
                tests/command/trash_move/move_flow_test.cpp
                tests/command/notices/notice_banner_test.cpp
                tests/command/notices/notice_actions_test.cpp
                tests/command/menus/command_menus_test.cpp
                tests/command/menus/command_menu_layer_test.cpp
                tests/command/list_item_operations_test.cpp
        LINK vorlamen_desktop_command vorlamen_desktop_command_testing vorlamen_desktop_globals
             vorlamen_desktop_design vorlamen_desktop_actions vorlamen_desktop_session
             vorlamen_desktop_syncing
             vorlamen_desktop_framework_testing vorlamen_desktop_entries_testing
             vorlamen_vault_store_testing vorlamen_desktop_layout_check
             vorlamen_sync_records_testing)

    # The share controller and deleting for good over the program's services against the dev
    # server.
    vorlamen_desktop_test_program(desktop_details_share_server_tests
        SOURCES tests/command/details/share_server_test.cpp
                tests/command/details/keep/keep_server_test.cpp
                tests/command/purge_server_test.cpp
                tests/command/recovery_cancel_server_test.cpp
                tests/command/move_server_test.cpp
        LINK vorlamen_desktop_command vorlamen_desktop_backup vorlamen_desktop_keepers
             vorlamen_desktop_syncing
             vorlamen_desktop_joining vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_platform_testing vorlamen_sync_account_testing
             vorlamen_sync_testing vorlamen_sync_dev_server)

    # The command window's list in one of its states, for screenshots and the list's X11 check.
    add_executable(command_list_demo ${PROJECT_SOURCE_DIR}/tools/command-list-demo/main.cpp)
    target_link_libraries(command_list_demo PRIVATE vorlamen_desktop_command
                          vorlamen_desktop_entries_testing vorlamen_desktop_design
                          vorlamen_desktop_x11_answers vorlamen_platform
                          vorlamen_desktop_session vorlamen_desktop_globals
                          vorlamen_desktop_actions vorlamen_desktop_syncing
                          vorlamen_vault_store_testing GTest::gtest
                          vorlamen_desktop_icon_tiles vorlamen_desktop_site_fetch_testing)
    vorlamen_add_x11_test(desktop_command_list_x11 SERVER "-screen 0 1280x900x24"
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/command/command_list_x11_check.py
                $<TARGET_FILE:command_list_demo> ${CMAKE_CURRENT_BINARY_DIR}/command_list_shots
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")

    # The details page of a made-up item in one of its states, for screenshots and the page's
    # X11 check.
    add_executable(details_demo ${PROJECT_SOURCE_DIR}/tools/details-demo/main.cpp)
    target_link_libraries(details_demo PRIVATE vorlamen_desktop_command vorlamen_desktop_design
                          vorlamen_desktop_actions vorlamen_desktop_x11_answers vorlamen_platform)
    vorlamen_add_x11_test(desktop_details_x11 SERVER "-screen 0 1280x900x24"
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/command/details_x11_check.py
                $<TARGET_FILE:details_demo> ${CMAKE_CURRENT_BINARY_DIR}/details_shots
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()

# The frame demo can show the command window too.
if(TARGET window_frame_demo)
    target_link_libraries(window_frame_demo PRIVATE vorlamen_desktop_command)
    target_compile_definitions(window_frame_demo PRIVATE VORLAMEN_DEMO_COMMAND_WINDOW)
endif()
