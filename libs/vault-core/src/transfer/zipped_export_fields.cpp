// Field values and sign-in detection of the zipped export.

#include "vault/transfer/zipped_export_fields.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_dates.h"
#include "vault/transfer/csv_import.h"

namespace vorlamen::vault::zipped_export {
namespace {

using Kind = FieldValue::Kind;

constexpr std::int64_t max_time = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min_time = std::numeric_limits<std::int64_t>::min();

// Words that name each provider, in the order of `sign_in_providers`.
constexpr std::array<std::array<std::string_view, 4>, 10> provider_words{{
    {"google", "gmail"},
    {"apple", "icloud", "appleid"},
    {"microsoft", "live", "outlook", "microsoftonline"},
    {"github"},
    {"facebook", "fb"},
    {"amazon"},
    {"x", "twitter"},
    {"discord"},
    {"slack"},
    {"okta"},
}};

FieldValue text_value(Kind kind, std::string_view text) {
    FieldValue value;
    const std::string_view trimmed = trim(text);
    if (!trimmed.empty()) {
        value.kind = kind;
        value.text = SecretString(trimmed);
    }
    return value;
}

// A member's text, trimmed; empty when it is missing or not a string.
SecretString member_text(const JsonValue& object, std::string_view key) {
    if (object.type() != JsonValue::Type::Object) {
        return {};
    }
    for (const JsonMember& member : object.as_object()) {
        if (member.key == key) {
            return member.value.type() == JsonValue::Type::String
                       ? SecretString(trim(member.value.as_string().view()))
                       : SecretString();
        }
    }
    return {};
}

const JsonValue* member_value(const JsonValue& object, std::string_view key) {
    for (const JsonMember& member : object.as_object()) {
        if (member.key == key) {
            return &member.value;
        }
    }
    return nullptr;
}

std::optional<std::int64_t> seconds_of(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Signed:
            return value.as_signed();
        case JsonValue::Type::Unsigned:
            if (value.as_unsigned() > std::uint64_t(max_time)) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(value.as_unsigned());
        default:
            return std::nullopt;
    }
}

std::int64_t millis_of_seconds(std::int64_t seconds) noexcept {
    if (seconds > max_time / 1000) {
        return max_time;
    }
    if (seconds < min_time / 1000) {
        return min_time;
    }
    return seconds * 1000;
}

SecretString decimal_text(const JsonValue& value) {
    std::array<char, 24> digits{};
    char* end = digits.data();
    if (value.type() == JsonValue::Type::Unsigned) {
        end = std::to_chars(digits.data(), digits.data() + digits.size(), value.as_unsigned()).ptr;
    } else if (value.type() == JsonValue::Type::Signed) {
        end = std::to_chars(digits.data(), digits.data() + digits.size(), value.as_signed()).ptr;
    } else {
        return SecretString(nlohmann::json(value.as_float()).dump());
    }
    return SecretString(std::string_view(digits.data(), std::size_t(end - digits.data())));
}

FieldValue number_value(std::string_view key, const JsonValue& value) {
    FieldValue result;
    if (key == "date") {
        if (const auto seconds = seconds_of(value)) {
            result.kind = Kind::Date;
            result.date = millis_of_seconds(*seconds);
        }
        return result;
    }
    if (key == "monthYear") {
        if (value.type() == JsonValue::Type::Unsigned && value.as_unsigned() < 6'553'600 &&
            value.as_unsigned() % 100 >= 1 && value.as_unsigned() % 100 <= 12) {
            result.kind = Kind::MonthYear;
            result.year = static_cast<std::uint16_t>(value.as_unsigned() / 100);
            result.month = static_cast<std::uint8_t>(value.as_unsigned() % 100);
        }
        return result;
    }
    if (key == "file") {
        return result;
    }
    const SecretString text = decimal_text(value);
    return text_value(Kind::Text, text.view());
}

FieldValue string_value(std::string_view key, std::string_view text) {
    if (key == "url") {
        return text_value(Kind::Url, text);
    }
    if (key == "totp") {
        return text_value(Kind::Totp, text);
    }
    if (key == "email") {
        return text_value(Kind::Email, text);
    }
    if (key == "concealed" || key == "creditCardNumber") {
        return text_value(Kind::Concealed, text);
    }
    if (key == "file") {
        return {};
    }
    return text_value(Kind::Text, text);
}

FieldValue object_value(std::string_view key, const JsonValue& value) {
    FieldValue result;
    if (key == "email") {
        const SecretString address = member_text(value, "email_address");
        return text_value(Kind::Email, address.view());
    }
    if (key == "sshKey") {
        result.kind = Kind::SshKey;
        result.private_key = member_text(value, "privateKey");
        if (const JsonValue* metadata = member_value(value, "metadata");
            metadata != nullptr && metadata->type() == JsonValue::Type::Object) {
            result.public_key = member_text(*metadata, "publicKey");
            result.fingerprint = member_text(*metadata, "fingerprint");
        }
        return result;
    }
    if (key == "address") {
        result.kind = Kind::Address;
        result.street = member_text(value, "street");
        result.city = member_text(value, "city");
        result.state = member_text(value, "state");
        result.zip = member_text(value, "zip");
        result.country = to_upper_case(member_text(value, "country").view());
        return result;
    }
    return result;
}

}  // namespace

std::vector<SecretString> entry_site_urls(const Overview& overview) {
    std::vector<SecretString> urls;
    for (const std::optional<UrlEntry>& entry : overview.urls) {
        if (!entry) {
            continue;
        }
        const std::string_view url = trim(entry->url.view());
        if (!url.empty()) {
            urls.emplace_back(url);
        }
    }
    if (urls.empty()) {
        const std::string_view url = trim(overview.url.view());
        if (!url.empty()) {
            urls.emplace_back(url);
        }
    }
    return urls;
}

FieldValue classify_field_value(std::string_view key, const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Unsigned:
        case JsonValue::Type::Signed:
        case JsonValue::Type::Float:
            return number_value(key, value);
        case JsonValue::Type::String:
            return string_value(key, value.as_string().view());
        case JsonValue::Type::Object:
            return object_value(key, value);
        default:
            return {};
    }
}

void add_field_value(const FieldValue& value, ImportDraft& draft, std::string_view label) {
    switch (value.kind) {
        case Kind::None:
            return;
        case Kind::Text:
            add_field(draft, label, value.text.view(), FieldKind::Text);
            return;
        case Kind::Concealed:
        case Kind::Totp:
            add_field(draft, label, value.text.view(), FieldKind::Concealed);
            return;
        case Kind::Email:
            add_field(draft, label, value.text.view(), FieldKind::Email);
            return;
        case Kind::Url:
            add_field(draft, label, value.text.view(), FieldKind::Url);
            return;
        case Kind::Date:
            add_field(draft, label, format_day(value.date, DateStyle::YearFirst), FieldKind::Text);
            return;
        case Kind::MonthYear: {
            char text[16];
            std::snprintf(text, sizeof text, "%02u/%u", unsigned{value.month},
                          unsigned{value.year});
            add_field(draft, label, text, FieldKind::Text);
            return;
        }
        case Kind::Address: {
            SecretString lines;
            for (const SecretString* part :
                 {&value.street, &value.city, &value.state, &value.zip, &value.country}) {
                if (part->empty()) {
                    continue;
                }
                if (!lines.empty()) {
                    lines.push_back('\n');
                }
                lines.append(part->view());
            }
            add_field(draft, label, lines.view(), FieldKind::Text);
            return;
        }
        case Kind::SshKey:
            add_field(draft, label, value.private_key.view(), FieldKind::Concealed);
            add_field(draft, "public key", value.public_key.view(), FieldKind::Text);
            add_field(draft, "fingerprint", value.fingerprint.view(), FieldKind::Text);
            return;
    }
}

bool is_sign_in_with_label(std::string_view text) {
    const std::string letters = normalize_header(text);
    for (const std::string_view word : {"sso", "signinwith", "loginwith", "provider"}) {
        if (letters.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<SecretString> collect_json_strings(const JsonValue& value) {
    std::vector<SecretString> strings;
    // Pending values, the next one last; nesting is bounded by the reader's depth limit.
    std::vector<const JsonValue*> pending{&value};
    while (!pending.empty()) {
        const JsonValue* next = pending.back();
        pending.pop_back();
        if (next->type() == JsonValue::Type::String) {
            strings.emplace_back(trim(next->as_string().view()));
        } else if (next->type() == JsonValue::Type::Array) {
            const JsonArray& elements = next->as_array();
            for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
                pending.push_back(&*it);
            }
        } else if (next->type() == JsonValue::Type::Object) {
            const JsonObject& members = next->as_object();
            for (auto it = members.rbegin(); it != members.rend(); ++it) {
                pending.push_back(&it->value);
            }
        }
    }
    return strings;
}

std::optional<std::string_view> detect_sign_in_provider(std::string_view text) {
    const std::string_view trimmed = trim(text);
    // The words may be parts of secrets, so they are wiped when dropped.
    std::vector<SecretString> words;
    SecretString word;
    for (const char c : trimmed) {
        if (is_ascii_alpha(c) || is_ascii_digit(c)) {
            word.push_back(ascii_lower(c));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    for (std::size_t provider = 0; provider < sign_in_providers.size(); ++provider) {
        for (const std::string_view name : provider_words[provider]) {
            if (name.empty()) {
                continue;
            }
            for (const SecretString& candidate : words) {
                if (candidate == name) {
                    return sign_in_providers[provider];
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace vorlamen::vault::zipped_export
