# The vault side of site icons, Qt-free: the current-icon and placeholder-title rules, the copy of
# an icon between logins of one site, and the three store tasks (the scan for missing icons, the
# copy, and keeping fetched icons in the items and the sealed `icons` table).
include_guard(GLOBAL)

add_library(vorlamen_desktop_icon_cache icons/icon_cache.cpp)
target_include_directories(vorlamen_desktop_icon_cache PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_icon_cache
    PUBLIC vorlamen_vault_store vorlamen_vault_item vorlamen_vault_web vorlamen_vault_base
           vorlamen_sync_records)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    # The row reader needs Debian's Python with PyNaCl.
    find_program(VORLAMEN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
    vorlamen_desktop_test_program(desktop_icon_cache_tests
        SOURCES tests/icons/icon_cache_test.cpp
        LINK vorlamen_desktop_icon_cache vorlamen_vault_store_testing)
    target_compile_definitions(desktop_icon_cache_tests PRIVATE
        VORLAMEN_SYSTEM_PYTHON="${VORLAMEN_SYSTEM_PYTHON}"
        VORLAMEN_ICON_ROW_READER="${vorlamen_desktop_dir}/tests/icons/icon_row_reader.py")
endif()
