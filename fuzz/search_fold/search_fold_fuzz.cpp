// Search folding takes any text a vault or a search field holds, valid UTF-8 or not. From any
// bytes it gives valid UTF-8 that folding leaves as it is, and the offset form gives the same
// bytes with offsets that rise and each fall on a code point start of the input.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "vault/base/search_fold.h"
#include "vault/base/unicode.h"

using vorlamen::fuzz::require;

namespace {

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        std::size_t length = 0;
        std::uint32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, c = b & 0x07;
        } else {
            return false;
        }
        if (n - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SecretString folded = fold_for_search(text);
    require(valid_utf8(folded.view()));
    require(fold_for_search(folded.view()) == folded);

    // Appending keeps what the buffer held.
    SecretString appended("x");
    fold_for_search_into(text, appended);
    require(appended.view().substr(1) == folded.view() && appended.view().front() == 'x');

    const FoldedText with_offsets = fold_with_offsets(text);
    require(with_offsets.text == folded);
    require(with_offsets.offsets.size() == folded.size() + 1);
    require(with_offsets.offsets.back() == size);
    std::vector<bool> starts(size + 1, false);
    for (std::size_t at = 0; at < size; at += code_point_at(text, at).length) {
        starts[at] = true;
    }
    starts[size] = true;
    for (std::size_t i = 0; i < with_offsets.offsets.size(); ++i) {
        const std::size_t offset = with_offsets.offsets[i];
        require(offset <= size && starts[offset]);
        require(i == 0 || with_offsets.offsets[i - 1] <= offset);
    }
    return 0;
}
