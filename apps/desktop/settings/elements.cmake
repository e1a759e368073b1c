# What the settings window lends to other windows: row numbers, and the dates and person rows on
# Qt, over the account's texts and the shared small elements. Below the views that borrow them.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n account/texts)

if(NOT TARGET Qt6::Core)
    return()
endif()
vorlamen_desktop_areas(design design/elements)

add_library(vorlamen_desktop_settings_elements
    settings/elements/dates.cpp
    settings/elements/person_rows.cpp
)
target_link_libraries(vorlamen_desktop_settings_elements
    PUBLIC vorlamen_desktop_settings_texts vorlamen_desktop_i18n vorlamen_desktop_design
           vorlamen_desktop_design_elements Qt6::Widgets)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_settings_elements_tests
        SOURCES tests/settings/elements/dates_test.cpp
        LINK vorlamen_desktop_settings_elements vorlamen_desktop_framework_testing PkgConfig::ICU)
endif()
