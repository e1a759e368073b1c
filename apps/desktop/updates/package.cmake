# The update package without Qt: versions and their precedence, minisign signatures, the release
# feeds, the HTTPS client of updates, the verified download and the installation.
include_guard(GLOBAL)

find_package(CURL REQUIRED GLOBAL)
vorlamen_find_module(ARCHIVE libarchive)

# The feeds' base address and the key that vouches for updates are build settings, checked here.
set(VORLAMEN_RELEASE_FEED_BASE "https://api.vorlamen.example/" CACHE STRING
    "The https address the release feeds' paths follow, ending in /")
# The public half of a key made with `minisign -G -W` for this setting; the secret half is not
# kept anywhere, so a build left on it refuses every update until the release key is set.
set(VORLAMEN_UPDATE_PUBLIC_KEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQUZBMTM4OTE2NkFFMEJCNQpSV1MxQzY1bWtUaWhyNjBuRVVjTk5IWTNOVFJ3QXJXYm9nOWFxc05hQWJ2MlFzK1VvU2NBUDFqego="
    CACHE STRING "The minisign public key file of updates, in standard base64 (152 characters)")
if(NOT VORLAMEN_RELEASE_FEED_BASE MATCHES "^https://[^/]+/(.*/)?$")
    message(FATAL_ERROR "VORLAMEN_RELEASE_FEED_BASE must be an https address ending in /")
endif()
string(LENGTH "${VORLAMEN_UPDATE_PUBLIC_KEY}" vorlamen_update_key_length)
if(NOT vorlamen_update_key_length EQUAL 152
   OR NOT VORLAMEN_UPDATE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "VORLAMEN_UPDATE_PUBLIC_KEY must be 152 characters of standard base64")
endif()

add_library(vorlamen_desktop_update_package
    updates/package/semver.cpp
    updates/package/minisign.cpp
    updates/package/release_feed.cpp
    updates/package/update_client.cpp
    updates/package/download.cpp
    updates/package/install_update.cpp
    updates/package/build_settings.cpp
    updates/leftovers.cpp
)
target_include_directories(vorlamen_desktop_update_package PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_update_package
    PUBLIC vorlamen_platform
    PRIVATE vorlamen_vault_base vorlamen_vault_item_reader PkgConfig::SODIUM CURL::libcurl
            PkgConfig::ARCHIVE)
set_property(SOURCE updates/package/build_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    VORLAMEN_RELEASE_FEED_BASE="${VORLAMEN_RELEASE_FEED_BASE}"
    VORLAMEN_UPDATE_PUBLIC_KEY="${VORLAMEN_UPDATE_PUBLIC_KEY}")

if(VORLAMEN_TESTS)
    add_library(vorlamen_desktop_update_testing updates/testing/failing_moves.cpp)
    target_link_libraries(vorlamen_desktop_update_testing PUBLIC vorlamen_desktop_update_package)

    add_executable(desktop_update_package_tests
        tests/updates/package/semver_test.cpp
        tests/updates/package/minisign_test.cpp
        tests/updates/package/release_feed_test.cpp
        tests/updates/package/download_test.cpp
        tests/updates/package/install_update_test.cpp
        tests/updates/package/update_fixtures.cpp
        tests/updates/leftovers_test.cpp
    )
    target_link_libraries(desktop_update_package_tests PRIVATE vorlamen_desktop_update_package
                                                               vorlamen_desktop_update_testing
                                                               vorlamen_vault_base
                                                               PkgConfig::HTTPLIB GTest::gtest_main)
    target_compile_definitions(desktop_update_package_tests PRIVATE
        VORLAMEN_UPDATE_DATA="${vorlamen_desktop_dir}/tests/updates/data")
    gtest_discover_tests(desktop_update_package_tests)
endif()
