/*
 * Imports one-time-code entries from a link, either a single account or a migration payload that
 * may carry several. import_otpauth_links parses the text and picks a reader by scheme; the
 * migration path goes from base64 to protobuf fields to one Parameters per message, and both paths
 * finish with a checked TotpRecord and a split label. Failures are not reported as errors: an
 * unusable link gives an empty list, and an unusable migration entry is left out while the others
 * are kept.
 */
#include <optional>

#include "totp_internal.h"
#include "vault/base/ascii.h"
#include "vault/base/encoding.h"
#include "vault/base/unicode.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

// The settings of one migration parameter message, before it becomes an entry.
struct Parameters {
    SecretBytes secret;
    SecretString name;
    SecretString issuer;
    // These defaults stand when the message leaves the field out: SHA1, 6 digits, not
    // counter-based.
    TotpAlgorithm algorithm = TotpAlgorithm::SHA1;
    std::uint8_t digits = 6;
    bool counter_based = false;
};

// Nothing when the message holds a value outside the format's set.
std::optional<Parameters> read_parameters(ByteView message) {
    // Unlisted field numbers, and listed ones with another wire type, are passed over. When a
    // field repeats, the last one wins.
    Parameters read;
    while (const auto field = next_field(message)) {
        const bool bytes = field->wire_type == WireType::LengthDelimited;
        const bool varint = field->wire_type == WireType::Varint;
        if (field->number == 1 && bytes) {
            read.secret = SecretBytes(field->bytes);
        } else if (field->number == 2 && bytes) {
            read.name = totp_detail::valid_utf8(
                {reinterpret_cast<const char*>(field->bytes.data()), field->bytes.size()});
        } else if (field->number == 3 && bytes) {
            read.issuer = totp_detail::valid_utf8(
                {reinterpret_cast<const char*>(field->bytes.data()), field->bytes.size()});
        } else if (field->number == 4 && varint) {
            // An unset 0 counts as SHA1. A value of 4 or more rejects the whole message, since
            // codes made with a guessed algorithm would be wrong.
            switch (field->value) {
                case 0:
                case 1:
                    read.algorithm = TotpAlgorithm::SHA1;
                    break;
                case 2:
                    read.algorithm = TotpAlgorithm::SHA256;
                    break;
                case 3:
                    read.algorithm = TotpAlgorithm::SHA512;
                    break;
                default:
                    return std::nullopt;
            }
        } else if (field->number == 5 && varint) {
            if (field->value > 2) {
                return std::nullopt;
            }
            // The field is a code, not a digit count: 2 means 8 digits, while 0 and 1 mean 6.
            read.digits = field->value == 2 ? 8 : 6;
        } else if (field->number == 6 && varint) {
            read.counter_based = field->value == 1;
        }
    }
    return read;
}

// Appends to entries. The payload view is taken by value, so next_field shortens this copy and not
// the caller's view.
void read_migration_payload(ByteView payload, std::vector<OtpauthEntry>& entries) {
    while (const auto field = next_field(payload)) {
        if (field->number != 1 || field->wire_type != WireType::LengthDelimited) {
            continue;
        }
        auto parameters = read_parameters(field->bytes);
        // Counter-based entries are dropped because TotpRecord works from a time period, and an
        // entry without a secret can produce no code.
        if (!parameters || parameters->counter_based || parameters->secret.empty()) {
            continue;
        }
        // No period is read from the message, so 30 seconds is fixed here.
        auto record = TotpRecord::make(std::move(parameters->secret), parameters->algorithm,
                                       parameters->digits, 30);
        if (!record) {
            continue;  // the format's values always pass; kept for safety
        }
        auto label = totp_detail::split_label(parameters->name.view());
        const std::string_view issuer = trim(parameters->issuer.view());
        // A non-blank issuer field beats the one in the name: name "Acme:bob" with issuer "Acme
        // Inc" gives "Acme Inc" and "bob". A blank one keeps "Acme".
        if (!issuer.empty()) {
            label.issuer = SecretString(issuer);
        }
        entries.push_back({std::move(label.issuer), std::move(label.account), std::move(*record)});
    }
}

std::vector<OtpauthEntry> read_otpauth(const totp_detail::ParsedLink& link) {
    const Url& url = link.url;
    // Without a valid record the label is of no use, so this check comes first.
    auto record = totp_detail::record_from_link(link);
    if (!record) {
        return {};
    }
    std::string_view path = url.path;
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    // Decoded before the split, so an escaped colon separates too: "Acme%3Abob" gives "Acme" and
    // "bob".
    const SecretString label = totp_detail::percent_decode_text(path);
    auto parts = totp_detail::split_label(label.view());

    for (const auto& [key, value] : link.query) {
        if (equals_ignoring_ascii_case(key, "issuer")) {
            const std::string_view issuer = trim(value.view());
            if (!issuer.empty()) {
                parts.issuer = SecretString(issuer);
            }
            // The first issuer pair decides, even a blank one: with "issuer=&issuer=X" the label's
            // issuer stays.
            break;
        }
    }

    std::vector<OtpauthEntry> entries;
    entries.push_back({std::move(parts.issuer), std::move(parts.account), std::move(*record)});
    return entries;
}

std::vector<OtpauthEntry> read_migration(const totp_detail::ParsedLink& link) {
    std::vector<OtpauthEntry> entries;
    for (const auto& [key, value] : link.query) {
        if (key != "data") {
            continue;
        }
        const auto payload = decode_base64_secret(trim(value.view()));
        if (payload) {
            read_migration_payload(payload->span(), entries);
        }
        // The first "data" pair is the one used, even if its base64 does not decode; the list is
        // then empty.
        break;
    }
    return entries;
}

}  // namespace

// Looks at the text before the first ":" and parses nothing, so true does not promise that an
// import finds entries. Text without a colon is compared whole.
bool is_one_time_code_link(std::string_view text) noexcept {
    const std::string_view scheme = text.substr(0, text.find(':'));
    return equals_ignoring_ascii_case(scheme, "otpauth") ||
           equals_ignoring_ascii_case(scheme, "otpauth-migration");
}

std::vector<OtpauthEntry> import_otpauth_links(std::string_view text) {
    auto link = totp_detail::parse_link(trim(text));
    if (!link) {
        return {};
    }
    std::vector<OtpauthEntry> entries;
    if (link->url.scheme == "otpauth") {
        entries = read_otpauth(*link);
    } else if (link->url.scheme == "otpauth-migration") {
        entries = read_migration(*link);
    }
    // Must follow the readers, since read_otpauth works on a view into the URL's path. The entries
    // hold their own strings by now.
    totp_detail::wipe(link->url);
    return entries;
}

}  // namespace vorlamen::vault
