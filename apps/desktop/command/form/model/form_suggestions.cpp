#include "command/form/model/form_suggestions.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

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

std::vector<vault::SecretString> tags_of(std::span<const vault::Item* const> items) {
    std::vector<Keyed> met;
    std::size_t order = 0;
    for (const vault::Item* item : items) {
        for (const vault::SecretString& tag : item->tags) {
            met.push_back({vault::to_lower_case(tag.view()), tag.view(), order++, 0});
        }
    }
    std::ranges::sort(met, key_less);
    // Later byte-equal copies go: within each lower-case group, sort its members by text to
    // find them without comparing every pair.
    std::vector<bool> dropped(met.size(), false);
    std::vector<std::size_t> group;
    for (std::size_t start = 0; start < met.size();) {
        std::size_t end = start + 1;
        while (end < met.size() && met[end].key == met[start].key) {
            ++end;
        }
        if (end - start > 1) {
            group.clear();
            for (std::size_t i = start; i < end; ++i) {
                group.push_back(i);
            }
            std::ranges::sort(group, [&](std::size_t a, std::size_t b) {
                return std::tie(met[a].text, met[a].order) < std::tie(met[b].text, met[b].order);
            });
            for (std::size_t i = 1; i < group.size(); ++i) {
                if (met[group[i]].text == met[group[i - 1]].text) {
                    dropped[group[i]] = true;
                }
            }
        }
        start = end;
    }
    std::vector<vault::SecretString> tags;
    for (std::size_t i = 0; i < met.size(); ++i) {
        if (!dropped[i]) {
            tags.emplace_back(met[i].text);
        }
    }
    return tags;
}

std::vector<KnownEmail> emails_of(std::span<const vault::Item* const> items) {
    std::vector<Keyed> met;
    std::size_t order = 0;
    for (const vault::Item* item : items) {
        const std::string_view candidate = vault::trim(email_candidate(*item));
        if (!is_email_candidate(candidate)) {
            continue;
        }
        met.push_back({vault::to_lower_case(candidate), candidate, order++, item->updated_at});
    }
    std::ranges::sort(met, key_less);
    struct Group {
        std::string_view text;
        std::uint64_t uses = 0;
        std::int64_t latest = 0;
    };
    std::vector<Group> groups;
    for (std::size_t start = 0; start < met.size();) {
        Group group{met[start].text, 0, met[start].updated_at};
        std::size_t end = start;
        while (end < met.size() && met[end].key == met[start].key) {
            ++group.uses;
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
    return {tags_of(items), emails_of(items)};
}

}  // namespace vorlamen::command::form
