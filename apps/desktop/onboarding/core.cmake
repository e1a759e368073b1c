# The onboarding without Qt: its steps, the keeper rows' state, which browsers are installed and
# the envelope label's document. The onboarding area, the settings window and the fuzz targets
# link it.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n base/prefs account/joining account/keepers base/hot_key)

add_library(vorlamen_desktop_onboarding_core
    onboarding/core/steps.cpp
    onboarding/core/browsers.cpp
    onboarding/core/envelope_label.cpp
    onboarding/core/onboarding_start.cpp
)
target_include_directories(vorlamen_desktop_onboarding_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_onboarding_core
    PUBLIC vorlamen_desktop_hot_key vorlamen_desktop_i18n vorlamen_desktop_keepers
           vorlamen_desktop_unlock vorlamen_platform
    PRIVATE vorlamen_desktop_joining vorlamen_desktop_prefs vorlamen_sync vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    find_program(VORLAMEN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
    vorlamen_desktop_test_program(desktop_onboarding_core_tests
        SOURCES
            tests/onboarding/core/steps_test.cpp
            tests/onboarding/core/browsers_test.cpp
            tests/onboarding/core/envelope_label_test.cpp
        LINK vorlamen_desktop_onboarding_core vorlamen_desktop_prefs vorlamen_sync
             vorlamen_sync_testing vorlamen_platform_testing vorlamen_vault_testing)
    target_compile_definitions(desktop_onboarding_core_tests PRIVATE
        VORLAMEN_SYSTEM_PYTHON="${VORLAMEN_SYSTEM_PYTHON}")
endif()
