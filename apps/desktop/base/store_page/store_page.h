#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Opening the browser extension's page in the web store, where the user adds the extension.
namespace vorlamen::shell::store_page {

// The store's page of one extension: an https address ending in "detail/", and the extension's
// identifier (32 letters "a" to "p"; empty when the build sets none).
struct StorePage {
    std::string_view prefix;
    std::string_view extension_id;
};

// The page this build was configured with.
[[nodiscard]] StorePage built_in_store_page() noexcept;

// The page's address, prefix then identifier. Fails with "no extension id is set for this build"
// when the identifier is empty.
[[nodiscard]] std::expected<std::string, std::string> store_page_address(const StorePage& page);

// Opens the page in the desktop's default browser (`xdg-open` with the address as its one
// argument), never waiting for it. Fails with the text of why the program did not start.
[[nodiscard]] std::expected<void, std::string> open_extension_store_page(
    const StorePage& page = built_in_store_page());

// Opens `address` in the desktop's default browser (`xdg-open` with the address as its one
// argument, never through a shell), never waiting for it. Only http and https addresses are
// opened; any other fails with "not a web address". Fails with the text of why the program did
// not start.
[[nodiscard]] std::expected<void, std::string> open_address(std::string_view address);

// A browser the user may install the extension in: its identifier, and its program when known
// (none: the default browser). The program's path is any bytes, passed on as it is.
struct BrowserEntry {
    std::uint8_t id = 0;
    std::optional<std::string> program;
};

// Opens the page in the browser of `browsers` whose identifier is `id` (none: nothing): the
// default browser, or the entry's program with the address as its only argument, never waiting
// for it. A failed start writes "vorlamen: could not open the Chrome Web Store: " and why to
// standard error; nothing is shown.
void open_store_page_in_browser(std::uint8_t id, std::span<const BrowserEntry> browsers,
                                const StorePage& page = built_in_store_page());

}  // namespace vorlamen::shell::store_page
