// The avatar's download path and the check that stands before the picture decoder, on arbitrary
// bytes. The check passes exactly the bytes that start with the PNG signature or the JPEG one (its
// start-of-image marker). The path, read back by a reader of its own, names the same user id (36
// lower-case characters) and the same version (decimal, no leading zero).
//
// Input: the user id (16 bytes), the version (eight bytes, little-endian), then the picture.

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sync/spaces/account_reads.h"

namespace {

using vorlamen::fuzz::require;

std::optional<vorlamen::vault::IdBytes> read_uuid(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    vorlamen::vault::IdBytes id{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const char c = text[i];
        int value = 0;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        id[at / 2] = static_cast<std::uint8_t>(id[at / 2] | (at % 2 == 0 ? value << 4 : value));
        ++at;
    }
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    fuzz::FuzzInput input(data, size);
    vault::IdBytes id{};
    const vault::ByteView id_bytes = input.bytes(id.size());
    std::copy(id_bytes.begin(), id_bytes.end(), id.begin());
    const std::uint64_t version = input.u64();
    const vault::ByteView picture = input.rest();

    const std::string path = sync::avatar_path(id, version);
    constexpr std::string_view head = "v1/users/";
    constexpr std::string_view middle = "/avatar?v=";
    require(path.starts_with(head) && path.size() > head.size() + 36 + middle.size());
    require(read_uuid(std::string_view(path).substr(head.size(), 36)) == id);
    require(std::string_view(path).substr(head.size() + 36, middle.size()) == middle);
    const std::string_view number = std::string_view(path).substr(head.size() + 36 + middle.size());
    require(number == "0" || number.front() != '0');
    std::uint64_t read_version = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), read_version);
    require(error == std::errc{} && end == number.data() + number.size() &&
            read_version == version);

    const std::string_view bytes = fuzz::FuzzInput::as_text(picture);
    const bool png = bytes.starts_with("\x89PNG\r\n\x1a\n");
    const bool jpeg = bytes.starts_with("\xff\xd8");
    require(sync::looks_like_picture(picture) == (png || jpeg));
    return 0;
}
