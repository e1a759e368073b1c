# Translations: the tables under i18n/ at the repository root, checked and packed at build time
# by `i18n_pack`, and the Qt-free lookup every area that shows text links. Below the views.
#
#   vorlamen_desktop_i18n_format   reading and checking the JSON tables, the packed format
#   i18n_pack                      the generator, on the format library
#   vorlamen_desktop_i18n          the built-in tables, the backend, `translate`, `TextKey`, locales
#   vorlamen_desktop_ui_language   `apply_ui_language`: the lookup's locale and Qt's own texts
include_guard(GLOBAL)

add_library(vorlamen_desktop_i18n_format
    base/i18n/packed_table.cpp
    base/i18n/json_tables.cpp
    base/i18n/table_checks.cpp
)
target_include_directories(vorlamen_desktop_i18n_format PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_i18n_format PRIVATE nlohmann_json::nlohmann_json)

add_executable(i18n_pack base/i18n/i18n_pack.cpp)
target_link_libraries(i18n_pack PRIVATE vorlamen_desktop_i18n_format)

set(vorlamen_i18n_tables ${PROJECT_SOURCE_DIR}/i18n/en.json ${PROJECT_SOURCE_DIR}/i18n/pt-BR.json)
set(vorlamen_i18n_generated ${CMAKE_CURRENT_BINARY_DIR}/i18n_generated)
add_custom_command(
    OUTPUT
        ${vorlamen_i18n_generated}/base/i18n/known_keys.h
        ${vorlamen_i18n_generated}/builtin_tables.cpp
        ${vorlamen_i18n_generated}/en.packed
        ${vorlamen_i18n_generated}/pt-BR.packed
    COMMAND i18n_pack ${vorlamen_i18n_tables} ${vorlamen_i18n_generated}
    DEPENDS i18n_pack ${vorlamen_i18n_tables}
    COMMENT "Checking and packing the translation tables"
    VERBATIM
)

add_library(vorlamen_desktop_i18n
    base/i18n/backend.cpp
    base/i18n/translate.cpp
    base/i18n/locale.cpp
    base/i18n/region.cpp
    ${vorlamen_i18n_generated}/builtin_tables.cpp
    ${vorlamen_i18n_generated}/base/i18n/known_keys.h
)
target_include_directories(vorlamen_desktop_i18n PUBLIC ${vorlamen_desktop_dir} ${vorlamen_i18n_generated})
target_link_libraries(vorlamen_desktop_i18n
    PUBLIC vorlamen_desktop_i18n_format vorlamen_vault_item vorlamen_vault_base vorlamen_platform)

if(TARGET Qt6::Core)
    add_library(vorlamen_desktop_ui_language base/i18n/ui_language.cpp)
    target_link_libraries(vorlamen_desktop_ui_language
        PUBLIC vorlamen_desktop_i18n PRIVATE Qt6::Core)
endif()

if(VORLAMEN_TESTS AND TARGET Qt6::Core)
    vorlamen_desktop_test_program(desktop_i18n_tests
        SOURCES
            tests/base/i18n/packed_table_test.cpp
            tests/base/i18n/table_checks_test.cpp
            tests/base/i18n/translate_test.cpp
            tests/base/i18n/locale_test.cpp
            tests/base/i18n/region_test.cpp
        LINK vorlamen_desktop_ui_language vorlamen_desktop_i18n vorlamen_vault_testing
             vorlamen_platform_testing Qt6::Widgets)

    # The real tables pass the checks; each fixture pair fails with its own fault.
    add_test(NAME i18n_tables COMMAND i18n_pack --check ${vorlamen_i18n_tables})
    file(GLOB vorlamen_i18n_fixtures LIST_DIRECTORIES true
         ${vorlamen_desktop_dir}/tests/base/i18n/tables/*)
    foreach(fixture IN LISTS vorlamen_i18n_fixtures)
        if(IS_DIRECTORY ${fixture})
            get_filename_component(fault ${fixture} NAME)
            file(READ ${fixture}/expected.txt expected)
            string(STRIP "${expected}" expected)
            add_test(NAME i18n_tables.${fault}
                     COMMAND i18n_pack --check ${fixture}/en.json ${fixture}/pt-BR.json)
            set_tests_properties(i18n_tables.${fault} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
        endif()
    endforeach()

    # The packed tables equal those of a packer written apart, in Python, from the format.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME i18n_packed_reference
             COMMAND Python3::Interpreter ${vorlamen_desktop_dir}/tests/base/i18n/pack_reference.py
                     ${PROJECT_SOURCE_DIR}/i18n ${vorlamen_i18n_generated})

    # A key the tables do not hold does not compile.
    add_library(i18n_unknown_key_probe OBJECT EXCLUDE_FROM_ALL
        tests/base/i18n/unknown_key_probe.cpp)
    target_link_libraries(i18n_unknown_key_probe PRIVATE vorlamen_desktop_i18n)
    add_test(NAME i18n_unknown_key_refused
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target i18n_unknown_key_probe)
    set_tests_properties(i18n_unknown_key_refused PROPERTIES
        PASS_REGULAR_EXPRESSION "unknown_translation_key")
endif()
