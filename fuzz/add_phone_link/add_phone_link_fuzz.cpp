// The add-device link and its QR grid over arbitrary e-mail, name and key bytes. The key pair is
// always last with its 33 characters, every value byte is encoded (no space, "&" or "=" of its
// own), and the grid is a code of a full QR version or none, never a crash.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/dialogs/add_phone_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    fuzz::FuzzInput input(data, size);
    std::array<std::uint8_t, 16> key{};
    const vault::ByteView key_bytes = input.bytes(key.size());
    std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
    const std::uint8_t flags = input.byte();
    const std::string_view email = input.sized_text();
    std::optional<std::string_view> name;
    if ((flags & 1) != 0) {
        name = input.rest_text();
    }

    const vault::SecretString link = settings::add_device_link(email, name, key);
    const std::string_view text = link.view();
    fuzz::require(text.starts_with("vorlamen://add-device?email="));
    const std::size_t key_at = text.rfind("&key=");
    fuzz::require(key_at != std::string_view::npos);
    fuzz::require(text.size() - key_at - 5 == 33);
    fuzz::require(text.substr(key_at + 5).starts_with("V1-"));
    const std::string_view query = text.substr(22);
    fuzz::require(std::count(query.begin(), query.end(), '=') ==
                  std::count(query.begin(), query.end(), '&') + 1);
    fuzz::require(std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f;
    }));

    if (const std::optional<settings::QrCode> code = settings::encode_qr_code(link)) {
        fuzz::require(code->width >= 21 && code->width <= 177 && (code->width - 17) % 4 == 0);
        fuzz::require(code->modules.size() == code->width * code->width);
        fuzz::require(std::all_of(code->modules.span().begin(), code->modules.span().end(),
                                  [](std::uint8_t m) { return m <= 1; }));
    }
    return 0;
}
