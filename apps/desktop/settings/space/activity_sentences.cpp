#include "settings/space/activity_sentences.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/i18n/translate.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/model/display_text.h"
#include "vault/store/items.h"

namespace vorlamen::settings::space {

// Appends sentences to a page: every run's text is copied once, into the page's one buffer.
class PageWriter {
  public:
    PageWriter(PageSentences& page, std::size_t events) : page_(page) {
        page_.ends_.reserve(events);
        page_.runs_.reserve(events * 5);
        page_.text_.reserve(events * 48);
    }

    void add(std::string_view text, bool emphasised) {
        page_.runs_.push_back({.begin = static_cast<std::uint32_t>(page_.text_.size()),
                               .size = static_cast<std::uint32_t>(text.size()),
                               .emphasised = emphasised});
        page_.text_.append(text);
    }

    void end_sentence() { page_.ends_.push_back(static_cast<std::uint32_t>(page_.runs_.size())); }

  private:
    PageSentences& page_;
};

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

// Names by id, built once per page: a page names the same few people hundreds of times. Where
// ids repeat, the first record's name is found, as a scan from the front would find it.
class NameIndex {
  public:
    template <typename Record, typename IdOf, typename NameOf>
    NameIndex(const std::vector<Record>& records, IdOf id_of, NameOf name_of) {
        std::size_t capacity = 8;
        while (capacity < records.size() * 2) {
            capacity *= 2;
        }
        slots_.resize(capacity);
        mask_ = capacity - 1;
        for (const Record& record : records) {
            const vault::IdBytes& id = id_of(record);
            Slot* slot = &slots_[hash(id) & mask_];
            while (slot->name != nullptr && !same_id(slot->id, id)) {
                slot = &slots_[(static_cast<std::size_t>(slot - slots_.data()) + 1) & mask_];
            }
            if (slot->name == nullptr) {
                *slot = {id, &name_of(record)};
            }
        }
    }

    // The name of the record with `id`, or null.
    const std::string* find(const std::optional<vault::IdBytes>& id) const noexcept {
        if (!id) {
            return nullptr;
        }
        for (std::size_t at = hash(*id) & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.name == nullptr || same_id(slot.id, *id)) {
                return slot.name;
            }
        }
    }

  private:
    struct Slot {
        vault::IdBytes id{};
        const std::string* name = nullptr;
    };

    // Both halves folded, then mixed so that high bits reach the low ones the mask keeps: ids
    // may differ in their last bytes only.
    static std::size_t hash(const vault::IdBytes& id) noexcept {
        std::uint64_t words[2];
        std::memcpy(words, id.data(), sizeof words);
        std::uint64_t h = (words[0] * 0x9e3779b97f4a7c15ULL) ^ words[1];
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }

    std::vector<Slot> slots_;  // at most half full, so a search always meets an empty slot
    std::size_t mask_ = 0;
};

NameIndex member_index(const LoadedSpace& space) {
    return NameIndex(
        space.members, [](const SpaceMember& member) -> const auto& { return member.user_id; },
        [](const SpaceMember& member) -> const std::string& { return display_name(member); });
}

NameIndex group_index(const LoadedSpace& space) {
    return NameIndex(
        space.groups, [](const SpaceGroup& group) -> const auto& { return group.group_id; },
        [](const SpaceGroup& group) -> const std::string& { return group.name; });
}

std::optional<vault::IdBytes> target_of(const sync::AuditJson& event, std::string_view type) {
    if (event.target_type != type || !event.target_id) {
        return std::nullopt;
    }
    return parse_id(*event.target_id);
}

// The part of the sentence's key after its prefix: policy changes have one text per direction.
std::string_view sentence_name(const sync::AuditJson& event) {
    if (event.action != "policy.changed") {
        return event.action;
    }
    bool off = false;
    if (event.details && event.details->is_object()) {
        const auto enabled = event.details->find("enabled");
        off = enabled != event.details->end() && enabled->is_boolean() && !enabled->get<bool>();
    }
    return off ? "policy.changed.off" : "policy.changed.on";
}

// What a placeholder names.
enum class Slot : std::uint8_t {
    Text,  // no placeholder: the piece's own text
    Actor,
    Person,
    Group,
    Email,
    Grantee,
    Item,
    Name,
    Rule,
    Role,
    Unknown,
};

Slot slot_of(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Slot>, 9> names{{
        {"actor", Slot::Actor},
        {"person", Slot::Person},
        {"group", Slot::Group},
        {"email", Slot::Email},
        {"grantee", Slot::Grantee},
        {"item", Slot::Item},
        {"name", Slot::Name},
        {"rule", Slot::Rule},
        {"role", Slot::Role},
    }};
    const auto found = std::ranges::find(names, name, &std::pair<std::string_view, Slot>::first);
    return found != names.end() ? found->second : Slot::Unknown;
}

struct Piece {
    std::string text;
    Slot slot = Slot::Text;
};

// A sentence's text split once into its runs of text and its placeholders.
struct Pattern {
    bool found = false;  // false: no text of its own, the raw action shows
    std::vector<Piece> pieces;
};

Pattern pattern_of(std::string_view key, const std::string& text) {
    Pattern pattern;
    if (text == key) {
        return pattern;
    }
    pattern.found = true;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto open = rest.find("%{");
        if (open == std::string_view::npos) {
            break;
        }
        if (open > 0) {
            pattern.pieces.push_back({std::string(rest.substr(0, open)), Slot::Text});
        }
        const auto close = rest.find('}', open + 2);
        if (close == std::string_view::npos) {
            rest = rest.substr(open);
            break;
        }
        pattern.pieces.push_back({{}, slot_of(rest.substr(open + 2, close - open - 2))});
        rest = rest.substr(close + 1);
    }
    if (!rest.empty() || pattern.pieces.empty()) {
        pattern.pieces.push_back({std::string(rest), Slot::Text});
    }
    return pattern;
}

Pattern pattern_for(std::string_view name, const TextLookup& lookup) {
    std::string key(sentence_prefix);
    key += name;
    return pattern_of(key, lookup(key));
}

// The fixed words placeholders fall back on, looked up when first needed.
enum class Word : std::uint8_t {
    Someone,
    SomeoneLower,
    AGroup,
    AnItem,
    RuleExport,
    RuleConfirm,
    RuleDefault,
    GroupManager,
    GroupMember,
    Owner,
    Admin,
    Member,
};
constexpr std::array<std::string_view, 12> word_keys{
    "spaceWindow.someone",     "spaces.activity.someoneLower", "spaces.activity.aGroup",
    "spaces.activity.anItem",  "spaceWindow.ruleExport",       "spaceWindow.ruleConfirm",
    "spaceWindow.ruleDefault", "spaces.groups.manager",        "spaces.groups.member",
    "settingsWindow.owner",    "settingsWindow.roleAdmin",     "settingsWindow.roleMember",
};

class Words {
  public:
    explicit Words(const TextLookup& lookup) : lookup_(&lookup) {}
    const std::string& operator[](Word word) const {
        auto& text = texts_[static_cast<std::size_t>(word)];
        if (!text) {
            text = (*lookup_)(word_keys[static_cast<std::size_t>(word)]);
        }
        return *text;
    }

  private:
    const TextLookup* lookup_;
    mutable std::array<std::optional<std::string>, word_keys.size()> texts_;
};

// Actions outside the tables come from the server: never kept beyond this many.
constexpr std::size_t max_patterns = 256;

// Patterns by action name, looked up once per event: open addressing over a power of two, at
// most half full, so a lookup is a hash, a mask and a compare or two.
class PatternTable {
  public:
    // The pattern of `name`, split by `make` on first use. Once `max_patterns` are held, the
    // table starts again empty.
    template <typename Make>
    const Pattern& get(std::string_view name, const Make& make) {
        if (slots_.empty()) {
            slots_.resize(16);
        }
        Slot* slot = find(name);
        if (slot->used) {
            return slot->pattern;
        }
        if (used_ >= max_patterns) {
            clear();
            slots_.resize(16);
            slot = find(name);
        } else if ((used_ + 1) * 2 > slots_.size()) {
            grow();
            slot = find(name);
        }
        *slot = {std::string(name), make(), true};
        ++used_;
        return slot->pattern;
    }

    void clear() noexcept {
        slots_.clear();
        used_ = 0;
    }

  private:
    struct Slot {
        std::string name;
        Pattern pattern;
        bool used = false;
    };

    // The slot holding `name`, or the free one where it would go.
    Slot* find(std::string_view name) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(name)&mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (!slot.used || slot.name == name) {
                return &slot;
            }
        }
    }

    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.size() * 2));
        for (Slot& slot : old) {
            if (slot.used) {
                *find(slot.name) = std::move(slot);
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// The patterns and words of the current language. Its tables never change, so a page's
// hundreds of sentences share them; they are kept per thread until the language does.
struct CurrentTexts {
    std::string locale;
    TextLookup lookup = current_text;
    Words words{lookup};
    PatternTable patterns;
};

CurrentTexts& current_texts() {
    thread_local CurrentTexts texts;
    const std::string_view locale = i18n::current_locale();
    if (texts.locale != locale) {
        texts.locale = std::string(locale);
        texts.words = Words(texts.lookup);
        texts.patterns.clear();
    }
    return texts;
}

// A part's text where it already lives (the space, the titles, the words, the event's details
// or the pattern), copied once into the sentence.
struct PartView {
    std::string_view text;
    bool emphasised = false;
};

struct Filler {
    const sync::AuditJson& event;
    const LoadedSpace& space;
    const NameIndex& members;
    const NameIndex& groups;
    const ItemTitles& titles;
    const Words& words;

    static PartView plain(std::string_view text) { return {text, false}; }

    std::string_view group_name() const {
        auto id = parse_id(detail_text(event, "group"));
        if (!id) {
            id = target_of(event, "group");
        }
        if (const std::string* group = groups.find(id)) {
            return *group;
        }
        if (auto name = detail_text(event, "name")) {
            return *name;
        }
        return words[Word::AGroup];
    }

    PartView person(const std::optional<vault::IdBytes>& user_id) const {
        const std::string* name = members.find(user_id);
        return {
            name != nullptr ? std::string_view(*name) : std::string_view(words[Word::SomeoneLower]),
            true};
    }

    PartView grantee() const {
        const auto type = detail_text(event, "granteeType");
        if (type == "space") {
            return plain(space.name);
        }
        const auto id = parse_id(detail_text(event, "granteeId"));
        if (type == "group") {
            const std::string* group = groups.find(id);
            return plain(group != nullptr ? *group : words[Word::AGroup]);
        }
        return person(id);
    }

    std::string_view item() const {
        // Without titles (a locked vault) every item reads the same: its id need not be read.
        if (const auto id = titles.empty() ? std::nullopt : target_of(event, "item")) {
            if (const auto found = titles.find(*id); found != titles.end()) {
                return found->second;
            }
        }
        return words[Word::AnItem];
    }

    std::string_view rule() const {
        const auto policy = detail_text(event, "policy");
        if (!policy) {
            return {};
        }
        if (*policy == "memberExport") {
            return words[Word::RuleExport];
        }
        if (*policy == "confirmMembers") {
            return words[Word::RuleConfirm];
        }
        if (*policy == "defaultToSpace") {
            return words[Word::RuleDefault];
        }
        return *policy;
    }

    std::string_view role() const {
        if (event.action.starts_with("group.")) {
            return words[detail_text(event, "role") == "manager" ? Word::GroupManager
                                                                 : Word::GroupMember];
        }
        const auto to = detail_text(event, "to");
        if (to == "owner") {
            return words[Word::Owner];
        }
        if (to == "admin") {
            return words[Word::Admin];
        }
        return words[Word::Member];
    }

    PartView value(const Piece& piece) const {
        switch (piece.slot) {
            case Slot::Text:
                return plain(piece.text);
            case Slot::Actor: {
                const std::string* actor = members.find(event.actor_id);
                return {actor != nullptr ? std::string_view(*actor)
                                         : std::string_view(words[Word::Someone]),
                        true};
            }
            case Slot::Person:
                return person(target_of(event, "user"));
            case Slot::Group:
                return plain(group_name());
            case Slot::Email: {
                const auto email = detail_text(event, "email");
                return plain(email ? *email : std::string_view(words[Word::SomeoneLower]));
            }
            case Slot::Grantee:
                return grantee();
            case Slot::Item:
                return plain(item());
            case Slot::Name:
                return plain(detail_text(event, "name").value_or(""));
            case Slot::Rule:
                return plain(rule());
            case Slot::Role:
                return plain(role());
            case Slot::Unknown:
                break;
        }
        return plain({});
    }
};

void write_sentence(PageWriter& page, const Pattern& pattern, const Filler& filler) {
    if (!pattern.found) {
        page.add(filler.event.action, false);
    } else {
        for (const Piece& piece : pattern.pieces) {
            const PartView view = filler.value(piece);
            page.add(view.text, view.emphasised);
        }
    }
    page.end_sentence();
}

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
    // One snapshot for all the reads: each read on its own would take and drop the database's
    // shared lock. Without it the reads still go one by one.
    auto reading = guard->store().read_transaction();
    for (const vault::IdBytes& id : ids) {
        auto item = vault::read_item_if_present(guard->store(), vault::ItemId(id));
        if (item) {
            titles.emplace(id, std::string(vault::display_title(*item).view()));
        }
        // `item` goes here, wiping what it decrypted.
    }
    if (reading) {
        // Nothing was written: a failed commit only rolls back the reads.
        static_cast<void>(reading->commit());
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

std::span<const SentenceRun> PageSentences::runs(std::size_t index) const noexcept {
    const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::span(runs_).subspan(begin, ends_[index] - begin);
}

std::vector<SentencePart> PageSentences::parts(std::size_t index) const {
    std::vector<SentencePart> parts;
    for (const SentenceRun& run : runs(index)) {
        parts.push_back({std::string(text(run)), run.emphasised});
    }
    return parts;
}

PageSentences activity_sentences(std::span<const sync::AuditJson> events, const LoadedSpace& space,
                                 const ItemTitles& titles) {
    PageSentences page;
    PageWriter writer(page, events.size());
    CurrentTexts& texts = current_texts();
    const NameIndex members = member_index(space);
    const NameIndex groups = group_index(space);
    for (const sync::AuditJson& event : events) {
        const std::string_view name = sentence_name(event);
        const Pattern& pattern =
            texts.patterns.get(name, [&] { return pattern_for(name, texts.lookup); });
        write_sentence(writer, pattern, {event, space, members, groups, titles, texts.words});
    }
    return page;
}

PageSentences activity_sentences(std::span<const sync::AuditJson> events, const LoadedSpace& space,
                                 const ItemTitles& titles, const TextLookup& lookup) {
    PageSentences page;
    PageWriter writer(page, events.size());
    const Words words(lookup);
    const NameIndex members = member_index(space);
    const NameIndex groups = group_index(space);
    // Split once per call: a caller's table may change between calls.
    PatternTable patterns;
    for (const sync::AuditJson& event : events) {
        const std::string_view name = sentence_name(event);
        const Pattern& pattern = patterns.get(name, [&] { return pattern_for(name, lookup); });
        write_sentence(writer, pattern, {event, space, members, groups, titles, words});
    }
    return page;
}

std::vector<SentencePart> activity_sentence(const sync::AuditJson& event, const LoadedSpace& space,
                                            const ItemTitles& titles) {
    return activity_sentences(std::span(&event, 1), space, titles).parts(0);
}

std::vector<SentencePart> activity_sentence(const sync::AuditJson& event, const LoadedSpace& space,
                                            const ItemTitles& titles, const TextLookup& lookup) {
    return activity_sentences(std::span(&event, 1), space, titles, lookup).parts(0);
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
