# The requests the features make of each other through the application: the lock screen inside
# the command window, the browser pairing prompt, the bridge's fills and page requests, and the
# settings window's view of the bridge. Below the features, above the window chrome.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework base/i18n)

add_library(vorlamen_desktop_requests
    shared/requests/pairing_prompt.cpp
    shared/requests/page_request.cpp
    shared/requests/app_requests.cpp
)
target_link_libraries(vorlamen_desktop_requests
    PUBLIC vorlamen_desktop_framework vorlamen_vault_base vorlamen_vault_web Qt6::Widgets
    PRIVATE vorlamen_desktop_i18n PkgConfig::ICU)
