# What the links opened with the program ask for, without Qt: the fuzz build links it too.
include_guard(GLOBAL)

add_library(vorlamen_desktop_link_rules
    app/links/link_rules.cpp
)
target_include_directories(vorlamen_desktop_link_rules PUBLIC ${vorlamen_desktop_dir})
target_link_libraries(vorlamen_desktop_link_rules
    PUBLIC vorlamen_vault_totp
    PRIVATE vorlamen_vault_web vorlamen_vault_base)
