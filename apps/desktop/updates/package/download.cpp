/*
 * Fetches an update package into memory, checks it against the update key and the version it
 * claims, and hands it to the installer. Data runs one way: download, signature check, name check,
 * install, and the first failure ends the run with a text for the caller. Nothing is passed to
 * install_update before both checks succeed. Key and signature both arrive as base64 text around a
 * minisign file and go through the same unwrapping.
 */
#include "updates/package/download.h"

#include <utility>

#include "platform/utf8.h"
#include "updates/package/minisign.h"
#include "updates/package/update_client.h"
#include "vault/base/encoding.h"

namespace vorlamen::updates {

namespace {

constexpr std::string_view unreadable_signature = "unreadable signature";
constexpr std::string_view too_big = "the update is too big to be one";
constexpr std::string_view file_field = "file:";
constexpr std::string_view package_prefix = "Vorlamen_";

std::string_view trimmed(std::string_view text) noexcept {
    constexpr std::string_view space = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    // Both ends are inclusive, hence the + 1: for " ab\n" the first is 1 and the last is 2, giving
    // a length of 2.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The minisign file inside a base64 text.
std::expected<std::string, std::string> minisign_text(std::string_view encoded) {
    // Surrounding whitespace, such as a final newline, is cut off before decoding. Bad base64 and
    // decoded bytes that are not UTF-8 give the same message.
    auto decoded = vault::decode_base64(trimmed(encoded));
    if (!decoded) {
        return std::unexpected(std::string(unreadable_signature));
    }
    std::string text(decoded->begin(), decoded->end());
    if (!platform::is_utf8(text)) {
        return std::unexpected(std::string(unreadable_signature));
    }
    return text;
}

}  // namespace

// Walks the tab-separated fields and returns the rest of the first one starting with "file:",
// which may be empty. The result points into `trusted_comment`, so that text must outlive it.
std::optional<std::string_view> signed_file_name(std::string_view trusted_comment) noexcept {
    std::size_t start = 0;
    while (start <= trusted_comment.size()) {
        std::size_t end = trusted_comment.find('\t', start);
        if (end == std::string_view::npos) {
            end = trusted_comment.size();
        }
        const std::string_view field = trusted_comment.substr(start, end - start);
        if (field.starts_with(file_field)) {
            return field.substr(file_field.size());
        }
        // After the last field, `end` is the size and `start` becomes size + 1, which ends the
        // loop. An empty comment is thus looked at once, as one empty field.
        start = end + 1;
    }
    return std::nullopt;
}

std::expected<void, std::string> check_package(std::string_view public_key,
                                               std::string_view signature, std::string_view version,
                                               std::span<const std::uint8_t> bytes) {
    auto key_text = minisign_text(public_key);
    if (!key_text) {
        return std::unexpected(std::move(key_text.error()));
    }
    auto signature_text = minisign_text(signature);
    if (!signature_text) {
        return std::unexpected(std::move(signature_text.error()));
    }
    auto key = read_minisign_key(*key_text);
    if (!key) {
        return std::unexpected(std::string(minisign_message(key.error())));
    }
    auto parsed = read_minisign_signature(*signature_text);
    if (!parsed) {
        return std::unexpected(std::string(minisign_message(parsed.error())));
    }
    // The signature is checked before the name is read: until it passes, the comment is only text
    // that came with the release.
    if (auto verified = verify_minisign(*key, *parsed, bytes); !verified) {
        return std::unexpected("the update's signature doesn't match: " +
                               std::string(minisign_message(verified.error())));
    }
    const std::optional<std::string_view> name = signed_file_name(parsed->trusted_comment);
    if (!name) {
        return std::unexpected("the update's signature names no file");
    }
    // "Vorlamen_" + the version + "_" + anything: a package made for 1.4.01 is not 1.4.0's.
    const std::size_t after = package_prefix.size() + version.size();
    // The size test comes first because it keeps the index `after` in range. For version 1.4.0
    // that is 9 + 5 = 14: "Vorlamen_1.4.0_x" has "_" there, while "Vorlamen_1.4.01_x" has "1" and
    // is refused.
    const bool made_for_version = name->size() > after && name->starts_with(package_prefix) &&
                                  name->substr(package_prefix.size(), version.size()) == version &&
                                  (*name)[after] == '_';
    if (!made_for_version) {
        return std::unexpected("the update is signed as " + std::string(*name) +
                               ", not as version " + std::string(version));
    }
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> fetch_verified_package(
    const Release& release, const UpdateSource& source, DownloadLimits limits) {
    auto client = build_update_client(package_timeout, source.ca_file);
    if (!client) {
        return std::unexpected(std::move(client.error()));
    }
    // The limit caps how much is held in memory; going over it gets its own message, other
    // failures pass on the client's text.
    auto body = client->get(release.url, limits.max_package_bytes);
    if (!body) {
        if (body.error().too_large) {
            return std::unexpected(std::string(too_big));
        }
        return std::unexpected(std::move(body.error().text));
    }
    // The signature covers the bytes, so the check needs the complete body.
    if (auto checked = check_package(source.public_key, release.signature, release.version, *body);
        !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    return std::move(*body);
}

std::expected<void, std::string> download_and_verify(const Release& release,
                                                     const std::filesystem::path& app_folder,
                                                     const UpdateSource& source,
                                                     DownloadLimits limits) {
    auto package = fetch_verified_package(release, source, limits);
    if (!package) {
        return std::unexpected(std::move(package.error()));
    }
    // The very bytes that were checked are moved on to the installer, with no second read in
    // between.
    return install_update(app_folder, std::move(*package));
}

}  // namespace vorlamen::updates
