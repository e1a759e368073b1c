# The details page's Qt-free values: which fields an item shows and their texts, the short and
# local dates, the summary rows with their masks, the runs of a revealed value, the card
# grouping and the copy buttons' field names.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n)

add_library(vorlamen_desktop_details_fields
    command/details/fields/field_values.cpp
    command/details/fields/revealed.cpp
    command/details/fields/summary_rows.cpp
    command/details/fields/field_removal.cpp
)
target_include_directories(vorlamen_desktop_details_fields PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_details_fields
    PUBLIC vorlamen_desktop_i18n vorlamen_vault_model vorlamen_vault_draft vorlamen_vault_item
           vorlamen_vault_base
    PRIVATE PkgConfig::ICU)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_details_fields_tests
        SOURCES
            tests/command/details/fields/field_values_test.cpp
            tests/command/details/fields/revealed_test.cpp
            tests/command/details/fields/summary_rows_test.cpp
            tests/command/details/fields/field_removal_test.cpp
        LINK vorlamen_desktop_details_fields PkgConfig::ICU)
endif()
