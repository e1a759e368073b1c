#pragma once

// Helpers shared by the one-time-code readers.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"
#include "vault/item/totp_record.h"
#include "vault/web/url.h"

namespace vorlamen::vault::totp_detail {

// Zeroes the whole buffer of a plain string that held part of a link, then empties it.
void wipe(std::string& text) noexcept;
void wipe(Url& url) noexcept;

// Percent-decoding ("%" and two hex digits give a byte; any other "%" stays), then UTF-8 with
// every ill-formed sequence read as U+FFFD as the Encoding Standard's decoder reads it.
[[nodiscard]] SecretString percent_decode_text(std::string_view text);
[[nodiscard]] SecretString valid_utf8(std::string_view bytes);

// An issuer and account from a label or a migration entry's name: split at the first ":", each
// side trimmed; without ":" the issuer is empty and the account is the trimmed text.
struct LabelParts {
    SecretString issuer;
    SecretString account;
};
[[nodiscard]] LabelParts split_label(std::string_view label);

// A link whose query, which carries the secret, never passes through the URL parser's plain
// buffers: the text before the first "?" is parsed as a URL (without a query), and the query,
// up to a "#", is read straight into secret form pairs. Nothing when the first part does not
// parse.
struct ParsedLink {
    Url url;
    std::vector<SecretFormPair> query;
};
[[nodiscard]] std::optional<ParsedLink> parse_link(std::string_view text);

// `read_otpauth_uri` on a link already parsed. Changes nothing.
[[nodiscard]] std::expected<TotpRecord, TotpError> record_from_link(const ParsedLink& link);

}  // namespace vorlamen::vault::totp_detail
