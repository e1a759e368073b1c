# The command window's list data, Qt-free: the entries the vault reload builds (with their
# folded search texts, parsed addresses and icon images), the received-item notices, the query
# syntax, the filter and ranking, the sections, the match highlights and the picker. The window
# in `command` holds their results.
include_guard(GLOBAL)
vorlamen_desktop_areas(base/i18n command/list_math)

add_library(vorlamen_desktop_entries
    command/entries/entry_list.cpp
    command/entries/filter.cpp
    command/entries/highlight.cpp
    command/entries/id_index.cpp
    command/entries/labels.cpp
    command/entries/picker.cpp
    command/entries/query.cpp
    command/entries/received.cpp
    command/entries/relevance.cpp
    command/entries/reload.cpp
    command/entries/search_text.cpp
    command/entries/sections.cpp
)
target_link_libraries(vorlamen_desktop_entries
    PUBLIC vorlamen_desktop_i18n vorlamen_desktop_list_math vorlamen_sync vorlamen_vault_store
           vorlamen_vault_security
           vorlamen_vault_draft vorlamen_vault_model vorlamen_vault_web vorlamen_vault_base
           vorlamen_platform)

# Entry lists built from plain records, for the tests and benchmarks of the list's users.
add_library(vorlamen_desktop_entries_testing command/entries/testing/plain_entries.cpp)
target_link_libraries(vorlamen_desktop_entries_testing PUBLIC vorlamen_desktop_entries)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_entries_tests
        SOURCES
            tests/command/entries/entry_list_test.cpp
            tests/command/entries/id_index_test.cpp
            tests/command/entries/query_test.cpp
            tests/command/entries/filter_test.cpp
            tests/command/entries/sections_test.cpp
            tests/command/entries/highlight_test.cpp
            tests/command/entries/picker_test.cpp
            tests/command/entries/reload_test.cpp
            tests/command/entries/relevance_test.cpp
            tests/command/entries/quick_action_test.cpp
        LINK vorlamen_desktop_entries_testing vorlamen_vault_store_testing
             vorlamen_platform_testing)
endif()
