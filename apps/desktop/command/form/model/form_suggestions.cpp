#include "command/form/model/form_suggestions.h"

#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <span>
#include <unordered_map>

#include "vault/base/unicode.h"

namespace vorlamen::command::form {
namespace {

bool is_ascii(std::string_view text) noexcept {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One text met in the pass: where its text lives, where its lower-case form lies in the pass's
// key arena, where it was met and its latest update.
struct Keyed {
    std::string_view text;
    std::size_t key_at = 0;
    std::size_t key_size = 0;
    std::size_t order = 0;
    std::int64_t updated_at = 0;
};

// Each distinct text once, in the order first met, with its lower-case form: items share few
// tags and addresses, so only those are lower-cased and sorted. The lower-case forms share one
// wiped arena rather than a block each. The index's nodes come from one growing buffer and go
// with it: a text met the first time costs no allocation of its own.
struct Distinct {
    std::vector<Keyed> texts;
    std::pmr::monotonic_buffer_resource nodes;
    std::pmr::unordered_map<std::string_view, std::size_t> index{&nodes};
    vault::SecretString keys;

    // The entry of `text`, made at its first meeting.
    Keyed& meet(std::string_view text) {
        const auto [at, fresh] = index.try_emplace(text, texts.size());
        if (fresh) {
            texts.push_back({text, 0, 0, texts.size(), 0});
        }
        return texts[at->second];
    }
    [[nodiscard]] std::string_view key(const Keyed& entry) const noexcept {
        return keys.view().substr(entry.key_at, entry.key_size);
    }
    void lower_and_sort() {
        std::size_t total = 0;
        for (const Keyed& entry : texts) {
            total += entry.text.size();
        }
        keys.reserve(total);
        for (Keyed& entry : texts) {
            entry.key_at = keys.size();
            if (is_ascii(entry.text)) {
                // Byte by byte: the full mapping gives the same bytes for ASCII text.
                keys.resize(entry.key_at + entry.text.size());
                char* out = keys.data() + entry.key_at;
                for (const char c : entry.text) {
                    *out++ = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                }
            } else {
                keys.append(vault::to_lower_case(entry.text).view());
            }
            entry.key_size = keys.size() - entry.key_at;
        }
        std::ranges::sort(texts, [this](const Keyed& a, const Keyed& b) {
            const int order = key(a).compare(key(b));
            return order != 0 ? order < 0 : a.order < b.order;
        });
    }
};

void tags_of(std::span<const vault::Item* const> items, FormSuggestions& into) {
    // Sorting by the lower-case form keeps the listing order among equal forms, and of texts
    // equal byte for byte only the first stays: so each distinct text once, at its first place.
    Distinct distinct;
    for (const vault::Item* item : items) {
        for (const vault::SecretString& tag : item->tags) {
            distinct.meet(tag.view());
        }
    }
    distinct.lower_and_sort();
    into.vault_tags.reserve(distinct.texts.size());
    into.vault_tags_lower.reserve(distinct.texts.size());
    for (Keyed& entry : distinct.texts) {
        into.vault_tags.emplace_back(entry.text);
        into.vault_tags_lower.emplace_back(distinct.key(entry));
    }
}

std::vector<KnownEmail> emails_of(std::span<const vault::Item* const> items) {
    // Uses and the latest update per trimmed text, then per lower-case group.
    Distinct distinct;
    distinct.index.reserve(items.size());
    std::vector<std::uint64_t> uses;
    for (const vault::Item* item : items) {
        const std::string_view candidate = vault::trim(email_candidate(*item));
        if (!is_email_candidate(candidate)) {
            continue;
        }
        Keyed& entry = distinct.meet(candidate);
        if (entry.order == uses.size()) {
            uses.push_back(0);
            entry.updated_at = item->updated_at;
        }
        ++uses[entry.order];
        entry.updated_at = std::max(entry.updated_at, item->updated_at);
    }
    distinct.lower_and_sort();
    struct Group {
        std::string_view text;
        std::uint64_t uses = 0;
        std::int64_t latest = 0;
    };
    std::vector<Group> groups;
    const std::vector<Keyed>& met = distinct.texts;
    for (std::size_t start = 0; start < met.size();) {
        // The group's first member is the text met first: ties sort by meeting order.
        Group group{met[start].text, 0, met[start].updated_at};
        std::size_t end = start;
        while (end < met.size() && distinct.key(met[end]) == distinct.key(met[start])) {
            group.uses += uses[met[end].order];
            group.latest = std::max(group.latest, met[end].updated_at);
            ++end;
        }
        groups.push_back(group);
        start = end;
    }
    std::ranges::sort(groups, [](const Group& a, const Group& b) {
        if (a.uses != b.uses) {
            return a.uses > b.uses;
        }
        if (a.latest != b.latest) {
            return a.latest > b.latest;
        }
        return a.text < b.text;
    });
    std::vector<KnownEmail> emails;
    emails.reserve(groups.size());
    for (const Group& group : groups) {
        emails.push_back({vault::SecretString(group.text), group.uses});
    }
    return emails;
}

}  // namespace

std::string_view email_candidate(const vault::Item& item) noexcept {
    if (const vault::Login* login = item.content.login()) {
        return login->username.view();
    }
    if (const vault::Identity* identity = item.content.identity()) {
        return identity->email.view();
    }
    if (const vault::AccountCode* account = item.content.account()) {
        return account->email.view();
    }
    return {};
}

bool is_email_candidate(std::string_view text) noexcept {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= text.size() ||
        text.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view domain = text.substr(at + 1);
    if (domain.front() == '.' || domain.find('.') == std::string_view::npos || text.back() == '.') {
        return false;
    }
    if (is_ascii(text)) {
        return std::ranges::none_of(text,
                                    [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    }
    for (std::size_t offset = 0; offset < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, offset);
        if (vault::is_white_space(point.value)) {
            return false;
        }
        offset += point.length;
    }
    return true;
}

FormSuggestions build_form_suggestions(std::span<const vault::Item* const> items) {
    FormSuggestions lists;
    tags_of(items, lists);
    lists.known_emails = emails_of(items);
    return lists;
}

}  // namespace vorlamen::command::form
