# The feedback window: its Qt-free state and texts (`vorlamen_desktop_feedback_core`), the view
# on Qt Widgets, its opener and what it sends through (the operating system's text and the
# sender over the account service).
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n framework base/globals base/actions shared/forward window design
                       session account)

add_library(vorlamen_desktop_feedback_core
    feedback/core/feedback_state.cpp
)
target_include_directories(vorlamen_desktop_feedback_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_feedback_core
    PUBLIC vorlamen_sync vorlamen_desktop_i18n
    PRIVATE vorlamen_vault_base)

add_library(vorlamen_desktop_feedback
    feedback/feedback_sender.cpp
    feedback/feedback_window.cpp
)
target_link_libraries(vorlamen_desktop_feedback
    PUBLIC vorlamen_desktop_feedback_core vorlamen_desktop_framework vorlamen_desktop_window
           Qt6::Widgets
    PRIVATE vorlamen_desktop_session vorlamen_desktop_account vorlamen_desktop_globals
            vorlamen_desktop_actions vorlamen_desktop_forward vorlamen_desktop_design
            vorlamen_platform)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_feedback_tests
        SOURCES
            tests/feedback/feedback_state_test.cpp
            tests/feedback/feedback_window_test.cpp
            tests/feedback/feedback_dev_server_test.cpp
        LINK vorlamen_desktop_feedback vorlamen_desktop_session vorlamen_desktop_account
             vorlamen_desktop_actions vorlamen_desktop_globals vorlamen_desktop_design
             vorlamen_desktop_framework_testing vorlamen_vault_store_testing vorlamen_sync_testing
             vorlamen_sync_account_testing vorlamen_sync_dev_server vorlamen_platform_testing
             vorlamen_desktop_layout_check)
endif()

if(VORLAMEN_TESTS)
    # The window walked on a real X server against a dev server of the demo's own; the
    # screenshots stay in the build folder.
    add_executable(feedback_x11_demo tests/feedback/feedback_x11_demo.cpp)
    target_link_libraries(feedback_x11_demo PRIVATE
        vorlamen_desktop_feedback vorlamen_desktop_session vorlamen_desktop_account
        vorlamen_desktop_actions vorlamen_desktop_design vorlamen_desktop_x11_answers
        vorlamen_sync_account_testing vorlamen_sync_dev_server vorlamen_vault_store_testing
        vorlamen_platform_testing GTest::gtest Qt6::Test)
    vorlamen_add_x11_test(desktop_feedback_x11 SERVER "-screen 0 1280x900x24"
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/feedback/feedback_x11_check.py
                $<TARGET_FILE:feedback_x11_demo> ${CMAKE_CURRENT_BINARY_DIR}/feedback_shots
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
