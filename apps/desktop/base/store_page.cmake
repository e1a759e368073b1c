# Opening the browser extension's page in the web store: in the default browser through
# xdg-open, or in a browser the user chose. Qt Core only; below the views that offer it.
include_guard(GLOBAL)

set(VORLAMEN_STORE_PAGE_PREFIX "https://chromewebstore.google.com/detail/" CACHE STRING
    "The web store's address of an extension page, before the extension's identifier")
set(VORLAMEN_EXTENSION_ID "" CACHE STRING
    "The browser extension's identifier in the web store (32 letters a-p); empty: none")
if(NOT VORLAMEN_STORE_PAGE_PREFIX MATCHES "^https://[^/]+/(.*/)?detail/$")
    message(FATAL_ERROR "VORLAMEN_STORE_PAGE_PREFIX must be an https address ending in detail/")
endif()
if(NOT VORLAMEN_EXTENSION_ID STREQUAL "" AND NOT VORLAMEN_EXTENSION_ID MATCHES "^[a-p]+$")
    message(FATAL_ERROR "VORLAMEN_EXTENSION_ID must be 32 letters a-p")
endif()
string(LENGTH "${VORLAMEN_EXTENSION_ID}" vorlamen_extension_id_length)
if(NOT vorlamen_extension_id_length EQUAL 0 AND NOT vorlamen_extension_id_length EQUAL 32)
    message(FATAL_ERROR "VORLAMEN_EXTENSION_ID must be 32 letters a-p")
endif()

add_library(vorlamen_desktop_store_page base/store_page/store_page.cpp)
target_link_libraries(vorlamen_desktop_store_page PUBLIC Qt6::Core PRIVATE vorlamen_platform)
target_include_directories(vorlamen_desktop_store_page PUBLIC ${vorlamen_desktop_dir})
target_compile_definitions(vorlamen_desktop_store_page PRIVATE
    VORLAMEN_STORE_PAGE_PREFIX="${VORLAMEN_STORE_PAGE_PREFIX}"
    VORLAMEN_EXTENSION_ID="${VORLAMEN_EXTENSION_ID}")

if(VORLAMEN_TESTS)
    vorlamen_desktop_test_program(desktop_store_page_tests
        SOURCES tests/base/store_page/store_page_test.cpp
        LINK vorlamen_desktop_store_page)
endif()
