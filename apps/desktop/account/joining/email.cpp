/*
 * Tests the encoding first, then walks the code points for white space, and last checks where the
 * "@" and the domain's first dot stand.
 */
#include "account/joining/email.h"

#include "platform/utf8.h"
#include "vault/base/unicode.h"

namespace vorlamen::account::joining {

bool looks_like_email(std::string_view text) noexcept {
    if (!platform::is_utf8(text)) {
        return false;
    }
    for (std::size_t at = 0; at < text.size();) {
        const auto point = vault::code_point_at(text, at);
        if (vault::is_white_space(point.value)) {
            return false;
        }
        at += point.length;
    }
    const auto at_sign = text.find('@');
    if (at_sign == std::string_view::npos || at_sign == 0 ||
        text.find('@', at_sign + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view domain = text.substr(at_sign + 1);
    const auto dot = domain.find('.');
    return dot != std::string_view::npos && dot != 0 && dot != domain.size() - 1;
}

}  // namespace vorlamen::account::joining
