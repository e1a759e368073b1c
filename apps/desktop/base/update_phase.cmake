# Updates: the `Updates` global with its phase.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework)

vorlamen_desktop_areas(updates/package)

add_library(vorlamen_desktop_updates
    base/update_phase.cpp
)
target_link_libraries(vorlamen_desktop_updates PUBLIC vorlamen_desktop_framework vorlamen_platform
                                                      vorlamen_desktop_update_package)

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_updates_tests
        SOURCES tests/base/update_phase_test.cpp
        LINK vorlamen_desktop_updates)
endif()
