# The settings window's caches of server data: the signed-in person, the devices and the spaces.
# `vorlamen_desktop_settings_stores_core` (Qt-free) holds `Store<T>` with its refresh rules, the
# plan of a sync round's flags and the plan of a spaces load's picture fetches;
# `vorlamen_desktop_settings_stores` (Qt) holds the three globals, their loads on the account
# service's run time (`avatar_image` is its own area, settings/avatar_image).
include_guard(GLOBAL)

add_library(vorlamen_desktop_settings_stores_core settings/stores/store_plans.cpp)
target_include_directories(vorlamen_desktop_settings_stores_core PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_settings_stores_core PUBLIC vorlamen_sync vorlamen_vault_base)

if(NOT TARGET Qt6::Core)
    return()
endif()
vorlamen_desktop_areas(framework base/i18n account session settings/avatar_image)

add_library(vorlamen_desktop_settings_stores settings/stores/stores.cpp)
target_link_libraries(vorlamen_desktop_settings_stores
    PUBLIC vorlamen_desktop_settings_stores_core vorlamen_desktop_avatar_image
           vorlamen_desktop_framework vorlamen_sync Qt6::Gui
    PRIVATE vorlamen_desktop_account vorlamen_desktop_i18n)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_settings_stores_tests
        SOURCES
            tests/settings/stores/store_test.cpp
            tests/settings/stores/stores_test.cpp
        LINK vorlamen_desktop_settings_stores vorlamen_desktop_framework_testing
             vorlamen_desktop_i18n)
    # The loads against the dev server.
    vorlamen_desktop_test_program(desktop_settings_stores_dev_server_tests
        SOURCES tests/settings/stores/stores_dev_server_test.cpp
        LINK vorlamen_desktop_settings_stores vorlamen_desktop_session vorlamen_platform_testing
             vorlamen_sync_account_testing vorlamen_sync_testing vorlamen_sync_dev_server)
    foreach(stores_tests IN ITEMS desktop_settings_stores_tests
                                  desktop_settings_stores_dev_server_tests)
        target_compile_definitions(${stores_tests} PRIVATE
            VORLAMEN_SETTINGS_STORES_DATA="${vorlamen_desktop_dir}/tests/settings/stores/data")
    endforeach()
endif()
