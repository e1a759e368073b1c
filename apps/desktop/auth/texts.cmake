# The authentication window's texts without widgets: the strength meter's state and the recovery
# wait's values; the recovery date's text is the joining area's. The command window, bench and
# fuzz targets link it without Qt.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n account/joining)

add_library(vorlamen_desktop_auth_texts
    auth/texts/strength_meter_state.cpp
    auth/texts/waiting_values.cpp
)
target_include_directories(vorlamen_desktop_auth_texts PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_auth_texts
    PUBLIC vorlamen_desktop_i18n vorlamen_desktop_joining vorlamen_vault_model vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_auth_texts_tests
        SOURCES
            tests/auth/texts/strength_meter_state_test.cpp
            tests/auth/texts/waiting_values_test.cpp
        LINK vorlamen_desktop_auth_texts)
endif()
