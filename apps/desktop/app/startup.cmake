# Starting the program: the fixed order of start-up from the settings and the design to the
# first window, the slots later areas fill, and whether the program's folder can take updates.
# The one library that links every area; only the program and its tests link it.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals base/actions base/prefs base/update_phase
                       base/entry account design window session session/sync command locked auth
                       shared/forward app session/backup shared/shortcut onboarding/view bridge
                       settings/window app/links transfer settings/stores settings/pages
                       updates/loop feedback icons settings/dialogs
                       settings/space settings/create_space)

add_library(vorlamen_desktop_startup
    app/startup/startup.cpp
    app/startup/update_folder.cpp
)
target_link_libraries(vorlamen_desktop_startup
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_entry vorlamen_desktop_shell
    PRIVATE vorlamen_desktop_globals vorlamen_desktop_actions vorlamen_desktop_prefs
            vorlamen_desktop_updates vorlamen_desktop_account vorlamen_desktop_design
            vorlamen_desktop_window vorlamen_desktop_session vorlamen_desktop_syncing
            vorlamen_desktop_command vorlamen_desktop_locked vorlamen_desktop_forward
            vorlamen_desktop_backup vorlamen_desktop_shortcut
            vorlamen_desktop_onboarding_view vorlamen_desktop_bridge
            vorlamen_desktop_settings_window vorlamen_desktop_links vorlamen_desktop_transfer
            vorlamen_desktop_settings_stores vorlamen_desktop_settings_pages vorlamen_platform
            vorlamen_desktop_update_loop vorlamen_desktop_feedback vorlamen_desktop_icons
            vorlamen_desktop_settings_dialogs vorlamen_desktop_store_page
            vorlamen_desktop_space_page vorlamen_desktop_create_space)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_startup_tests
        SOURCES
            tests/app/startup/update_folder_test.cpp
            tests/app/startup/startup_test.cpp
        LINK vorlamen_desktop_startup vorlamen_desktop_updates vorlamen_desktop_prefs
             vorlamen_desktop_globals vorlamen_desktop_framework_testing vorlamen_platform_testing
             vorlamen_desktop_account vorlamen_desktop_session vorlamen_desktop_syncing
             vorlamen_desktop_forward vorlamen_desktop_entry vorlamen_vault_store_testing
             vorlamen_sync vorlamen_desktop_design)
    target_compile_definitions(desktop_startup_tests PRIVATE
        VORLAMEN_THEME_DATA="${vorlamen_desktop_dir}/tests/design/data/theme")
endif()

if(VORLAMEN_TESTS)
    # The program's first windows on a real X server, one walk per entry so that they run side
    # by side, each with an X server, a session bus with an unlocked Secret Service, a dev server
    # and a data folder of its own; the screenshots stay in the build folder, one folder a walk.
    foreach(walk IN ITEMS empty sign_up onboarding locked tray)
        vorlamen_add_x11_test(desktop_first_window_x11_${walk} SERVER "-screen 0 1280x900x24"
            COMMAND ${PROJECT_SOURCE_DIR}/libs/sync/tests/keyring_session.sh --run /usr/bin/python3
                    ${vorlamen_desktop_dir}/tests/app/startup/first_window_x11_check.py ${walk}
                    $<TARGET_FILE:vorlamen> ${PROJECT_SOURCE_DIR}/tools/dev-server/server.py
                    ${CMAKE_CURRENT_BINARY_DIR}/first_window_shots/${walk}
                    $<TARGET_FILE:auth_window_x11_demo> $<TARGET_FILE:onboarding_window_x11_demo>
            ENVIRONMENT "LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
    endforeach()

    # A second copy of the program on the same data folder, under openbox. Its keyring is
    # unlocked beforehand: a keyring started on demand asks for a password in a window of its own,
    # which would take the focus and the keys meant for ours.
    vorlamen_add_x11_test(desktop_second_copy_x11 SERVER "-screen 0 1280x900x24"
        COMMAND ${PROJECT_SOURCE_DIR}/libs/sync/tests/keyring_session.sh --run
                /usr/bin/python3 ${vorlamen_desktop_dir}/tests/shared/forward/second_copy_x11_check.py
                $<TARGET_FILE:vorlamen> ${PROJECT_SOURCE_DIR}/tools/dev-server/server.py
        ENVIRONMENT "XDG_SESSION_TYPE=x11;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
