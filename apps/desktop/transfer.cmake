# The import and export windows on Qt Widgets: their views, the tasks behind their buttons, the
# file dialogs and the openers the menu bar, the tray and the onboarding call.
include_guard(GLOBAL)
vorlamen_desktop_areas(transfer/core framework base/globals base/actions shared/forward window design
                       session account)
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)

add_library(vorlamen_desktop_transfer
    transfer/transfer_prompts.cpp
    transfer/window_pieces.cpp
    transfer/import_window.cpp
    transfer/export_window.cpp
    transfer/open_windows.cpp
)
target_link_libraries(vorlamen_desktop_transfer
    PUBLIC vorlamen_desktop_transfer_core vorlamen_desktop_framework vorlamen_desktop_design
           vorlamen_desktop_window Qt6::Widgets
    PRIVATE vorlamen_desktop_session vorlamen_desktop_account vorlamen_desktop_globals
            vorlamen_desktop_actions
            vorlamen_desktop_forward vorlamen_desktop_i18n Qt6::DBus)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_transfer_tests
        SOURCES
            tests/transfer/import_window_test.cpp
            tests/transfer/export_window_test.cpp
            tests/account/unlock/unlock_fixture.cpp
        LINK vorlamen_desktop_transfer vorlamen_desktop_session vorlamen_desktop_account
             vorlamen_desktop_globals vorlamen_desktop_actions vorlamen_desktop_i18n
             vorlamen_vault_store_testing
             vorlamen_vault_crypto vorlamen_platform_testing vorlamen_sync_testing
             vorlamen_desktop_framework_testing vorlamen_desktop_layout_check)
    target_include_directories(desktop_transfer_tests PRIVATE
        ${vorlamen_desktop_dir}/tests/account/unlock ${vorlamen_desktop_dir}/tests/transfer/core)

    # "show-in-folder" against a stand-in file manager on a bus daemon of the test's own.
    vorlamen_desktop_test_program(desktop_transfer_bus_tests
        SOURCES
            tests/transfer/show_in_folder_test.cpp
            tests/account/unlock/unlock_fixture.cpp
        LINK vorlamen_desktop_transfer vorlamen_desktop_session vorlamen_desktop_account
             vorlamen_desktop_i18n vorlamen_vault_store_testing vorlamen_vault_crypto
             vorlamen_platform_testing vorlamen_sync_testing vorlamen_desktop_framework_testing
             Qt6::DBus)
    target_include_directories(desktop_transfer_bus_tests PRIVATE
        ${vorlamen_desktop_dir}/tests/account/unlock ${vorlamen_desktop_dir}/tests/transfer)

    # Both windows walked on a real X server; the screenshots stay in the build folder.
    add_executable(transfer_x11_demo
        tests/transfer/transfer_x11_demo.cpp
        tests/account/unlock/unlock_fixture.cpp)
    target_include_directories(transfer_x11_demo PRIVATE ${vorlamen_desktop_dir}/tests/account/unlock)
    target_link_libraries(transfer_x11_demo PRIVATE
        vorlamen_desktop_transfer vorlamen_desktop_session vorlamen_desktop_account
        vorlamen_desktop_design vorlamen_desktop_x11_answers vorlamen_vault_store_testing
        vorlamen_vault_crypto vorlamen_sync_testing vorlamen_platform_testing GTest::gtest
        Qt6::Test)
    vorlamen_add_x11_test(transfer_x11 SERVER "-screen 0 1280x900x24"
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/transfer/transfer_x11_check.py
                $<TARGET_FILE:transfer_x11_demo> ${CMAKE_CURRENT_BINARY_DIR}/transfer_shots
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
