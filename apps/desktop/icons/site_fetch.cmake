# The guarded, bounded HTTPS fetch of site icons, Qt-free: the URL guard and the address check,
# the icon client over one libcurl share, the page and icon fetch with redirects and body caps,
# the tag scan and the discovery of a site's icon and name. Its test support (the loopback
# address policy, the test CA and an HTTPS test site on 127.0.0.1) is a target of its own that
# production never links.
include_guard(GLOBAL)
find_package(CURL REQUIRED)

add_library(vorlamen_desktop_site_fetch
    icons/fetch_guard.cpp
    icons/icon_client.cpp
    icons/page_fetch.cpp
    icons/tag_scan.cpp
    icons/icon_discovery.cpp
)
target_include_directories(vorlamen_desktop_site_fetch PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_site_fetch
    PUBLIC vorlamen_vault_web vorlamen_vault_base PRIVATE CURL::libcurl)

if(VORLAMEN_TESTS AND VORLAMEN_DESKTOP)
    add_library(vorlamen_desktop_site_fetch_testing icons/testing/test_site.cpp)
    target_link_libraries(vorlamen_desktop_site_fetch_testing
        PUBLIC vorlamen_desktop_site_fetch PRIVATE PkgConfig::HTTPLIB)

    vorlamen_desktop_test_program(desktop_site_fetch_tests
        SOURCES
            tests/icons/fetch_guard_test.cpp
            tests/icons/tag_scan_test.cpp
            tests/icons/icon_discovery_test.cpp
            tests/icons/page_fetch_test.cpp
        LINK vorlamen_desktop_site_fetch vorlamen_desktop_site_fetch_testing)
    target_compile_definitions(desktop_site_fetch_tests PRIVATE
        VORLAMEN_ICONS_TEST_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/icons_test_ca")
endif()
