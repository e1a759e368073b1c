# The Qt-free halves of the design's input components: a numeric code's value, the cutting of
# typed chip text, a slider's value and the password strength meter's state. Fuzz and bench
# targets link them without Qt.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n)

add_library(vorlamen_desktop_design_inputs
    design/inputs/code_state.cpp
    design/inputs/chip_text.cpp
    design/inputs/slider_state.cpp
    design/inputs/strength_meter_state.cpp
)
target_include_directories(vorlamen_desktop_design_inputs PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_design_inputs
    PUBLIC vorlamen_vault_model vorlamen_vault_base PRIVATE vorlamen_desktop_i18n)

if(VORLAMEN_TESTS AND TARGET Qt6::Core)
    vorlamen_desktop_test_program(desktop_design_inputs_tests
        SOURCES tests/design/inputs/code_state_test.cpp
                tests/design/inputs/chip_text_test.cpp
                tests/design/inputs/slider_state_test.cpp
                tests/design/inputs/strength_meter_state_test.cpp
        LINK vorlamen_desktop_design_inputs)
endif()
