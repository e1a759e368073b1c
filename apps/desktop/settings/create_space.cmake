# The create-space window. `vorlamen_desktop_create_space_core` (no Qt) holds the wizard's state,
# its rules, the invite chips and every text it shows; `vorlamen_desktop_create_space` (Widgets)
# is the window, its view and the work that creates the space and sends the invitations.
include_guard(GLOBAL)
vorlamen_desktop_areas(shell/i18n account/joining)

add_library(vorlamen_desktop_create_space_core STATIC
    settings/create_space/invite_chips.cpp
    settings/create_space/create_space_state.cpp
    settings/create_space/wizard_texts.cpp
)
target_include_directories(vorlamen_desktop_create_space_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_create_space_core
    PUBLIC vorlamen_desktop_i18n vorlamen_vault_base
    PRIVATE vorlamen_desktop_joining)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_create_space_core_tests
        SOURCES tests/settings/create_space/create_space_core_test.cpp
        LINK vorlamen_desktop_create_space_core)
endif()
