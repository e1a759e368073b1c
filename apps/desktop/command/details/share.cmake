# The details page's sharing arithmetic, Qt-free: the share and keep sheets' state, the share
# list built from a verified access answer, suggestions, the e-mail rule, row texts, selection
# and menus. The fuzz build has it too.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n account/share_candidates)

add_library(vorlamen_desktop_details_share
    command/details/share/share_panel.cpp
    command/row_actions/share_level.cpp
)
target_include_directories(vorlamen_desktop_details_share PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_details_share
    PUBLIC vorlamen_desktop_share_candidates vorlamen_desktop_i18n vorlamen_sync
           vorlamen_vault_store vorlamen_vault_crypto vorlamen_vault_base)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_details_share_tests
        SOURCES tests/command/details/share/share_panel_test.cpp
        LINK vorlamen_desktop_details_share vorlamen_vault_store_testing vorlamen_platform_testing)
endif()
