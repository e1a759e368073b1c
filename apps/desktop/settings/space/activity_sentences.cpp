#include "settings/space/activity_sentences.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "shell/i18n/translate.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/model/display_text.h"
#include "vault/store/items.h"

namespace vorlamen::settings::space {
namespace {

constexpr std::string_view sentence_prefix = "spaces.activity.sentences.";

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

// A string member of the event's details; anything else reads as absent.
std::optional<std::string_view> detail_text(const sync::AuditJson& event, std::string_view name) {
    if (!event.details || !event.details->is_object()) {
        return std::nullopt;
    }
    const auto found = event.details->find(name);
    if (found == event.details->end() || !found->is_string()) {
        return std::nullopt;
    }
    return std::string_view(found->get_ref<const std::string&>());
}

std::optional<vault::IdBytes> parse_id(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    if (auto id = vault::parse_uuid_text(*text)) {
        return id->bytes();
    }
    return std::nullopt;
}

// Ids compared as two words: a page names members many times over.
bool same_id(const vault::IdBytes& a, const vault::IdBytes& b) noexcept {
    std::uint64_t x[2];
    std::uint64_t y[2];
    std::memcpy(x, a.data(), sizeof x);
    std::memcpy(y, b.data(), sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

const SpaceMember* find_member(const std::vector<SpaceMember>& members,
                               const std::optional<vault::IdBytes>& user_id) {
    if (!user_id) {
        return nullptr;
    }
    for (const SpaceMember& member : members) {
        if (same_id(member.user_id, *user_id)) {
            return &member;
        }
    }
    return nullptr;
}

const SpaceGroup* find_group(const std::vector<SpaceGroup>& groups,
                             const std::optional<vault::IdBytes>& group_id) {
    if (!group_id) {
        return nullptr;
    }
    for (const SpaceGroup& group : groups) {
        if (same_id(group.group_id, *group_id)) {
            return &group;
        }
    }
    return nullptr;
}

std::optional<vault::IdBytes> target_of(const sync::AuditJson& event, std::string_view type) {
    if (event.target_type != type || !event.target_id) {
        return std::nullopt;
    }
    return parse_id(*event.target_id);
}

std::string sentence_key(const sync::AuditJson& event) {
    std::string key(sentence_prefix);
    if (event.action == "policy.changed") {
        const bool off =
            event.details && event.details->is_object() && event.details->contains("enabled") &&
            (*event.details)["enabled"].is_boolean() && !(*event.details)["enabled"].get<bool>();
        key += off ? "policy.changed.off" : "policy.changed.on";
    } else {
        key += event.action;
    }
    return key;
}

struct Filler {
    const sync::AuditJson& event;
    const LoadedSpace& space;
    const ItemTitles& titles;
    const TextLookup& lookup;

    SentencePart plain(std::string text) const { return {std::move(text), false}; }

    std::string group_name() const {
        auto id = parse_id(detail_text(event, "group"));
        if (!id) {
            id = target_of(event, "group");
        }
        if (const SpaceGroup* group = find_group(space.groups, id)) {
            return group->name;
        }
        if (auto name = detail_text(event, "name")) {
            return std::string(*name);
        }
        return lookup("spaces.activity.aGroup");
    }

    SentencePart grantee() const {
        const auto type = detail_text(event, "granteeType");
        const auto id = parse_id(detail_text(event, "granteeId"));
        if (type == "group") {
            const SpaceGroup* group = find_group(space.groups, id);
            return plain(group != nullptr ? group->name : lookup("spaces.activity.aGroup"));
        }
        if (type == "space") {
            return plain(space.name);
        }
        return person_label(space.members, id, lookup);
    }

    std::string item() const {
        if (const auto id = target_of(event, "item")) {
            if (const auto found = titles.find(*id); found != titles.end()) {
                return found->second;
            }
        }
        return lookup("spaces.activity.anItem");
    }

    std::string rule() const {
        const auto policy = detail_text(event, "policy");
        if (!policy) {
            return {};
        }
        if (*policy == "memberExport") {
            return lookup("spaceWindow.ruleExport");
        }
        if (*policy == "confirmMembers") {
            return lookup("spaceWindow.ruleConfirm");
        }
        if (*policy == "defaultToSpace") {
            return lookup("spaceWindow.ruleDefault");
        }
        return std::string(*policy);
    }

    std::string role() const {
        if (event.action.starts_with("group.")) {
            return lookup(detail_text(event, "role") == "manager" ? "spaces.groups.manager"
                                                                  : "spaces.groups.member");
        }
        const auto to = detail_text(event, "to");
        if (to == "owner") {
            return lookup("settingsWindow.owner");
        }
        if (to == "admin") {
            return lookup("settingsWindow.roleAdmin");
        }
        return lookup("settingsWindow.roleMember");
    }

    SentencePart value(std::string_view name) const {
        if (name == "actor") {
            const SpaceMember* actor = find_member(space.members, event.actor_id);
            return {actor != nullptr ? display_name(*actor) : lookup("spaceWindow.someone"), true};
        }
        if (name == "person") {
            return person_label(space.members, target_of(event, "user"), lookup);
        }
        if (name == "group") {
            return plain(group_name());
        }
        if (name == "email") {
            const auto email = detail_text(event, "email");
            return plain(email ? std::string(*email) : lookup("spaces.activity.someoneLower"));
        }
        if (name == "grantee") {
            return grantee();
        }
        if (name == "item") {
            return plain(item());
        }
        if (name == "name") {
            return plain(std::string(detail_text(event, "name").value_or("")));
        }
        if (name == "rule") {
            return plain(rule());
        }
        if (name == "role") {
            return plain(role());
        }
        return plain({});
    }
};

}  // namespace

std::string current_text(std::string_view key) {
    const std::string_view locale = i18n::current_locale();
    // A page asks for the same few keys again and again; the tables never change, so the texts
    // are kept per thread until the language does.
    thread_local std::string cached_locale;
    thread_local std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> cached;
    if (cached_locale != locale) {
        cached.clear();
        cached_locale = std::string(locale);
    }
    if (const auto found = cached.find(key); found != cached.end()) {
        return found->second;
    }
    const auto text =
        i18n::translate_with_fallback(i18n::translate_for_locale(locale, key), locale, key);
    return cached.emplace(std::string(key), std::string(text.value_or(key))).first->second;
}

ItemTitles read_item_titles(sync::SharedVault& vault, const std::vector<vault::IdBytes>& ids) {
    ItemTitles titles;
    if (ids.empty()) {
        return titles;
    }
    auto guard = vault.lock();
    if (!guard) {
        return titles;
    }
    for (const vault::IdBytes& id : ids) {
        auto item = vault::read_item_if_present(guard->store(), vault::ItemId(id));
        if (item) {
            titles.emplace(id, std::string(vault::display_title(*item).view()));
        }
        // `item` goes here, wiping what it decrypted.
    }
    return titles;
}

std::vector<vault::IdBytes> named_items(const std::vector<sync::AuditJson>& events) {
    std::vector<vault::IdBytes> ids;
    for (const sync::AuditJson& event : events) {
        if (const auto id = target_of(event, "item");
            id && std::ranges::find(ids, *id) == ids.end()) {
            ids.push_back(*id);
        }
    }
    return ids;
}

SentencePart person_label(const std::vector<SpaceMember>& members,
                          const std::optional<vault::IdBytes>& user_id, const TextLookup& lookup) {
    const SpaceMember* member = find_member(members, user_id);
    return {member != nullptr ? display_name(*member) : lookup("spaces.activity.someoneLower"),
            true};
}

std::vector<SentencePart> activity_sentence(const sync::AuditJson& event, const LoadedSpace& space,
                                            const ItemTitles& titles, const TextLookup& lookup) {
    const std::string key = sentence_key(event);
    const std::string text = lookup(key);
    if (text == key) {
        return {{event.action, false}};
    }
    const Filler filler{event, space, titles, lookup};
    std::vector<SentencePart> parts;
    parts.reserve(8);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto open = rest.find("%{");
        if (open == std::string_view::npos) {
            break;
        }
        if (open > 0) {
            parts.push_back({std::string(rest.substr(0, open)), false});
        }
        const auto close = rest.find('}', open + 2);
        if (close == std::string_view::npos) {
            rest = rest.substr(open);
            break;
        }
        parts.push_back(filler.value(rest.substr(open + 2, close - open - 2)));
        rest = rest.substr(close + 1);
    }
    if (!rest.empty() || parts.empty()) {
        parts.push_back({std::string(rest), false});
    }
    return parts;
}

std::string activity_category_label(std::string_view word, const TextLookup& lookup) {
    const auto found = std::ranges::find(activity_categories, word, &ActivityCategory::word);
    return lookup(found != activity_categories.end() ? found->label_key
                                                     : activity_categories.back().label_key);
}

std::string joined_text(const std::vector<SentencePart>& parts) {
    std::string text;
    for (const SentencePart& part : parts) {
        text += part.text;
    }
    return text;
}

}  // namespace vorlamen::settings::space
