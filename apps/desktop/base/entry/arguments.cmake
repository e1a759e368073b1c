# The Qt-free part of the program entry: the command line, the link message between copies and
# the server address rule, which read outside input. The fuzz build links it without Qt.
include_guard(GLOBAL)

set(VORLAMEN_API_BASE_URL "https://api.vorlamen.example/" CACHE STRING
    "The server's address built into the program")

add_library(vorlamen_desktop_entry_arguments
    base/entry/command_line.cpp
    base/entry/data_folder.cpp
    base/entry/link_message.cpp
)
target_compile_definitions(vorlamen_desktop_entry_arguments PRIVATE
    VORLAMEN_API_BASE_URL="${VORLAMEN_API_BASE_URL}")
target_include_directories(vorlamen_desktop_entry_arguments PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_entry_arguments PUBLIC vorlamen_platform vorlamen_vault_web
    PRIVATE vorlamen_vault_totp PkgConfig::SODIUM)
