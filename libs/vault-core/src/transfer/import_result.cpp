/*
 * Turns an importer's draft into a finished vault item and maps import errors to their texts. A
 * reader gathers one entry in an ImportDraft, where add_tag and add_field leave out blank values
 * and repeated tags, and then gives the draft up to finish_draft, which settles the title, id and
 * dates and cleans the notes. Errors take a separate path: the key and the English wording are
 * both looked up through texts_of, so the two stay paired. Nothing is remembered between calls.
 */
#include "vault/transfer/import_result.h"

#include <algorithm>
#include <utility>

#include "vault/base/item_id.h"
#include "vault/base/unicode.h"
#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

// Both views point at string literals, so they stay valid after the call that returned them.
struct ErrorTexts {
    std::string_view key;
    std::string_view english;
};

constexpr ErrorTexts unrecognized_texts{
    "errors.importUnrecognized",
    "This doesn't look like a 1Password (.1pux), Bitwarden (.json) or CSV password export."};

// A backup gets the texts of an unrecognized file. With no default case, Unreadable and a value
// outside the enumerators both reach the return after the switch.
ErrorTexts texts_of(ImportError error) noexcept {
    switch (error) {
        case ImportError::Unrecognized:
        case ImportError::Backup:
            return unrecognized_texts;
        case ImportError::Encrypted:
            return {"errors.importEncrypted",
                    "This export is password-protected. Export again without encryption."};
        case ImportError::Invalid:
            return {"errors.importInvalid", "The file is damaged or incomplete."};
        case ImportError::TooLarge:
            return {"errors.importTooLarge", "The file is too large."};
        case ImportError::WrongPassword:
            return {"errors.importWrongPassword", "Wrong backup password."};
        case ImportError::NewerVersion:
            return {"errors.importNewerVersion",
                    "This backup was made by a newer version of Vorlamen. Update the app and try "
                    "again."};
        case ImportError::Unreadable:
            break;
    }
    return {"errors.importUnreadable", "Couldn't read the file."};
}

// A failed parse, a URL without a host and an empty host name all become nothing, so the caller
// has one case to test.
std::optional<std::string> nonempty_host(const std::expected<Url, UrlError>& url) {
    if (!url || !url->host) {
        return std::nullopt;
    }
    std::string host = url->hostname();
    if (host.empty()) {
        return std::nullopt;
    }
    return host;
}

// The notes with every CR LF made LF and trailing White_Space removed. Ill-formed bytes read as
// U+FFFD, which is text, so they are never cut.
SecretString clean_notes(SecretString notes) {
    const std::string_view text = notes.view();
    SecretString out;
    if (text.find("\r\n") == std::string_view::npos) {
        out = std::move(notes);
    } else {
        out.reserve(text.size());
        std::size_t from = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
             at = text.find("\r\n", from)) {
            out.append(text.substr(from, at - from));
            out.push_back('\n');
            from = at + 2;
        }
        out.append(text.substr(from));
    }
    const std::string_view cleaned = out.view();
    // Characters are decoded from the front, and the end moves past each one that is not white
    // space. "a \r\nb \r\n" is "a \nb \n" by now, so the end stops at 4 and "a \nb" remains. Notes
    // of white space alone end at 0 and become empty.
    std::size_t end = 0;
    for (std::size_t at = 0; at < cleaned.size();) {
        const CodePoint cp = code_point_at(cleaned, at);
        at += cp.length;
        if (!is_white_space(cp.value)) {
            end = at;
        }
    }
    out.resize(end);
    return out;
}

}  // namespace

ImportError import_error_from_byte(std::uint8_t byte) noexcept {
    // The range check comes before the cast. An enumerator placed after NewerVersion would be read
    // as Unreadable until this bound moves with it.
    if (byte <= std::to_underlying(ImportError::NewerVersion)) {
        return static_cast<ImportError>(byte);
    }
    return ImportError::Unreadable;
}

std::string_view import_error_key(ImportError error) noexcept {
    return texts_of(error).key;
}

std::string_view describe(ImportError error) noexcept {
    return texts_of(error).english;
}

void add_tag(ImportDraft& draft, std::string_view text) {
    const std::string_view tag = trim(text);
    if (tag.empty()) {
        return;
    }
    // The comparison uses the trimmed text, so " work " adds nothing when "work" is held. The
    // first occurrence keeps its place.
    if (std::any_of(draft.tags.begin(), draft.tags.end(),
                    [&](const SecretString& held) { return held == tag; })) {
        return;
    }
    draft.tags.emplace_back(tag);
}

void add_field(ImportDraft& draft, std::string_view label, std::string_view value, FieldKind kind) {
    // Blankness is judged on the value alone: a field with an empty label is kept. The label is
    // trimmed, the value stored as given.
    if (is_blank(value)) {
        return;
    }
    draft.fields.push_back(CustomField{SecretString(trim(label)), SecretString(value), kind});
}

std::optional<std::string> draft_site_host(std::string_view text) {
    auto url = parse_url(text);
    if (!url) {
        SecretString prefixed("https://");
        prefixed.append(text);
        url = parse_url(prefixed.view());
    }
    return nonempty_host(url);
}

Item finish_draft(ImportDraft&& draft, const platform::Clock& clock,
                  platform::RandomSource& random) {
    ImportDraft taken = std::move(draft);
    Item item;
    if (!taken.title.empty()) {
        item.title = std::move(taken.title);
    } else if (const Login* login = taken.content.login()) {
        std::optional<std::string> host;
        if (!login->urls.empty()) {
            host = draft_site_host(login->urls.front().view());
        }
        // The user name is copied here, because the login is still part of the content that is
        // moved into the item further down. Content that is not a login leaves an empty title
        // empty.
        item.title = host ? SecretString(*host) : login->username;
    }
    item.id = new_item_id(random);
    item.created_at = taken.created ? *taken.created : platform::now_millis(clock);
    // Must follow the creation date, which stands in for a missing update date.
    item.updated_at = taken.updated.value_or(item.created_at);
    item.notes = clean_notes(std::move(taken.notes));
    item.tags = std::move(taken.tags);
    item.fields = std::move(taken.fields);
    item.content = std::move(taken.content);
    item.favorite = taken.favorite;
    item.archived_at = taken.archived_at;
    return item;
}

}  // namespace vorlamen::vault
