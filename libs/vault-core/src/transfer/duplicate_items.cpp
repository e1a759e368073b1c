#include "vault/transfer/duplicate_items.h"

#include <algorithm>

namespace vorlamen::vault {
namespace {

// Logins compare without their password history and recipe, which a user does not recognise an
// account by.
bool same_login(const Login& a, const Login& b) {
    return a.username == b.username && a.password == b.password && a.urls == b.urls &&
           a.totp == b.totp && a.passkeys == b.passkeys && a.sign_ins == b.sign_ins;
}

bool same_content(const ItemContent& a, const ItemContent& b) {
    if (a.kind() != b.kind()) {
        return false;
    }
    if (const Login* login = a.login()) {
        return same_login(*login, *b.login());
    }
    return a == b;
}

// Everything but the title, which the index has already matched. The content goes first: items
// under one title differ there most often.
bool same_but_title(const Item& candidate, const Item& other) {
    return same_content(candidate.content, other.content) && candidate.notes == other.notes &&
           candidate.fields == other.fields;
}

bool is_duplicate_pair(const Item& candidate, const Item& other) {
    return candidate.title == other.title && same_but_title(candidate, other);
}

}  // namespace

bool is_duplicate_item(const Item& candidate, std::span<const Item> others) {
    return std::any_of(others.begin(), others.end(),
                       [&](const Item& other) { return is_duplicate_pair(candidate, other); });
}

DuplicateIndex::DuplicateIndex(std::size_t count) {
    by_title_.reserve(count);
    entries_.reserve(count);
}

void DuplicateIndex::add(const Item& item) {
    const std::size_t index = entries_.size();
    entries_.push_back({&item, no_entry});
    const auto [chain, added] = by_title_.try_emplace(item.title.view(), Chain{index, index});
    if (!added) {
        entries_[chain->second.last].next = index;
        chain->second.last = index;
    }
}

bool DuplicateIndex::has_duplicate(const Item& candidate) const {
    const auto chain = by_title_.find(candidate.title.view());
    if (chain == by_title_.end()) {
        return false;
    }
    for (std::size_t at = chain->second.first; at != no_entry; at = entries_[at].next) {
        if (same_but_title(candidate, *entries_[at].item)) {
            return true;
        }
    }
    return false;
}

}  // namespace vorlamen::vault
