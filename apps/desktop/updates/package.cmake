# The update package without Qt: versions and their precedence, and minisign signatures.
include_guard(GLOBAL)

add_library(vorlamen_desktop_update_package STATIC
    updates/package/semver.cpp
    updates/package/minisign.cpp
)
target_include_directories(vorlamen_desktop_update_package PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_update_package
    PRIVATE vorlamen_vault_base PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    add_executable(desktop_update_package_tests
        tests/updates/package/semver_test.cpp
        tests/updates/package/minisign_test.cpp
    )
    target_link_libraries(desktop_update_package_tests PRIVATE vorlamen_desktop_update_package
                                                               vorlamen_vault_base GTest::gtest_main)
    gtest_discover_tests(desktop_update_package_tests)
endif()
