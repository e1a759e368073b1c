# The settings file `settings.json`: the `Prefs` record, its reader and writer. Qt-free, below
# the views; the settings window links it.
include_guard(GLOBAL)

add_library(vorlamen_desktop_prefs base/prefs/prefs.cpp)
target_include_directories(vorlamen_desktop_prefs PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_prefs
    PUBLIC vorlamen_vault_base vorlamen_platform PRIVATE vorlamen_vault_item_reader)

if(VORLAMEN_TESTS AND TARGET Qt6::Core)
    vorlamen_desktop_test_program(desktop_prefs_tests
        SOURCES tests/base/prefs/prefs_test.cpp
        LINK vorlamen_desktop_prefs vorlamen_vault_item_reader)
endif()
