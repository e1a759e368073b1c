// The JSON export's records turned into imported items.

#include "vault/transfer/json_export.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "vault/base/ascii.h"
#include "vault/base/encoding.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft_dates.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

using json_export::CardEntry;
using json_export::Entry;
using json_export::Export;
using json_export::Fido2Credential;
using json_export::Folder;
using json_export::IdentityEntry;
using json_export::LoginEntry;
using json_export::SshKeyEntry;
using json_export::UriEntry;
// The export's own custom field, beside the item model's.
using ExportField = json_export::CustomField;

constexpr std::string_view encrypted_marker = "encKeyValidation_DO_NOT_EDIT";
// The one object of an entry's other keys that holds nothing to keep as fields.
constexpr std::string_view secure_note_key = "secureNote";
constexpr std::array<std::string_view, 5> concealed_words{"number", "password", "pin", "code",
                                                          "secret"};
constexpr std::string_view base64_id_prefix = "b64.";

// `text` trimmed of White_Space; the buffer is moved when nothing is cut.
SecretString trimmed(SecretString&& text) {
    const std::string_view kept = trim(text.view());
    if (kept.size() == text.size()) {
        return std::move(text);
    }
    return SecretString(kept);
}

// An unsigned decimal number of at most `max`: digits only, after one optional "+"; leading zeros
// are allowed.
std::optional<std::uint64_t> read_unsigned(std::string_view text, std::uint64_t max) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!is_ascii_digit(c)) {
            return std::nullopt;
        }
        // The value is at most `max` before each step, and the callers here pass no more than the
        // 32-bit maximum, so the multiplication cannot overflow 64 bits. Checking inside the loop
        // also ends a long run of digits early: with a maximum of 255, "2560" fails at 256.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > max) {
            return std::nullopt;
        }
    }
    return value;
}

// A missing date and one that cannot be parsed look the same to the callers, which bring their own
// fallback.
std::optional<std::int64_t> read_time(const std::optional<SecretString>& text) {
    return text ? parse_timestamp(text->view()) : std::nullopt;
}

// --- passkeys ----------------------------------------------------------------------------------

std::uint32_t sign_count_of(const JsonValue& counter) {
    // The counter may be a JSON number or a text such as "7". Whatever does not fit 32 bits counts
    // as 0 rather than being cut: 4294967296 gives 0, as do negative numbers, fractions and other
    // types. A bad counter therefore never costs the passkey.
    constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
    if (counter.type() == JsonValue::Type::Unsigned) {
        return counter.as_unsigned() <= max ? static_cast<std::uint32_t>(counter.as_unsigned()) : 0;
    }
    if (counter.type() == JsonValue::Type::String) {
        return static_cast<std::uint32_t>(
            read_unsigned(trim(counter.as_string().view()), max).value_or(0));
    }
    return 0;
}

// Two spellings are accepted. After the prefix the rest is base64, so "b64.AQID" gives the bytes
// 1, 2, 3; without it the text must be a UUID, whose bytes become the id. Anything else gives
// nothing, and passkey_of then refuses the credential.
std::optional<SecretBytes> credential_id_of(std::string_view text) {
    if (text.starts_with(base64_id_prefix)) {
        return decode_lenient_base64(text.substr(base64_id_prefix.size()));
    }
    const std::optional<ItemId> uuid = parse_uuid_text(text);
    if (!uuid) {
        return std::nullopt;
    }
    return SecretBytes(uuid->span());
}

// The credential as a passkey, or nothing when any part of it cannot be used.
std::optional<Passkey> passkey_of(Fido2Credential& credential,
                                  std::optional<std::int64_t> entry_created) {
    // Every check that can refuse the credential comes before the first move out of it, so a
    // refused one is left as it was.
    if (!equals_ignoring_ascii_case(credential.key_algorithm.view(), "ecdsa") ||
        !equals_ignoring_ascii_case(credential.key_curve.view(), "p-256")) {
        return std::nullopt;
    }
    Passkey passkey;
    std::optional<SecretBytes> id = credential_id_of(credential.credential_id.view());
    if (!id) {
        return std::nullopt;
    }
    passkey.credential_id = std::move(*id);
    // A missing or empty handle is allowed and leaves the passkey's handle empty, while one that
    // is present but does not decode refuses the whole credential.
    if (credential.user_handle && !credential.user_handle->empty()) {
        std::optional<SecretBytes> handle = decode_lenient_base64(credential.user_handle->view());
        if (!handle) {
            return std::nullopt;
        }
        passkey.user_handle = std::move(*handle);
    }
    std::optional<SecretBytes> key = decode_lenient_base64(credential.key_value.view());
    if (!key) {
        return std::nullopt;
    }
    passkey.private_key = std::move(*key);
    passkey.sign_count = sign_count_of(credential.counter);
    // The credential's own date comes first, then the entry's, then 0 when neither could be read.
    passkey.created_at = read_time(credential.creation_date).value_or(entry_created.value_or(0));
    passkey.rp_id = std::move(credential.rp_id);
    if (credential.user_name) {
        passkey.user_name = std::move(*credential.user_name);
    }
    if (credential.user_display_name) {
        passkey.user_display_name = std::move(*credential.user_display_name);
    }
    return passkey;
}

// --- the kinds ---------------------------------------------------------------------------------

void fill_login(ImportDraft& draft, LoginEntry& entry, std::optional<std::int64_t> entry_created,
                std::uint64_t& unsupported_passkeys) {
    // The login is built aside and moved into the draft at the end. The caller must have read the
    // entry's creation date by then, since passkeys without a date of their own take it.
    Login login;
    const std::string_view totp = trim(entry.totp.view());
    if (!totp.empty()) {
        if (auto record = read_totp_text(totp)) {
            login.totp = std::move(*record);
        } else {
            // A text that read_totp_text does not accept is kept as a concealed field, so the user
            // does not lose it.
            add_field(draft, "TOTP", totp, FieldKind::Concealed);
        }
    }
    for (Fido2Credential& credential : entry.fido2_credentials) {
        if (std::optional<Passkey> passkey = passkey_of(credential, entry_created)) {
            login.passkeys.push_back(std::move(*passkey));
        } else {
            // The count belongs to the caller and runs on across entries, so it is only ever added
            // to here.
            ++unsupported_passkeys;
        }
    }
    for (UriEntry& uri : entry.uris) {
        // Addresses are trimmed and blank ones dropped. The order is kept, which matters because
        // finish_draft titles an unnamed login after the first address.
        SecretString site = trimmed(std::move(uri.uri));
        if (!site.empty()) {
            login.urls.push_back(std::move(site));
        }
    }
    login.username = std::move(entry.username);
    login.password = std::move(entry.password);
    draft.content = std::move(login);
}

std::optional<CardExpiry> expiry_of(const CardEntry& entry) {
    // The limits are those of the types the month and year are cast to below, so neither cast can
    // lose digits.
    const auto month = read_unsigned(trim(entry.exp_month.view()), 255);
    const auto year = read_unsigned(trim(entry.exp_year.view()), 65535);
    if (!month || !year || *month < 1 || *month > 12) {
        return std::nullopt;
    }
    // Two-digit years are placed in the 2000s: 27 becomes 2027, while 2027 and other years from
    // 100 up stay as they are.
    const std::uint64_t full_year = *year < 100 ? *year + 2000 : *year;
    return CardExpiry{static_cast<std::uint8_t>(*month), static_cast<std::uint16_t>(full_year)};
}

void fill_card(ImportDraft& draft, CardEntry& entry) {
    CreditCard card;
    card.cardholder_name = std::move(entry.cardholder_name);
    card.number = std::move(entry.number);
    card.expiry = expiry_of(entry);
    card.security_code = std::move(entry.code);
    draft.content = std::move(card);
}

void fill_identity(ImportDraft& draft, IdentityEntry& entry) {
    // These three are kept as custom fields beside the identity. add_field copies them and leaves
    // out the blank ones.
    add_field(draft, "username", entry.username.view(), FieldKind::Text);
    add_field(draft, "passport number", entry.passport_number.view(), FieldKind::Concealed);
    add_field(draft, "license number", entry.license_number.view(), FieldKind::Concealed);
    Identity identity;
    identity.entity = IdentityEntity::Person;
    identity.first_name = std::move(entry.first_name);
    identity.middle_name = std::move(entry.middle_name);
    identity.last_name = std::move(entry.last_name);
    identity.email = std::move(entry.email);
    identity.phone = std::move(entry.phone);
    identity.company = std::move(entry.company);
    identity.tax_id = std::move(entry.ssn);
    identity.address.line1 = std::move(entry.address1);
    // The export has three address lines and the item two, so the second and third share line2.
    // "Flat 2" and "Block C" become "Flat 2, Block C"; when one is blank the other is moved over
    // alone, without a comma.
    const bool second = !is_blank(entry.address2.view());
    const bool third = !is_blank(entry.address3.view());
    if (second && third) {
        identity.address.line2.reserve(entry.address2.size() + 2 + entry.address3.size());
        identity.address.line2.append(entry.address2.view());
        identity.address.line2.append(", ");
        identity.address.line2.append(entry.address3.view());
    } else if (second) {
        identity.address.line2 = std::move(entry.address2);
    } else if (third) {
        identity.address.line2 = std::move(entry.address3);
    }
    identity.address.city = std::move(entry.city);
    identity.address.region = std::move(entry.state);
    identity.address.postal_code = std::move(entry.postal_code);
    identity.address.country = std::move(entry.country);
    draft.content = std::move(identity);
}

// The text of a number as nlohmann's writer prints it: integers in decimal, other numbers in
// their shortest round-trip form (1.5 as "1.5", 2.0 as "2.0").
SecretString number_text(const JsonValue& value) {
    // Enough for any 64-bit integer: the largest unsigned and the smallest signed value each take
    // 20 characters. std::to_chars writes no terminator, so the length comes from the end pointer
    // it returns.
    std::array<char, 24> digits{};
    if (value.type() == JsonValue::Type::Unsigned) {
        const auto end = std::to_chars(digits.begin(), digits.end(), value.as_unsigned()).ptr;
        return SecretString(std::string_view(digits.data(), end - digits.data()));
    }
    if (value.type() == JsonValue::Type::Signed) {
        const auto end = std::to_chars(digits.begin(), digits.end(), value.as_signed()).ptr;
        return SecretString(std::string_view(digits.data(), end - digits.data()));
    }
    return SecretString(nlohmann::json(value.as_float()).dump());
}

bool names_a_secret(std::string_view key) {
    // The words are lower case, so the key is lowered first. A word counts anywhere in the key:
    // "routingNumber" becomes "routingnumber", which contains "number".
    const SecretString lower = to_lower_case(key);
    return std::any_of(concealed_words.begin(), concealed_words.end(), [&](std::string_view word) {
        return lower.view().find(word) != std::string_view::npos;
    });
}

// The members of the objects among the entry's other keys become fields, in key order.
void add_extra_fields(ImportDraft& draft, const JsonObject& extra) {
    for (const JsonMember* outer : sorted_entries(extra)) {
        // Values directly under the entry's other keys are passed over unless they are objects;
        // one level of members is read and nothing deeper.
        if (outer->key.view() == secure_note_key ||
            outer->value.type() != JsonValue::Type::Object) {
            continue;
        }
        for (const JsonMember* inner : sorted_entries(outer->value.as_object())) {
            const JsonValue& value = inner->value;
            // Declared outside the switch because `text` may view its buffer, which has to last
            // until add_field has copied it.
            SecretString number;
            std::string_view text;
            switch (value.type()) {
                case JsonValue::Type::String:
                    text = value.as_string().view();
                    break;
                case JsonValue::Type::Unsigned:
                case JsonValue::Type::Signed:
                case JsonValue::Type::Float:
                    number = number_text(value);
                    text = number.view();
                    break;
                default:
                    // Goes on with the next member of the inner loop: booleans, nulls, arrays and
                    // nested objects make no field.
                    continue;
            }
            const std::string_view key = inner->key.view();
            add_field(draft, key, text,
                      names_a_secret(key) ? FieldKind::Concealed : FieldKind::Text);
        }
    }
}

void fill_note(ImportDraft& draft, Entry& entry) {
    // The draft's content is left untouched here. Whatever the entry holds beyond its notes and
    // own custom fields is kept as further fields, the key's first and then those from the other
    // keys.
    if (entry.ssh_key) {
        add_field(draft, "private key", entry.ssh_key->private_key.view(), FieldKind::Concealed);
        add_field(draft, "public key", entry.ssh_key->public_key.view(), FieldKind::Text);
        // Either name may carry it: "keyFingerprint" when it holds a text, else "fingerprint".
        const SecretString& fingerprint = entry.ssh_key->key_fingerprint.empty()
                                              ? entry.ssh_key->fingerprint
                                              : entry.ssh_key->key_fingerprint;
        add_field(draft, "fingerprint", fingerprint.view(), FieldKind::Text);
    }
    add_extra_fields(draft, entry.extra);
}

using FolderNames = std::unordered_map<std::string_view, const SecretString*>;

ImportDraft draft_of(Entry& entry, const FolderNames& folders,
                     std::uint64_t& unsupported_passkeys) {
    // The entry is emptied as it goes, so it can be turned into a draft once. The notes are moved
    // over raw, as finish_draft cleans them.
    ImportDraft draft;
    draft.title = trimmed(std::move(entry.name));
    draft.notes = std::move(entry.notes);
    draft.favorite = entry.favorite;
    if (entry.folder_id) {
        // An id that matches no folder adds no tag, and the entry is imported all the same.
        if (const auto folder = folders.find(entry.folder_id->view()); folder != folders.end()) {
            add_tag(draft, folder->second->view());
        }
    }
    draft.created = read_time(entry.creation_date);
    draft.updated = read_time(entry.revision_date);
    // The entry's own fields go in first, so they stand ahead of those the kind-specific functions
    // add. Type 3 is left out, type 1 is concealed and every other type becomes plain text.
    for (const ExportField& field : entry.fields) {
        if (field.type == 3) {
            continue;
        }
        add_field(draft, field.name.view(), field.value.view(),
                  field.type == 1 ? FieldKind::Concealed : FieldKind::Text);
    }
    // The type number and the matching part must both be there. A type 1 entry without a login,
    // like one of an unlisted type, falls through to fill_note and still keeps its title, notes
    // and fields.
    if (entry.type == 1 && entry.login) {
        fill_login(draft, *entry.login, draft.created, unsupported_passkeys);
    } else if (entry.type == 3 && entry.card) {
        fill_card(draft, *entry.card);
    } else if (entry.type == 4 && entry.identity) {
        fill_identity(draft, *entry.identity);
    } else {
        fill_note(draft, entry);
    }
    return draft;
}

bool has_key(const JsonObject& object, std::string_view key) {
    return std::any_of(object.begin(), object.end(),
                       [&](const JsonMember& member) { return member.key.view() == key; });
}

}  // namespace

// Accepts the standard and the URL-safe alphabet, padded or not, by rewriting to the URL-safe
// form: " +/8= " becomes "-_8" before decoding. Every "=" is dropped wherever it stands, and text
// the decoder refuses gives nothing.
std::optional<SecretBytes> decode_lenient_base64(std::string_view text) {
    const std::string_view kept = trim(text);
    SecretString url_safe;
    url_safe.reserve(kept.size());
    for (const char c : kept) {
        if (c == '=') {
            continue;
        }
        url_safe.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
    }
    auto bytes = decode_base64url_secret(url_safe.view());
    if (!bytes) {
        return std::nullopt;
    }
    return std::move(*bytes);
}

// The pointers lead into `object`, which must outlive the result and stay unchanged while it is
// used.
std::vector<const JsonMember*> sorted_entries(const JsonObject& object) {
    std::vector<const JsonMember*> members;
    members.reserve(object.size());
    for (const JsonMember& member : object) {
        members.push_back(&member);
    }
    std::stable_sort(members.begin(), members.end(), [](const JsonMember* a, const JsonMember* b) {
        return a->key.view() < b->key.view();
    });
    // Of a run of equal keys, the stable order leaves the last one in the object last.
    std::size_t kept = 0;
    // Skipping each member whose successor has the same key leaves the last of every run. For a, b
    // (first), b (second), c the kept members are a, b (second), c. Survivors move forward in
    // place, which works because `kept` never passes `i`.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1]->key.view() == members[i]->key.view()) {
            continue;
        }
        members[kept++] = members[i];
    }
    members.resize(kept);
    return members;
}

std::expected<ImportResult, ImportError> import_exported_json(std::string_view bytes,
                                                              const platform::Clock& clock,
                                                              platform::RandomSource& random) {
    auto parsed = read_json_export(bytes);
    if (!parsed) {
        return std::unexpected(ImportError::Unrecognized);
    }
    Export& file = *parsed;
    // Tested before the items are, so that an encrypted export without readable items is reported
    // as encrypted and the user learns to export again. Any one of the three signs is enough.
    if (file.encrypted || file.password_protected || has_key(file.extra, encrypted_marker)) {
        return std::unexpected(ImportError::Encrypted);
    }
    // A missing list means this is some other JSON; an empty list is accepted and gives a result
    // without items.
    if (!file.items) {
        return std::unexpected(ImportError::Unrecognized);
    }

    // The first folder of an id wins, as a scan in file order would find it.
    FolderNames folders;
    // Keys and values borrow from the folders of `file`, so that list must not change while
    // entries are being read.
    folders.reserve(file.folders.size());
    for (const Folder& folder : file.folders) {
        folders.try_emplace(folder.id.view(), &folder.name);
    }

    ImportResult result;
    result.format = ImportFormat::Bitwarden;
    result.items.reserve(file.items->size());
    // Items come out in file order, one for each entry. A passkey that cannot be used raises the
    // count in the result but does not stop the import.
    for (Entry& entry : *file.items) {
        result.items.push_back(
            finish_draft(draft_of(entry, folders, result.unsupported_passkeys), clock, random));
    }
    return result;
}

}  // namespace vorlamen::vault
