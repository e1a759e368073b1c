# Small elements several windows share, over the design kit: placeholder rows while a list loads,
# the accent button, a label, a space rule's switch row and a person's avatar.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework account/texts design)

add_library(vorlamen_desktop_design_elements
    design/elements/small_elements.cpp
)
target_link_libraries(vorlamen_desktop_design_elements
    PUBLIC vorlamen_desktop_framework vorlamen_desktop_design Qt6::Widgets
    PRIVATE vorlamen_desktop_settings_texts)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_design_elements_tests
        SOURCES tests/design/elements/small_elements_test.cpp
        LINK vorlamen_desktop_design_elements vorlamen_desktop_framework_testing)
endif()
