#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "vault/base/secret.h"

// The add-device link a phone scans to join the account, and its QR code. The link carries the
// account key, so the link and the module grid live in wiping buffers.
namespace vorlamen::settings {

// A QR code: `width` modules a side, one byte per module in row order, 1 dark and 0 light.
struct QrCode {
    std::size_t width = 0;
    vault::SecretBytes modules;

    [[nodiscard]] bool dark(std::size_t row, std::size_t column) const noexcept {
        return modules[row * width + column] != 0;
    }
};

// "vorlamen://add-device?email=…[&name=…]&key=V1-…": the e-mail and the name trimmed of
// Unicode white space, the name pair left out when nothing is left of it, each value
// form-urlencoded byte by byte (ASCII letters, digits and "*-._" as they are, space "+", every
// other byte "%XX" in upper case). The key text is wiped once copied in.
[[nodiscard]] vault::SecretString add_device_link(std::string_view email,
                                                  std::optional<std::string_view> name,
                                                  std::span<const std::uint8_t, 16> key);

// The QR code of `text` at error-correction level M in the smallest version that holds it, or
// none when the text does not fit version 40 (or the encoder fails). The encoder's module
// buffer is wiped before it is freed.
[[nodiscard]] std::optional<QrCode> encode_qr_code(const vault::SecretString& text);

// The link's code for `key`, the link wiped before returning.
[[nodiscard]] std::optional<QrCode> add_phone_code(std::string_view email,
                                                   std::optional<std::string_view> name,
                                                   std::span<const std::uint8_t, 16> key);

// Where a code of `width` modules is drawn in a square canvas of `canvas` px: the module size
// (the largest that fits the code and its 4-module quiet zone, at least 1), the drawn side and
// its top-left corner, which centres it (rounded to the nearest pixel).
struct QrDrawing {
    int module = 1;
    int side = 0;
    int corner = 0;
    friend bool operator==(const QrDrawing&, const QrDrawing&) = default;
};
[[nodiscard]] QrDrawing qr_drawing(std::size_t width, int canvas = 248) noexcept;

}  // namespace vorlamen::settings
