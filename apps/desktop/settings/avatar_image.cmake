# `avatar_image`, the bounded decoder of people's pictures, on Qt Gui and the tile rules' PNG
# check (the fuzz build has it too).
include_guard(GLOBAL)
vorlamen_desktop_areas(icons/tile_rules)
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)

add_library(vorlamen_desktop_avatar_image settings/stores/avatar_image.cpp)
target_include_directories(vorlamen_desktop_avatar_image PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_avatar_image
    PUBLIC vorlamen_vault_base Qt6::Gui PRIVATE vorlamen_desktop_tile_rules)
