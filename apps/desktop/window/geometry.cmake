# The Qt-free arithmetic of window chrome: the rounded outline, the shadow raster and its
# constants, sizes and placement, and the animation curves. Fuzz and bench targets link it
# without Qt.
include_guard(GLOBAL)

add_library(vorlamen_desktop_window_geometry
    window/geometry/outline.cpp
    window/geometry/shadow.cpp
    window/geometry/sizing.cpp
    window/geometry/easing.cpp
)
target_include_directories(vorlamen_desktop_window_geometry PUBLIC ${vorlamen_desktop_dir})

if(VORLAMEN_TESTS AND TARGET Qt6::Gui)
    vorlamen_desktop_test_program(desktop_window_geometry_tests
        SOURCES tests/window/geometry/outline_test.cpp
                tests/window/geometry/shadow_test.cpp
                tests/window/geometry/sizing_test.cpp
                tests/window/geometry/easing_test.cpp
        LINK vorlamen_desktop_window_geometry Qt6::Gui)

    # The raster and the curves beside a second implementation in Python, written apart from
    # the C++ one: the dump program prints ours, the script computes its own and compares.
    add_executable(window_geometry_dump tests/window/geometry/geometry_dump.cpp)
    target_link_libraries(window_geometry_dump PRIVATE vorlamen_desktop_window_geometry)
    add_test(NAME desktop_window_geometry_reference
        COMMAND /usr/bin/python3 ${vorlamen_desktop_dir}/tests/window/geometry/reference_check.py
                $<TARGET_FILE:window_geometry_dump>)
endif()
