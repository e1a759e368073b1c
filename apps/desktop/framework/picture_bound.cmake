# The program's one allocation limit for Qt's picture readers and the decoded size of a picture
# from its header, on Qt Gui alone (the fuzz build has it too).
include_guard(GLOBAL)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)

add_library(vorlamen_desktop_picture_bound framework/picture_bound.cpp)
target_include_directories(vorlamen_desktop_picture_bound PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_picture_bound PUBLIC Qt6::Gui)
