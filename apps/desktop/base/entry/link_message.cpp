/*
 * Packs a batch of links into one message for the running copy, unpacks it there, and wipes
 * strings that held links. `encode_link_message` stops at the first link that doesn't fit, whereas
 * `read_link_message` refuses the whole message over one bad part. Both keep to the same limits,
 * so the reader accepts whatever the encoder makes from UTF-8 links.
 */
#include "base/entry/link_message.h"

#include <sodium.h>

#include <cstdint>

#include "platform/utf8.h"

namespace vorlamen {
namespace {

constexpr std::size_t length_bytes = 4;

}  // namespace

std::string encode_link_message(const OpenedLinks& links) {
    std::string message(1, request_byte(InstanceRequest::OpenLinks));
    std::size_t taken = 0;
    for (const std::string& link : links) {
        if (taken == max_opened_links || link.size() > max_link_bytes ||
            message.size() + length_bytes + link.size() > max_link_message_bytes) {
            break;
        }
        const auto length = static_cast<std::uint32_t>(link.size());
        // Low byte first: a length of 300 (0x12c) is written as 2c 01 00 00.
        for (std::size_t shift = 0; shift < 32; shift += 8) {
            message += static_cast<char>((length >> shift) & 0xff);
        }
        message += link;
        ++taken;
    }
    return message;
}

std::optional<OpenedLinks> read_link_message(std::string_view message) {
    if (message.empty() || message.size() > max_link_message_bytes ||
        message.front() != request_byte(InstanceRequest::OpenLinks)) {
        return std::nullopt;
    }
    std::string_view rest = message.substr(1);
    OpenedLinks links;
    while (!rest.empty()) {
        if (rest.size() < length_bytes || links.size() == max_opened_links) {
            return std::nullopt;
        }
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < length_bytes; ++i) {
            // The step through `unsigned char` matters where `char` is signed: 0xff would
            // otherwise widen to 0xffffffff and set the higher bytes too.
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
        }
        rest.remove_prefix(length_bytes);
        // Has to come before `substr`, which would quietly shorten a link that claims more bytes
        // than are left.
        if (length > max_link_bytes || length > rest.size()) {
            return std::nullopt;
        }
        const std::string_view link = rest.substr(0, length);
        if (!platform::is_utf8(link)) {
            return std::nullopt;
        }
        links.emplace_back(link);
        rest.remove_prefix(length);
    }
    return links;
}

void wipe_text(std::string& text) noexcept {
    // Must run before `clear`, after which the size is zero and nothing would be overwritten.
    sodium_memzero(text.data(), text.size());
    text.clear();
}

void wipe_links(OpenedLinks& links) noexcept {
    for (std::string& link : links) {
        wipe_text(link);
    }
    links.clear();
}

}  // namespace vorlamen
