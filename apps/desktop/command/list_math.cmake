# The command window list's arithmetic, Qt-free: the layout of its blocks, headers and rows (the
# band, scroll height, scrolling to a row, page size), the trash countdown, the code ring, a code
# in halves, the search text without its last word, use scores and code-link scores; and
# what Enter offers for an entry (fill, sign in, open, code link or copy); and the arithmetic of moving
# items to a space.
include_guard(GLOBAL)
vorlamen_desktop_areas(icons/tile_rules)

set(VORLAMEN_SITE_BASE_ADDRESS "https://vorlamen.example" CACHE STRING
    "The product web site's address, https and without a trailing /; the app menu opens its pages")
if(NOT VORLAMEN_SITE_BASE_ADDRESS MATCHES "^https://[^/]+(/.*[^/])?$")
    message(FATAL_ERROR "VORLAMEN_SITE_BASE_ADDRESS must be an https address without a trailing /")
endif()

add_library(vorlamen_desktop_list_math
    command/list_math/list_layout.cpp
    command/list_math/list_values.cpp
    command/list_math/site_scores.cpp
    command/list_math/letter_pairs.cpp
    command/list_math/fill_rules.cpp
    command/list_math/menu_addresses.cpp
    command/list_math/bulk_action_list.cpp
    command/list_math/move_plan.cpp
)
target_include_directories(vorlamen_desktop_list_math PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_list_math
    PUBLIC vorlamen_desktop_tile_rules vorlamen_vault_web vorlamen_vault_base vorlamen_platform)
target_compile_definitions(vorlamen_desktop_list_math PRIVATE
    VORLAMEN_SITE_BASE_ADDRESS="${VORLAMEN_SITE_BASE_ADDRESS}")

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    vorlamen_desktop_test_program(desktop_list_math_tests
        SOURCES
            tests/command/list_math/list_layout_test.cpp
            tests/command/list_math/list_values_test.cpp
            tests/command/list_math/site_scores_test.cpp
            tests/command/list_math/letter_pairs_test.cpp
            tests/command/list_math/fill_rules_test.cpp
            tests/command/list_math/menu_addresses_test.cpp
            tests/command/list_math/bulk_action_list_test.cpp
            tests/command/list_math/move_plan_test.cpp
        LINK vorlamen_desktop_list_math)
endif()
