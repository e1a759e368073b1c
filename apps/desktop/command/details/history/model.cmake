# The item history without Qt: its rows and their texts, the changed fields of a version, the
# restored item and the date with its time of day. The history view, the fuzz target and the
# benchmark link it.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n command/details/fields)

add_library(vorlamen_desktop_history_model
    command/details/history/model/history_model.cpp
)
target_include_directories(vorlamen_desktop_history_model PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_history_model
    PUBLIC vorlamen_desktop_details_fields vorlamen_desktop_i18n vorlamen_vault_item
           vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_history_model_tests
        SOURCES tests/command/details/history/model/history_model_test.cpp
        LINK vorlamen_desktop_history_model)
endif()
