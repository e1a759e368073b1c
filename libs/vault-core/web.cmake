# The web area of the vault core: the URL parser, form-urlencoded queries and site matching on
# the public suffix list.
include_guard(GLOBAL)

vorlamen_vault_areas(base)
vorlamen_find_module(PSL libpsl)

add_library(vorlamen_vault_web
    src/web/url_text.cpp
    src/web/url_host.cpp
    src/web/url_parser.cpp
    src/web/url.cpp
    src/web/form_urlencoded.cpp
    src/web/site_match.cpp
    src/web/site_key.cpp
)
target_include_directories(vorlamen_vault_web PUBLIC include PRIVATE src/web)
target_link_libraries(vorlamen_vault_web PUBLIC vorlamen_vault_base PRIVATE PkgConfig::ICU
                                                                            PkgConfig::PSL)

if(VORLAMEN_TESTS)
    find_package(nlohmann_json REQUIRED GLOBAL)
    add_executable(vault_web_tests
        tests/web/url_test.cpp
        tests/web/url_conformance_test.cpp
        tests/web/url_setters_test.cpp
        tests/web/url_node_fixture_test.cpp
        tests/web/form_urlencoded_test.cpp
        tests/web/site_match_test.cpp
        tests/web/site_key_test.cpp
    )
    target_link_libraries(vault_web_tests PRIVATE vorlamen_vault_web nlohmann_json::nlohmann_json
                                                  GTest::gtest_main GTest::gmock)
    target_compile_definitions(vault_web_tests PRIVATE
        VORLAMEN_WEB_TEST_DATA_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/web/data"
        VORLAMEN_TEST_PSL_FILE="/usr/share/doc/publicsuffix/examples/test_psl.txt")
    gtest_discover_tests(vault_web_tests)

    # The Node fixture must be what the generator writes today; skipped (77) without Node 20.
    find_program(VORLAMEN_NODE node)
    if(VORLAMEN_NODE)
        add_test(NAME url_node_fixture_is_current
                 COMMAND ${VORLAMEN_NODE} ${CMAKE_SOURCE_DIR}/tools/url-fixture/generate.mjs
                         --check ${CMAKE_CURRENT_LIST_DIR}/tests/web/data/node_url_fixture.json)
        set_tests_properties(url_node_fixture_is_current PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endif()
