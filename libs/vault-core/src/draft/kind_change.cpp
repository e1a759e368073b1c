/*
 * Converts a draft to another kind while keeping what has a counterpart there. Each kind has a
 * table of its fields, some tagged with a role such as account name or secret. Draft::convert_kind
 * walks the table of the old kind, collects the values whose role the new kind accepts, and lists
 * the other non-empty fields as dropped. place then writes the collected values into the new
 * draft's own fields. The original draft is not changed.
 */
#include <array>
#include <span>
#include <utility>

#include "vault/base/unicode.h"
#include "vault/draft/draft.h"
#include "vault/model/display_text.h"

namespace vorlamen::vault {

namespace {

// One field of the old kind and the role under which its value may move. A field without a role
// cannot be carried, only reported as dropped. No table uses a role twice, so one slot per role is
// enough.
struct SourceEntry {
    FieldId id;
    FieldRole role;
};

constexpr FieldRole none = FieldRole::None;

constexpr std::array<SourceEntry, 4> login_source{{{FieldId::Username, FieldRole::AccountName},
                                                   {FieldId::Password, FieldRole::Secret},
                                                   {FieldId::Urls, FieldRole::SiteAddress},
                                                   {FieldId::OneTimeCode, none}}};
constexpr std::array<SourceEntry, 6> card_source{{{FieldId::CardIssuer, none},
                                                  {FieldId::CardholderName, FieldRole::PersonName},
                                                  {FieldId::CardNumber, none},
                                                  {FieldId::Expiry, none},
                                                  {FieldId::SecurityCode, none},
                                                  {FieldId::Pin, none}}};
// FullName and FullAddress stand for several draft fields each, so a dropped name or address is
// reported once and not part by part.
constexpr std::array<SourceEntry, 9> person_source{{{FieldId::FullName, FieldRole::PersonName},
                                                    {FieldId::Email, none},
                                                    {FieldId::Phone, none},
                                                    {FieldId::Company, none},
                                                    {FieldId::TaxId, none},
                                                    {FieldId::FullAddress, none},
                                                    {FieldId::LegalName, none},
                                                    {FieldId::TradeName, none},
                                                    {FieldId::StateRegistration, none}}};
// Same fields as for a person, but the name has no role: a company's name parts are not carried
// over as a cardholder or personal name.
constexpr std::array<SourceEntry, 9> company_source{{{FieldId::FullName, none},
                                                     {FieldId::Email, none},
                                                     {FieldId::Phone, none},
                                                     {FieldId::Company, none},
                                                     {FieldId::TaxId, none},
                                                     {FieldId::FullAddress, none},
                                                     {FieldId::LegalName, none},
                                                     {FieldId::TradeName, none},
                                                     {FieldId::StateRegistration, none}}};
constexpr std::array<SourceEntry, 4> api_key_source{{{FieldId::KeyId, FieldRole::AccountName},
                                                     {FieldId::Secret, FieldRole::Secret},
                                                     {FieldId::Host, FieldRole::SiteAddress},
                                                     {FieldId::ExpiresAt, none}}};
constexpr std::array<SourceEntry, 2> wifi_source{
    {{FieldId::Ssid, FieldRole::AccountName}, {FieldId::Password, FieldRole::Secret}}};

// The spans point to constant arrays with static storage, so they stay valid after the return.
// Notes and accounts yield an empty span, and convert_kind then carries and drops nothing from a
// table.
std::span<const SourceEntry> source_of(const Draft& draft) noexcept {
    switch (draft.kind) {
        case ContentKind::Login:
            return login_source;
        case ContentKind::CreditCard:
            return card_source;
        case ContentKind::Identity:
            return draft.entity == IdentityEntity::Company
                       ? std::span<const SourceEntry>(company_source)
                       : std::span<const SourceEntry>(person_source);
        case ContentKind::ApiKey:
            return api_key_source;
        case ContentKind::Wifi:
            return wifi_source;
        case ContentKind::SecureNote:
        case ContentKind::Account:
            break;
    }
    return {};
}

// Must agree with place: a role accepted here but not written there would vanish without being
// listed as dropped. A login turned into a Wi-Fi entry, for example, has its sites refused here
// and so reported.
bool accepts(ContentKind kind, FieldRole role) noexcept {
    switch (kind) {
        case ContentKind::Login:
        case ContentKind::ApiKey:
            return role == FieldRole::AccountName || role == FieldRole::Secret ||
                   role == FieldRole::SiteAddress;
        case ContentKind::CreditCard:
        case ContentKind::Identity:
            return role == FieldRole::PersonName;
        case ContentKind::Wifi:
            return role == FieldRole::AccountName || role == FieldRole::Secret;
        case ContentKind::SecureNote:
        case ContentKind::Account:
            break;
    }
    return false;
}

// Appends `part` to `out`, `separator` first when `out` is not empty.
void join(SecretString& out, std::string_view part, std::string_view separator) {
    if (!out.empty()) {
        out.append(separator);
    }
    out.append(part);
}

// Gathers the trimmed value of a table entry, joining the parts of composite fields. An empty
// result means there is nothing to carry or report.
SecretString source_value(const Draft& draft, FieldId id) {
    SecretString value;
    switch (id) {
        case FieldId::Urls:
            for (const SecretString& row : draft.urls) {
                const std::string_view url = trim(row.view());
                if (!url.empty()) {
                    // One address per line, the form that lines_of takes apart again in place.
                    join(value, url, "\n");
                }
            }
            return value;
        case FieldId::FullName:
            for (const FieldId part :
                 {FieldId::FirstName, FieldId::MiddleName, FieldId::LastName}) {
                const std::string_view name = trim(draft.value(part));
                if (!name.empty()) {
                    join(value, name, " ");
                }
            }
            return value;
        case FieldId::FullAddress:
            // Relies on the address fields being numbered consecutively from AddressLine1 to
            // Country. The parts are run together without separators because an address has no
            // role: the text only shows whether there was any address.
            for (std::uint8_t part = static_cast<std::uint8_t>(FieldId::AddressLine1);
                 part <= static_cast<std::uint8_t>(FieldId::Country); ++part) {
                value.append(trim(draft.value(static_cast<FieldId>(part))));
            }
            return value;
        default:
            return SecretString(trim(draft.value(id)));
    }
}

// The lines of `text` split at line feeds, a carriage return before a line feed removed, empty
// lines left out.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The test includes the end of the text, so a trailing line feed leads to one last empty line,
    // which is skipped. "a\r\n\nb" gives "a" and "b". The results are views, so `text` must
    // outlive them.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        std::string_view line = text.substr(start, last ? std::string_view::npos : end - start);
        if (!last && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// The parts of `text` between runs of White_Space.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t word_start = std::string_view::npos;
    std::size_t at = 0;
    while (at < text.size()) {
        // Steps by whole code points, so white space outside ASCII also separates words and no
        // character is split.
        const CodePoint point = code_point_at(text, at);
        if (is_white_space(point.value)) {
            if (word_start != std::string_view::npos) {
                words.push_back(text.substr(word_start, at - word_start));
                word_start = std::string_view::npos;
            }
        } else if (word_start == std::string_view::npos) {
            word_start = at;
        }
        at += point.length;
    }
    // The last word has no white space after it to close it, so it is added here.
    if (word_start != std::string_view::npos) {
        words.push_back(text.substr(word_start));
    }
    return words;
}

// The slots are read by position as account name, secret, site address and person name. The
// FieldRole values must keep that order, because convert_kind uses them as the index. Slots that
// were not filled are empty strings.
void place(Draft& out, const std::array<SecretString, 4>& roles) {
    const SecretString& account_name = roles[0];
    const SecretString& secret = roles[1];
    const SecretString& site = roles[2];
    const SecretString& person = roles[3];
    switch (out.kind) {
        case ContentKind::Login: {
            out.set(FieldId::Username, account_name.view());
            out.set(FieldId::Password, secret.view());
            const std::vector<std::string_view> lines = lines_of(site.view());
            // The new draft's initial URL rows are replaced only when there are addresses to put
            // in; otherwise they stay as make left them.
            if (!lines.empty()) {
                out.urls.clear();
                for (const std::string_view line : lines) {
                    out.urls.emplace_back(line);
                }
            }
            break;
        }
        case ContentKind::CreditCard:
            if (!person.empty()) {
                // Upper case here matches what build_card stores, so the form already shows the
                // name as it will be saved.
                out.values.put(FieldId::CardholderName, to_upper_case(person.view()));
            }
            break;
        case ContentKind::Identity: {
            const std::vector<std::string_view> words = words_of(person.view());
            if (words.empty()) {
                break;
            }
            // The first word becomes the first name and all the others the last name, since the
            // middle name cannot be told apart: "A B C" gives "A" and "B C". A single word leaves
            // the last name empty.
            out.set(FieldId::FirstName, words.front());
            SecretString rest;
            for (std::size_t i = 1; i < words.size(); ++i) {
                join(rest, words[i], " ");
            }
            out.values.put(FieldId::LastName, std::move(rest));
            break;
        }
        case ContentKind::ApiKey: {
            out.set(FieldId::KeyId, account_name.view());
            out.set(FieldId::Secret, secret.view());
            // A login's sites arrive one per line; the key takes the first one's host (the URL
            // parser would drop the line feeds and read the lines as one address).
            const std::vector<std::string_view> lines = lines_of(site.view());
            if (!lines.empty()) {
                // If no host can be taken from the line, the key's host is left as it was.
                if (auto host = display_host_of(lines.front())) {
                    out.values.put(FieldId::Host, std::move(*host));
                }
            }
            break;
        }
        case ContentKind::Wifi:
            out.set(FieldId::Ssid, account_name.view());
            out.set(FieldId::Password, secret.view());
            break;
        case ContentKind::SecureNote:
        case ContentKind::Account:
            break;
    }
}

}  // namespace

KindChange Draft::convert_kind(ContentKind new_kind) const {
    // Starts from an empty draft of the new kind with the same region and date style, so dates and
    // phone numbers typed later are read as before.
    KindChange change{make(new_kind, DraftLocale{default_region, date_style}), {}};
    Draft& out = change.draft;
    // Title, notes, custom fields and tags exist for every kind, so they are copied directly and
    // never listed as dropped.
    out.title = title;
    out.set(FieldId::Notes, value(FieldId::Notes));
    out.fields = fields;
    out.tags = tags;

    std::array<SecretString, 4> roles;
    for (const SourceEntry& entry : source_of(*this)) {
        SecretString carried = source_value(*this, entry.id);
        // Skipping empty values first keeps fields the user never filled in out of the dropped
        // list.
        if (carried.empty()) {
            continue;
        }
        if (entry.role == FieldRole::None || !accepts(new_kind, entry.role)) {
            // Only the field's id is recorded, not its value, so the list can be shown without
            // exposing secrets.
            change.dropped.push_back(entry.id);
            continue;
        }
        roles[static_cast<std::size_t>(entry.role)] = std::move(carried);
    }
    // Runs once after the loop, as place writes all the fields of the new kind from the complete
    // set of roles.
    place(out, roles);
    return change;
}

}  // namespace vorlamen::vault
