#include "command/form/model/form_suggestions.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {
namespace {

// Indexes of texts kept elsewhere, by hash: open addressing over a power of two, at most half
// full, so a meeting is a hash, a mask and, for a text met before, one comparison.
class TextIndex {
  public:
    explicit TextIndex(std::size_t expected)
        : slots_(std::max<std::size_t>(16, std::bit_ceil(expected * 2))) {}
    // The index held for the text of `hash` that `same` accepts; else `fresh`, now held, and true.
    template <typename Same>
    std::pair<std::uint32_t, bool> find_or_add(std::size_t hash, std::uint32_t fresh,
                                               const Same& same) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.index == empty) {
                slot = {static_cast<std::uint32_t>(hash), fresh};
                if (++used_ * 2 > slots_.size()) {
                    grow();
                }
                return {fresh, true};
            }
            if (slot.hash == static_cast<std::uint32_t>(hash) && same(slot.index)) {
                return {slot.index, false};
            }
        }
    }

  private:
    static constexpr std::uint32_t empty = UINT32_MAX;
    // The hash's low half, which places the slot in any table of up to 2^32 slots.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = empty;
    };

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index == empty) {
                continue;
            }
            std::size_t at = slot.hash & mask;
            while (slots_[at].index != empty) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

std::size_t hash_of(std::string_view text) noexcept {
    return std::hash<std::string_view>{}(text);
}

// The hashtags: each distinct tag once, in the order first met. Items share few tags, so only
// those are lower-cased and sorted; sorting by the lower-case form keeps the listing order among
// equal forms, and of texts equal byte for byte only the first stays: so each distinct text
// once, at its first place. The lower-case forms share one wiped arena rather than a block each.
class TagPass {
  public:
    void meet(const vault::Item& item) {
        for (const vault::SecretString& tag : item.tags) {
            const std::string_view text = tag.view();
            const auto fresh = static_cast<std::uint32_t>(texts_.size());
            if (index_
                    .find_or_add(hash_of(text), fresh,
                                 [&](std::uint32_t at) { return texts_[at].text == text; })
                    .second) {
                texts_.push_back({text, 0, 0, fresh});
            }
        }
    }

    void finish(FormSuggestions& into) {
        for (Tag& tag : texts_) {
            tag.key_at = keys_.size();
            vault::append_lower_case(tag.text, keys_);
            tag.key_size = keys_.size() - tag.key_at;
        }
        std::ranges::sort(texts_, [this](const Tag& a, const Tag& b) {
            const int order = key(a).compare(key(b));
            return order != 0 ? order < 0 : a.order < b.order;
        });
        into.vault_tags.reserve(texts_.size());
        into.vault_tags_lower.reserve(texts_.size());
        for (const Tag& tag : texts_) {
            into.vault_tags.emplace_back(tag.text);
            into.vault_tags_lower.emplace_back(key(tag));
        }
    }

  private:
    struct Tag {
        std::string_view text;
        std::size_t key_at = 0;
        std::size_t key_size = 0;
        std::uint32_t order = 0;
    };

    [[nodiscard]] std::string_view key(const Tag& tag) const noexcept {
        return keys_.view().substr(tag.key_at, tag.key_size);
    }

    std::vector<Tag> texts_;
    TextIndex index_{64};
    vault::SecretString keys_;
};

// The addresses, grouped as met by lower-case form: a group's text is the first one met, its
// uses and latest update those of all its members. Each candidate is lowered onto the end of
// one wiped arena, where a new group's form stays (found again by offset as the arena grows)
// and a known one is wiped off again.
class EmailPass {
  public:
    EmailPass() = default;

    void meet(const vault::Item& item) {
        const std::string_view candidate = vault::trim(email_candidate(item));
        if (!is_email_candidate(candidate)) {
            return;
        }
        const std::size_t key_at = keys_.size();
        vault::append_lower_case(candidate, keys_);
        const std::size_t key_size = keys_.size() - key_at;
        const std::string_view lower = keys_.view().substr(key_at);
        const auto fresh = static_cast<std::uint32_t>(groups_.size());
        const auto [at, added] = index_.find_or_add(hash_of(lower), fresh, [&](std::uint32_t held) {
            return keys_.view().substr(groups_[held].key_at, groups_[held].key_size) == lower;
        });
        if (added) {
            groups_.push_back({candidate, key_at, key_size, 1, item.updated_at});
            return;
        }
        keys_.resize(key_at);
        Group& group = groups_[at];
        ++group.uses;
        group.latest = std::max(group.latest, item.updated_at);
    }

    // By uses (most first), then the latest update, then the text.
    [[nodiscard]] std::vector<KnownEmail> finish() {
        std::ranges::sort(groups_, [](const Group& a, const Group& b) {
            if (a.uses != b.uses) {
                return a.uses > b.uses;
            }
            if (a.latest != b.latest) {
                return a.latest > b.latest;
            }
            return a.text < b.text;
        });
        std::vector<KnownEmail> emails;
        emails.reserve(groups_.size());
        for (const Group& group : groups_) {
            emails.push_back({vault::SecretString(group.text), group.uses});
        }
        return emails;
    }

  private:
    struct Group {
        std::string_view text;
        std::size_t key_at = 0;
        std::size_t key_size = 0;
        std::uint64_t uses = 0;
        std::int64_t latest = 0;
    };

    std::vector<Group> groups_;
    TextIndex index_{64};
    vault::SecretString keys_;
};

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
    if (vault::is_ascii(text)) {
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
    // One walk over the items feeds both lists.
    TagPass tags;
    EmailPass emails;
    // The items lie apart in memory: what the passes read of each is fetched ahead, in steps
    // (the item, then its list of tags, then their texts).
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + 3 * ahead < items.size()) {
            const vault::Item* later = items[i + 3 * ahead];
            __builtin_prefetch(&later->content);
            __builtin_prefetch(&later->tags);
            __builtin_prefetch(&later->updated_at);
        }
        if (i + 2 * ahead < items.size()) {
            __builtin_prefetch(items[i + 2 * ahead]->tags.data());
        }
        if (i + ahead < items.size()) {
            for (const vault::SecretString& tag : items[i + ahead]->tags) {
                __builtin_prefetch(tag.data());
            }
        }
        tags.meet(*items[i]);
        emails.meet(*items[i]);
    }
    FormSuggestions lists;
    tags.finish(lists);
    lists.known_emails = emails.finish();
    return lists;
}

}  // namespace vorlamen::command::form
