# The framework area: the UI framework every window stands on, over Qt and the platform layer.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework/picture_bound)

add_library(vorlamen_desktop_framework
    framework/main_thread.cpp
    framework/app_globals.cpp
    framework/foreground_task.cpp
    framework/background_pool.cpp
    framework/scheduler.cpp
    framework/action.cpp
    framework/keystroke.cpp
    framework/key_context.cpp
    framework/keymap.cpp
    framework/key_dispatcher.cpp
    framework/application.cpp
    framework/app_context.cpp
)
target_include_directories(vorlamen_desktop_framework PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vorlamen_desktop_framework
    PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets nlohmann_json::nlohmann_json vorlamen_platform
    PRIVATE vorlamen_desktop_picture_bound)

# Doubles for tests; production targets never link this.
add_library(vorlamen_desktop_framework_testing framework/testing/fake_scheduler.cpp)
target_link_libraries(vorlamen_desktop_framework_testing PUBLIC vorlamen_desktop_framework)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_framework_tests
        SOURCES
            tests/framework/app_globals_test.cpp
            tests/framework/task_test.cpp
            tests/framework/channel_test.cpp
            tests/framework/action_test.cpp
            tests/framework/keystroke_test.cpp
            tests/framework/key_context_test.cpp
            tests/framework/keymap_test.cpp
            tests/framework/key_dispatcher_test.cpp
            tests/framework/termination_test.cpp
        LINK vorlamen_desktop_framework_testing vorlamen_vault_testing)
endif()
