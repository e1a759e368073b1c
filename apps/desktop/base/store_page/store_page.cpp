/*
 * Builds the extension's store address and hands web addresses to a browser as a separate,
 * detached process. Every opening path ends in `start_detached`, and problems travel back as text
 * in `std::expected`. Only `open_store_page_in_browser` returns nothing, so it logs the text
 * itself. Success means the program was started, not that a page was shown.
 */
#include "base/store_page/store_page.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "platform/log.h"

namespace vorlamen::shell::store_page {
namespace {

constexpr std::string_view failure = "could not open the Chrome Web Store";

// Starts `program` with `address` as its only argument, detached: no shell reads either, and
// the program double-forks, so no child is left to wait for.
std::expected<void, std::string> start_detached(const QString& program,
                                                const std::string& address) {
    // The object may go out of scope at once, since a detached process is not tied to it.
    QProcess process;
    process.setProgram(program);
    process.setArguments({QString::fromStdString(address)});
    if (!process.startDetached()) {
        return std::unexpected(process.errorString().toStdString());
    }
    return {};
}

}  // namespace

StorePage built_in_store_page() noexcept {
    return {VORLAMEN_STORE_PAGE_PREFIX, VORLAMEN_EXTENSION_ID};
}

std::expected<std::string, std::string> store_page_address(const StorePage& page) {
    if (page.extension_id.empty()) {
        return std::unexpected(std::string("no extension id is set for this build"));
    }
    std::string address(page.prefix);
    address += page.extension_id;
    return address;
}

std::expected<void, std::string> open_extension_store_page(const StorePage& page) {
    auto address = store_page_address(page);
    if (!address) {
        return std::unexpected(address.error());
    }
    return start_detached(QStringLiteral("xdg-open"), *address);
}

std::expected<void, std::string> open_address(std::string_view address) {
    const bool web = address.starts_with("https://") || address.starts_with("http://");
    if (!web) {
        return std::unexpected(std::string("not a web address"));
    }
    return start_detached(QStringLiteral("xdg-open"), std::string(address));
}

void open_store_page_in_browser(std::uint8_t id, std::span<const BrowserEntry> browsers,
                                const StorePage& page) {
    // The first entry wins should two share an identifier. An unknown one returns without a log
    // line.
    const auto entry = std::ranges::find(browsers, id, &BrowserEntry::id);
    if (entry == browsers.end()) {
        return;
    }
    std::expected<void, std::string> opened;
    if (!entry->program) {
        // An entry without a program goes through `xdg-open`, which picks the default browser.
        opened = open_extension_store_page(page);
    } else if (auto address = store_page_address(page)) {
        // The path is kept as bytes, and `decodeName` turns it into a `QString` by Qt's rules for
        // file names, the form `QProcess` expects.
        opened =
            start_detached(QFile::decodeName(QByteArray::fromStdString(*entry->program)), *address);
    } else {
        // `address` from the condition above is still in scope here and holds the reason it could
        // not be built.
        opened = std::unexpected(address.error());
    }
    if (!opened) {
        platform::log_failure(failure, opened.error());
    }
}

}  // namespace vorlamen::shell::store_page
