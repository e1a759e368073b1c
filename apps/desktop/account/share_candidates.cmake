# Which recipients a share field offers for a typed text, their keys and their removal. Qt-free
# (ICU only), so the fuzz build has it too.
include_guard(GLOBAL)

add_library(vorlamen_desktop_share_candidates
    account/share_candidates/share_candidates.cpp
    account/share_candidates/share_rows.cpp
)
target_include_directories(vorlamen_desktop_share_candidates PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_share_candidates
    PUBLIC vorlamen_vault_crypto vorlamen_vault_base PRIVATE PkgConfig::ICU)

if(VORLAMEN_TESTS)
    add_executable(desktop_share_candidates_tests
        account/share_candidates/tests/share_candidates_test.cpp)
    target_link_libraries(desktop_share_candidates_tests PRIVATE vorlamen_desktop_share_candidates
                                                                PkgConfig::ICU nlohmann_json::nlohmann_json
                                                                GTest::gtest_main)
    target_compile_definitions(desktop_share_candidates_tests PRIVATE
        VORLAMEN_SHARE_CANDIDATES_TEST_DATA_DIR="${vorlamen_desktop_dir}/account/share_candidates/tests/data")
    gtest_discover_tests(desktop_share_candidates_tests)
    # The ranges above come from Python's per-character lower case; the file must be what the
    # script writes today.
    add_test(NAME desktop_share_candidates_fixture_is_current
             COMMAND /usr/bin/python3
                     ${vorlamen_desktop_dir}/account/share_candidates/tests/make_fixture.py --check)
endif()
