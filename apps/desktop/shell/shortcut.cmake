# The global shortcut: the `Shortcuts` global over the hot-key service, `shortcut.json`, the
# presses that call the application up, and the `Recorder` the settings and the onboarding host.
# Below those views, above bringing the application forward.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework shell/shortcut/hot_key shell/entry shell/forward shell/actions
                       shell/globals)

add_library(vorlamen_desktop_shortcut STATIC
    shell/shortcut/recorder.cpp
    shell/shortcut/shortcuts.cpp
)
target_link_libraries(vorlamen_desktop_shortcut
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_hot_key vorlamen_platform Qt6::Widgets
    PRIVATE vorlamen_desktop_forward vorlamen_desktop_entry)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_shortcut_tests
        SOURCES
            tests/shell/shortcut/layout_test.cpp
            tests/shell/shortcut/shortcuts_test.cpp
            tests/shell/shortcut/recorder_test.cpp
        LINK vorlamen_desktop_shortcut vorlamen_desktop_forward vorlamen_desktop_globals
             vorlamen_desktop_actions vorlamen_desktop_framework_testing
             vorlamen_platform_testing)
endif()
