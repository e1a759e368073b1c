# The authentication window's texts without widgets: the recovery wait's values (the strength
# meter's state is the design inputs', the recovery date's text the joining area's). The command
# window, bench and fuzz targets link it without Qt.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n account/joining design/inputs)

add_library(vorlamen_desktop_auth_texts
    auth/texts/waiting_values.cpp
)
target_include_directories(vorlamen_desktop_auth_texts PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_auth_texts
    PUBLIC vorlamen_desktop_i18n vorlamen_desktop_joining vorlamen_desktop_design_inputs
           vorlamen_vault_model vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_auth_texts_tests
        SOURCES
            tests/auth/texts/waiting_values_test.cpp
        LINK vorlamen_desktop_auth_texts)
endif()
