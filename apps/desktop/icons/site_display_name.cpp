#include "icons/site_display_name.h"

#include <unicode/uidna.h>

#include <climits>
#include <string_view>

#include "icons/site_name.h"
#include "vault/base/unicode.h"
#include "vault/web/url.h"

namespace vorlamen::command::form {
namespace {

// `text` with every invalid sequence replaced by U+FFFD, so the result is always valid UTF-8.
std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, at);
        if (point.value == 0xFFFD && point.length == 1) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text.substr(at, point.length));
        }
        at += point.length;
    }
    return out;
}

// The URL parser's options for decoding: UTS #46 nontransitional with the bidi and joiner
// checks, so a label reads back as the parser read it.
const UIDNA* label_decoder() noexcept {
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    return instance;
}

// The label shown in Unicode when it is a valid "xn--" label; otherwise as it is.
std::string decoded_label(std::string_view label) {
    if (!label.starts_with("xn--") || label.size() > 255) {
        return std::string(label);
    }
    const UIDNA* idna = label_decoder();
    if (idna == nullptr) {
        return std::string(label);
    }
    std::string out(label.size() * 4 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_labelToUnicodeUTF8(idna, label.data(), static_cast<int32_t>(label.size()), out.data(),
                                 static_cast<int32_t>(out.size()), &info, &status);
    if (U_FAILURE(status) || info.errors != 0 || length <= 0) {
        return std::string(label);
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

std::optional<std::string> site_display_name(const vault::SiteIcon& icon) {
    if (icon.name) {
        const std::string name = valid_utf8(*icon.name);
        const std::string_view trimmed = vault::trim(name);
        if (!trimmed.empty()) {
            return std::string(trimmed);
        }
    }
    const std::string text = "https://" + icon.site + "/";
    const auto parsed = vault::parse_url(text);
    if (!parsed) {
        return std::nullopt;
    }
    const std::optional<std::string> label = site_name(*parsed);
    if (!label || label->empty()) {
        return std::nullopt;
    }
    std::string shown = decoded_label(*label);
    // An ASCII letter needs no case tables.
    if (static_cast<unsigned char>(shown[0]) < 0x80) {
        if (shown[0] >= 'a' && shown[0] <= 'z') {
            shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
        }
        return shown;
    }
    const vault::CodePoint first = vault::code_point_at(shown, 0);
    const vault::SecretString upper =
        vault::to_upper_case(std::string_view(shown).substr(0, first.length));
    return std::string(upper.view()) + shown.substr(first.length);
}

}  // namespace vorlamen::command::form
