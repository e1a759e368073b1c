/*
 * Turns an e-mail, an optional name and a 16-byte key into a link, and that link into a grid of
 * modules. add_phone_code runs the two steps in a row, and an encoder failure reaches the caller
 * as an empty optional. qr_drawing stands apart and works only from numbers, placing a grid of a
 * given width on a canvas.
 */
#include "settings/dialogs/add_phone_code.h"

#include <qrencode.h>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "vault/base/unicode.h"
#include "vault/crypto/code_text.h"

namespace vorlamen::settings {

namespace {

constexpr std::size_t quiet_modules = 4;

bool unreserved(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' || byte == '_';
}

void append_encoded(vault::SecretString& out, std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : value) {
        // Without the unsigned cast, a byte of 0x80 or more could be a negative char, and the
        // shift below would index before the table. "é" in UTF-8 becomes "%C3%A9", and "+" becomes
        // "%2B", so it cannot be read back as a space.
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte)) {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0f]);
        }
    }
}

}  // namespace

vault::SecretString add_device_link(std::string_view email, std::optional<std::string_view> name,
                                    std::span<const std::uint8_t, 16> key) {
    vault::SecretString link;
    link.reserve(512);
    link.append("vorlamen://add-device?email=");
    append_encoded(link, vault::trim(email));
    if (name.has_value()) {
        const std::string_view trimmed = vault::trim(*name);
        if (!trimmed.empty()) {
            link.append("&name=");
            append_encoded(link, trimmed);
        }
    }
    link.append("&key=");
    const vault::SecretString key_text = vault::format_secret_key(key, vault::secret_key_prefix);
    append_encoded(link, key_text.view());
    return link;
}

std::optional<QrCode> encode_qr_code(const vault::SecretString& text) {
    // The encoder wants a terminated string; the copy is wiped like the text.
    vault::SecretString terminated(text.view());
    terminated.push_back('\0');
    // The encoder's own bit buffers hold the text too while it works and are freed unwiped:
    // the library offers no hook to clear them.
    QRcode* code = QRcode_encodeString(terminated.data(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (code == nullptr) {
        return std::nullopt;
    }
    const auto width = static_cast<std::size_t>(std::max(code->width, 0));
    QrCode result{.width = width, .modules = vault::SecretBytes(width * width)};
    for (std::size_t i = 0; i < width * width; ++i) {
        // Only the lowest bit tells dark from light; libqrencode keeps other facts about the
        // module in the higher bits.
        result.modules[i] = code->data[i] & 1U;
    }
    // sodium_memzero is not optimised away, as a plain memset just before a free may be.
    sodium_memzero(code->data, width * width);
    QRcode_free(code);
    return result;
}

std::optional<QrCode> add_phone_code(std::string_view email, std::optional<std::string_view> name,
                                     std::span<const std::uint8_t, 16> key) {
    const vault::SecretString link = add_device_link(email, name, key);
    return encode_qr_code(link);
}

QrDrawing qr_drawing(std::size_t width, int canvas) noexcept {
    const auto quiet = static_cast<long long>(width + 2 * quiet_modules);
    // Whole pixels keep the modules equal in size. Width 33 on 248 px: 41 modules with the quiet
    // zone, 6 px each, side 246, corner 1. A canvas of 30 px still gets 1 px modules, so side 41
    // overhangs and the corner is -6.
    const long long module = std::max(1LL, static_cast<long long>(canvas) / quiet);
    const long long side = quiet * module;
    const long long corner = std::llround(static_cast<double>(canvas - side) / 2.0);
    return {.module = static_cast<int>(module),
            .side = static_cast<int>(side),
            .corner = static_cast<int>(corner)};
}

}  // namespace vorlamen::settings
