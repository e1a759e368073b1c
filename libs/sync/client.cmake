# The client area of libs/sync: the HTTPS transport over libcurl, the API client (requests, the
# answer rule and the send operations), the one reader of API records, client errors and the
# account service's run time.
include_guard(GLOBAL)

# GLOBAL: the benchmarks link them beside our code.
find_package(CURL REQUIRED GLOBAL)
find_package(nlohmann_json REQUIRED GLOBAL)
# Boost.Asio (header-only) for the run time.
find_package(Boost 1.74 REQUIRED)

add_library(vorlamen_sync_client
    src/client/client_error.cpp
    src/client/api_runtime.cpp
    src/client/record_reader.cpp
    src/client/transport.cpp
    src/client/api_client.cpp
)
target_include_directories(vorlamen_sync_client PUBLIC include)
target_link_libraries(vorlamen_sync_client
    PUBLIC vorlamen_vault_base vorlamen_vault_web vorlamen_vault_item_reader
           nlohmann_json::nlohmann_json Boost::headers CURL::libcurl
    PRIVATE vorlamen_platform PkgConfig::SODIUM)

if(VORLAMEN_TESTS)
    # The dev server process and its fixtures, for the tests of every sync area and of the
    # programs above the library. Its include folder holds all of sync's test support.
    add_library(vorlamen_sync_dev_server STATIC testing/src/dev_server.cpp)
    target_include_directories(vorlamen_sync_dev_server PUBLIC testing/include)
    target_link_libraries(vorlamen_sync_dev_server
        PUBLIC vorlamen_sync_client vorlamen_vault_web nlohmann_json::nlohmann_json GTest::gtest
        PRIVATE PkgConfig::HTTPLIB)
    target_compile_definitions(vorlamen_sync_dev_server PRIVATE
        VORLAMEN_SYSTEM_PYTHON="${VORLAMEN_SYSTEM_PYTHON}"
        VORLAMEN_DEV_SERVER="${VORLAMEN_DEV_SERVER}")

    add_executable(sync_client_tests
        tests/client/client_error_test.cpp
    )
    target_link_libraries(sync_client_tests PRIVATE vorlamen_sync_client GTest::gtest_main)
    gtest_discover_tests(sync_client_tests)
endif()
