# The session: the open vault and its change notices, locking on idle and with the computer,
# keystroke activity and clipboard copies that clear themselves. Below the views; the lock
# screen above it keeps apps/desktop/locked.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/globals account base/prefs account/joining)

add_library(vorlamen_desktop_session
    session/session.cpp
    session/locking.cpp
    session/clipboard.cpp
    session/wiring.cpp
)
target_link_libraries(vorlamen_desktop_session
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_globals vorlamen_desktop_account
           vorlamen_desktop_prefs vorlamen_sync vorlamen_vault_store vorlamen_platform Qt6::Gui
           vorlamen_desktop_joining
    PRIVATE PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_session_tests
        SOURCES
            tests/session/session_test.cpp
            tests/session/locking_test.cpp
            tests/session/clipboard_test.cpp
            tests/session/session_x11_test.cpp
        LINK vorlamen_desktop_session vorlamen_desktop_framework_testing
             vorlamen_vault_store_testing vorlamen_platform_testing)
    # The clipboard and idle time on a real X server: the same program on the xcb platform.
    vorlamen_add_x11_test(desktop_session_x11 SERVER "-screen 0 1280x1024x24"
        COMMAND $<TARGET_FILE:desktop_session_tests> --gtest_filter=SessionX11.*
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${vorlamen_desktop_dir}/tests/x11/lsan.supp")
endif()
