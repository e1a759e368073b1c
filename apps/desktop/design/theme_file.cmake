# The Qt-free reading of the theme file: strict JSON (no repeated key, bounded depth) and the
# program's own view of the themes and their colour texts. The fuzz build links it without Qt.
include_guard(GLOBAL)

add_library(vorlamen_desktop_theme_file
    design/kit/strict_json.cpp
    design/theme_file.cpp
)
target_include_directories(vorlamen_desktop_theme_file PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_theme_file PUBLIC nlohmann_json::nlohmann_json)
