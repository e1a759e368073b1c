#include "command/form/model/form_suggestions.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "vault/base/unicode.h"

namespace vorlamen::command::form {
namespace {

// One text met in the pass: its lower-case form, where it was met and where its text lives.
struct Keyed {
    vault::SecretString key;
    std::string_view text;
    std::size_t order = 0;
    std::int64_t updated_at = 0;
};

bool key_less(const Keyed& a, const Keyed& b) noexcept {
    const int order = a.key.view().compare(b.key.view());
    return order != 0 ? order < 0 : a.order < b.order;
}

// Each distinct text once, in the order first met, with its lower-case form: items share few
// tags and addresses, so only those are lower-cased and sorted.
struct Distinct {
    std::vector<Keyed> texts;
    std::unordered_map<std::string_view, std::size_t> index;

    // The entry of `text`, made at its first meeting.
    Keyed& meet(std::string_view text) {
        const auto [at, fresh] = index.try_emplace(text, texts.size());
        if (fresh) {
            texts.push_back({vault::SecretString(), text, texts.size(), 0});
        }
        return texts[at->second];
    }
    void lower_and_sort() {
        for (Keyed& entry : texts) {
            entry.key = vault::to_lower_case(entry.text);
        }
        std::ranges::sort(texts, key_less);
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
        into.vault_tags_lower.push_back(std::move(entry.key));
    }
}

std::vector<KnownEmail> emails_of(std::span<const vault::Item* const> items) {
    // Uses and the latest update per trimmed text, then per lower-case group.
    Distinct distinct;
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
        while (end < met.size() && met[end].key == met[start].key) {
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
