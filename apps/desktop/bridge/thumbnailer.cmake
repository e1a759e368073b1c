# The identity avatars' thumbnails for the browser bridge, on Qt Gui alone behind the bridge's
# thumbnailer interface (the fuzz build has it too).
include_guard(GLOBAL)
vorlamen_desktop_areas(framework/picture_bound icons/tile_rules)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)

add_library(vorlamen_desktop_thumbnailer bridge/qt_thumbnailer.cpp)
target_include_directories(vorlamen_desktop_thumbnailer PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_thumbnailer
    PUBLIC vorlamen_bridge Qt6::Gui
    PRIVATE vorlamen_desktop_picture_bound vorlamen_desktop_tile_rules)
