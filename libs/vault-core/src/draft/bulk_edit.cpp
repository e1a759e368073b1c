/*
 * Lets several drafts be edited as one. merge_for_bulk_edit builds a draft that shows only what
 * all the drafts share; the user edits a copy of it, and apply_bulk_edit compares that copy with
 * the merged draft and carries just the differences into each draft. The merged draft must
 * therefore be kept unchanged until the save, as it is the only record of what was shown.
 * build_bulk_items runs the whole save over a list of items and stops at the first that cannot be
 * built.
 */
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vault/base/unicode.h"
#include "vault/draft/draft.h"

namespace vorlamen::vault {

namespace {

// Rows are compared as views into the drafts, which outlive every set below. Hash sets keep the
// merge and the bulk save linear in the number of rows, however long the lists from sync are.
struct FieldKey {
    // Two custom fields are the same row only if label, value and concealment all match, so
    // showing or hiding a value counts as removing one row and adding another.
    std::string_view label;
    std::string_view value;
    bool concealed;
    friend bool operator==(const FieldKey&, const FieldKey&) = default;
};
struct FieldKeyHash {
    std::size_t operator()(const FieldKey& key) const noexcept {
        const std::size_t label = std::hash<std::string_view>{}(key.label);
        const std::size_t value = std::hash<std::string_view>{}(key.value);
        // The shifts make the mix depend on which part is the label and which the value. A plain
        // XOR of the two hashes would give 0 for every row whose label equals its value.
        return label ^ (value + 0x9e3779b97f4a7c15ULL + (label << 6) + (label >> 2)) ^
               static_cast<std::size_t>(key.concealed);
    }
};

// The overloads choose what identifies a row: the text itself for URLs and tags, all three parts
// for custom fields. They return views, so no secret text is copied into the sets.
std::string_view key_of(const SecretString& row) noexcept {
    return row.view();
}
FieldKey key_of(const DraftField& row) noexcept {
    return {row.label.view(), row.value.view(), row.concealed};
}

// The standard library has no hash for FieldKey, so it gets the one above; other keys use
// std::hash.
template <typename Key>
using Hash = std::conditional_t<std::is_same_v<Key, FieldKey>, FieldKeyHash, std::hash<Key>>;
template <typename Key>
using KeySet = std::unordered_set<Key, Hash<Key>>;

template <typename Row>
auto key_set(const std::vector<Row>& rows) {
    // The call to front() is inside decltype and never runs, so an empty list is fine and gives an
    // empty set.
    KeySet<decltype(key_of(rows.front()))> set;
    set.reserve(rows.size());
    for (const Row& row : rows) {
        set.insert(key_of(row));
    }
    return set;
}

// The rows of the first draft, in order, that pass `eligible`, occur in every draft and are not
// already taken.
template <typename Row, typename RowsOf, typename Eligible>
std::vector<Row> common_rows(std::span<const Draft> drafts, RowsOf rows_of, Eligible eligible) {
    using Key = decltype(key_of(std::declval<const Row&>()));
    // The first draft sets both the order and the candidates: a row missing from it cannot be
    // common to all. `drafts` must not be empty.
    const std::vector<Row>& first = rows_of(drafts.front());
    std::vector<const Row*> candidates;
    std::unordered_map<Key, std::size_t, Hash<Key>> index;
    for (const Row& row : first) {
        // emplace fails for a key already present, so a row repeated in the first draft becomes
        // one candidate. The stored number is its place in `candidates`.
        if (eligible(row) && index.emplace(key_of(row), candidates.size()).second) {
            candidates.push_back(&row);
        }
    }
    std::vector<bool> alive(candidates.size(), true);
    // Holds the number of the last draft in which each candidate was seen. Counting starts at
    // draft 1, so 0 means not seen yet and nothing needs resetting between drafts.
    std::vector<std::size_t> seen_in(candidates.size(), 0);
    std::size_t left = candidates.size();
    for (std::size_t d = 1; d < drafts.size() && left > 0; ++d) {
        for (const Row& row : rows_of(drafts[d])) {
            if (const auto found = index.find(key_of(row)); found != index.end()) {
                seen_in[found->second] = d;
            }
        }
        // With drafts [a, b, a], [b, a] and [a], the candidates are a and b. Draft 1 marks both
        // with 1; draft 2 marks only a with 2, so b still holds 1 and is dropped, leaving [a].
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (alive[c] && seen_in[c] != d) {
                alive[c] = false;
                --left;
            }
        }
    }
    std::vector<Row> common;
    common.reserve(left);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (alive[c]) {
            common.push_back(*candidates[c]);
        }
    }
    return common;
}

// Compares each draft with the first, which is enough because equality carries over. Needs at
// least one draft; with exactly one the result is true.
template <typename Value, typename Get>
bool all_equal(std::span<const Draft> drafts, Get get) {
    const Value& first = get(drafts.front());
    for (const Draft& draft : drafts.subspan(1)) {
        if (!(get(draft) == first)) {
            return false;
        }
    }
    return true;
}

// Step of the bulk save for URL rows and tags: drop this draft's rows that the user removed from
// the shown ones, then append the rows the user added.
void apply_rows(std::vector<SecretString>& own, const std::vector<SecretString>& edited,
                const std::vector<SecretString>& shown) {
    const auto edited_set = key_set(edited);
    const auto shown_set = key_set(shown);
    std::vector<SecretString> kept;
    // Room for the largest possible result, so the pushes below never reallocate.
    kept.reserve(own.size() + edited.size());
    KeySet<std::string_view> own_set;
    own_set.reserve(own.size() + edited.size());
    for (SecretString& row : own) {
        // A row goes only if it was shown and is no longer in the edited list. With own [a, b, c],
        // shown [a, b] and edited [a, d], b is dropped, c stays because the user never saw it, and
        // d is appended: [a, c, d].
        if (!edited_set.contains(row.view()) && shown_set.contains(row.view())) {
            continue;
        }
        own_set.insert(row.view());
        kept.push_back(std::move(row));
    }
    for (const SecretString& row : edited) {
        // Rows that were already shown are not additions, so a draft is not given them again. The
        // insert into own_set comes last and also stops a row the draft already has, or one typed
        // twice, from being added.
        if (!is_blank(row.view()) && !shown_set.contains(row.view()) &&
            own_set.insert(row.view()).second) {
            kept.push_back(row);
        }
    }
    own = std::move(kept);
}

}  // namespace

// Comparing neighbours is enough to find any difference. Fewer than two drafts never differ.
bool values_differ(std::span<const Draft> drafts, FieldId id) noexcept {
    for (std::size_t i = 1; i < drafts.size(); ++i) {
        if (drafts[i - 1].value(id) != drafts[i].value(id)) {
            return true;
        }
    }
    return false;
}

// The edited list is searched first, so a row in both lists is kept. A row that was shown but is
// gone from the edited list was removed by the user; one in neither list was never shown and
// stays.
bool keep_custom_field(std::span<const DraftField> edited, std::span<const DraftField> shown,
                       const DraftField& row) noexcept {
    for (const DraftField& field : edited) {
        if (key_of(field) == key_of(row)) {
            return true;
        }
    }
    for (const DraftField& field : shown) {
        if (key_of(field) == key_of(row)) {
            return false;
        }
    }
    return true;
}

std::optional<Draft> Draft::merge_for_bulk_edit(std::span<const Draft> drafts) {
    if (drafts.empty()) {
        return std::nullopt;
    }
    const Draft& first = drafts.front();
    const bool same_kind =
        all_equal<ContentKind>(drafts, [](const Draft& d) -> const ContentKind& { return d.kind; });
    // Drafts of different kinds are merged as a secure note, so the Login-only empty URL row below
    // is not added for them.
    const ContentKind kind = same_kind ? first.kind : ContentKind::SecureNote;

    Draft merged = make(kind, DraftLocale{first.default_region, first.date_style});
    merged.urls.clear();
    // From here on, a property that differs between drafts keeps the value `make` gave it. For
    // phone_region that is the first draft's default region.
    if (all_equal<SecretString>(drafts,
                                [](const Draft& d) -> const SecretString& { return d.title; })) {
        merged.title = first.title;
    }
    if (all_equal<IdentityEntity>(
            drafts, [](const Draft& d) -> const IdentityEntity& { return d.entity; })) {
        merged.entity = first.entity;
    }
    if (all_equal<std::optional<WifiSecurity>>(
            drafts,
            [](const Draft& d) -> const std::optional<WifiSecurity>& { return d.wifi_security; })) {
        merged.wifi_security = first.wifi_security;
    }
    // Equal optionals cover both "every draft has none" and "all have the same".
    if (all_equal<std::optional<PasswordRecipe>>(
            drafts, [](const Draft& d) -> const std::optional<PasswordRecipe>& {
                return d.password_recipe;
            })) {
        merged.password_recipe = first.password_recipe;
    }
    if (all_equal<std::string>(
            drafts, [](const Draft& d) -> const std::string& { return d.phone_region; })) {
        merged.phone_region = first.phone_region;
    }

    for (std::size_t i = 0; i < draft_value_count; ++i) {
        const auto id = static_cast<FieldId>(i);
        // An id whose values differ stays absent and so reads as empty in the merged draft.
        if (!values_differ(drafts, id)) {
            merged.set(id, first.value(id));
        }
    }

    merged.urls = common_rows<SecretString>(
        drafts, [](const Draft& d) -> const std::vector<SecretString>& { return d.urls; },
        [](const SecretString& row) { return !vault::is_blank(row.view()); });
    // A Login draft keeps at least one URL row, even if the drafts have no URL in common.
    if (kind == ContentKind::Login && merged.urls.empty()) {
        merged.urls.emplace_back();
    }
    merged.fields = common_rows<DraftField>(
        drafts, [](const Draft& d) -> const std::vector<DraftField>& { return d.fields; },
        [](const DraftField&) { return true; });
    merged.tags = common_rows<SecretString>(
        drafts, [](const Draft& d) -> const std::vector<SecretString>& { return d.tags; },
        [](const SecretString&) { return true; });
    return merged;
}

// Writes only what differs between `edited` and `merged`. A value that differed between the drafts
// was shown empty, so leaving it empty keeps each draft's own.
void Draft::apply_bulk_edit(const Draft& edited, const Draft& merged) {
    if (edited.title != merged.title) {
        title = edited.title;
    }
    if (edited.entity != merged.entity) {
        entity = edited.entity;
    }
    if (edited.wifi_security != merged.wifi_security) {
        wifi_security = edited.wifi_security;
    }
    if (edited.password_recipe != merged.password_recipe) {
        password_recipe = edited.password_recipe;
    }
    if (edited.phone_region != merged.phone_region) {
        phone_region = edited.phone_region;
    }
    for (std::size_t i = 0; i < draft_value_count; ++i) {
        const auto id = static_cast<FieldId>(i);
        if (edited.value(id) != merged.value(id)) {
            set(id, edited.value(id));
        }
    }

    apply_rows(urls, edited.urls, merged.urls);
    // Clears out placeholder rows: a draft with one empty row that gains a URL ends up with just
    // that URL. A Login left with no row gets the empty one back.
    std::erase_if(urls, [](const SecretString& row) { return vault::is_blank(row.view()); });
    if (kind == ContentKind::Login && urls.empty()) {
        urls.emplace_back();
    }
    apply_rows(tags, edited.tags, merged.tags);

    // Custom fields follow the same steps as apply_rows, but with FieldKey as the key and another
    // test for empty rows.
    const auto edited_fields = key_set(edited.fields);
    const auto shown_fields = key_set(merged.fields);
    std::vector<DraftField> kept;
    kept.reserve(fields.size() + edited.fields.size());
    KeySet<FieldKey> own;
    own.reserve(fields.size() + edited.fields.size());
    for (DraftField& row : fields) {
        // keep_custom_field, with the two lists hashed.
        const FieldKey key = key_of(row);
        if (edited_fields.contains(key) || !shown_fields.contains(key)) {
            own.insert(key);
            kept.push_back(std::move(row));
        }
    }
    for (const DraftField& row : edited.fields) {
        const FieldKey key = key_of(row);
        // A row with a blank label is still added if it has a value; only a row with neither is
        // skipped.
        if ((!vault::is_blank(row.label.view()) || !row.value.empty()) &&
            !shown_fields.contains(key) && own.insert(key).second) {
            kept.push_back(row);
        }
    }
    fields = std::move(kept);
}

// All or nothing: the first item that fails ends the run, and its FieldId is returned in place of
// the list.
std::expected<std::vector<Item>, FieldId> build_bulk_items(std::vector<Item> items,
                                                           const Draft& edited, const Draft& merged,
                                                           const DraftLocale& locale,
                                                           const platform::Clock& clock) {
    std::vector<Item> built;
    built.reserve(items.size());
    for (Item& item : items) {
        // The draft must be read from the item before build_item takes the item by move.
        Draft own = Draft::from_item(item, locale);
        own.apply_bulk_edit(edited, merged);
        auto result = own.build_item(std::move(item), clock);
        if (!result) {
            // Every item built so far and every item given is wiped as the lists go.
            return std::unexpected(result.error());
        }
        built.push_back(std::move(*result));
    }
    return built;
}

}  // namespace vorlamen::vault
