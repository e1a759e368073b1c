# Registering the native messaging host with the user's browsers: the manifests under the XDG
# config folder (Qt-free).
include_guard(GLOBAL)

add_library(vorlamen_desktop_host_registration STATIC bridge/native_host_registration.cpp)
target_include_directories(vorlamen_desktop_host_registration PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_host_registration
    PRIVATE vorlamen_platform vorlamen_vault_item_reader)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_host_registration_tests
        SOURCES tests/bridge/native_host_registration_test.cpp
        LINK vorlamen_desktop_host_registration vorlamen_platform)
endif()
