# The generator's rules, Qt-free: the options panel's state and edits, the strength of a recipe
# and its label, and the hand-over of generated passwords to the item form. The generator view
# in `command` and the item form hold their results.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n design/inputs)

add_library(vorlamen_desktop_generator_rules
    command/generator/rules/form_handover.cpp
    command/generator/rules/panel_state.cpp
    command/generator/rules/strength.cpp
)
target_include_directories(vorlamen_desktop_generator_rules PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_generator_rules
    PUBLIC vorlamen_desktop_i18n vorlamen_desktop_design_inputs vorlamen_vault_model vorlamen_vault_item
           vorlamen_vault_base vorlamen_platform)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_generator_rules_tests
        SOURCES
            tests/command/generator/rules/strength_test.cpp
            tests/command/generator/rules/panel_state_test.cpp
            tests/command/generator/rules/form_handover_test.cpp
        LINK vorlamen_desktop_generator_rules vorlamen_vault_testing vorlamen_platform_testing)
endif()
