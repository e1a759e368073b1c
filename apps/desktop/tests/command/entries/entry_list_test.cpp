/*
 * Checks that an entry list built, copied or patched reads the same as one built from scratch.
 * Most tests change `plain_` alongside the list under test and then build a fresh list from it as
 * the expected value. Copies go through a builder and patches through a patch over an existing
 * list; both yield a new list from `finish`. A change made on one side only shows up as a
 * mismatch, so the two have to be edited together.
 */
#include "command/entries/entry_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "command/list_math/letter_pairs.h"
#include "entries_fixture.h"

namespace vorlamen::command {
namespace {

using testing::EntriesTest;

TEST_F(EntriesTest, SortsByLowerCasedTitleKeepingTies) {
    add("beta");
    add("Alpha");
    add("alpha");
    // "Alpha" and "alpha" share the key "alpha", so they keep the order they were added in, and
    // "beta", added first, moves to place 2.
    const auto sorted = testing::entry_list_of(plain_, true);
    std::vector<std::string> titles;
    for (const ListEntry& entry : sorted->entries()) {
        titles.emplace_back(entry.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(sorted->index_of(plain_[0].fields.id), 2u);
    // An id that no entry has gives an empty result, not an index.
    EXPECT_FALSE(sorted->index_of(vault::ItemId{}).has_value());
}

TEST_F(EntriesTest, FoldsOnceIntoTheSearchText) {
    auto& entry = add("Ünïcödé");
    entry.detail = "Straße";
    entry.card_digits = "12";
    entry.tags = {"Wörk", "wörk"};
    entry.urls = {"https://EXAMPLE.com"};
    const auto list = testing::entry_list_of(plain_);
    const ListEntry& out = (*list)[0];
    EXPECT_EQ(out.folded_title(), "unicode");
    // The parts follow one another as title, detail, card digits, tags and addresses, joined by
    // single spaces. Accents go, but "ß" stays as it is.
    EXPECT_EQ(out.search_text, "unicode straße 12 work work https://example.com");
    ASSERT_EQ(out.folded_tags().size(), 2u);
    EXPECT_EQ(out.folded_tags()[0], "work");
    // Tags are told apart byte for byte; both fold alike.
    EXPECT_EQ(list->tag_count(), 2u);
    EXPECT_EQ(list->folded_tag(out.tag_ids()[1]), "work");
}

TEST_F(EntriesTest, ACopyKeepsEveryText) {
    auto& entry = add("Title");
    entry.tags = {"A", "B"};
    entry.urls = {"u"};
    entry.sign_in_provider = "GitHub";
    entry.site_key = "example.com";
    const auto first = testing::entry_list_of(plain_);
    EntryListBuilder builder;
    // The fields come from this changed value and the texts from entry 0 of `first`, so the copy
    // may differ in `favorite` while its texts stay equal.
    ListEntry fields = (*first)[0];
    fields.favorite = true;
    builder.add_copy(fields, *first, 0);
    const auto copy = builder.finish(false);
    ASSERT_TRUE(copy.has_value());
    const ListEntry& a = (*first)[0];
    const ListEntry& b = (**copy)[0];
    EXPECT_TRUE(b.favorite);
    EXPECT_EQ(a.search_text, b.search_text);
    // Equal text at another address: the copy has its own storage and does not point into the
    // first list.
    EXPECT_NE(a.search_text.data(), b.search_text.data());
    EXPECT_EQ(std::vector<std::string_view>(b.folded_tags().begin(), b.folded_tags().end()),
              (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(b.sign_in_provider(), a.sign_in_provider());
    EXPECT_EQ(b.site_key(), a.site_key());
    EXPECT_EQ(b.sort_key, "title");
}

// The builder marks addresses that read the same lowered, and a copy keeps the mark of the entry
// it copies.
TEST_F(EntriesTest, MarksAddressesThatNeedNoLowering) {
    struct Row {
        std::vector<std::string> urls;
        bool plain_lower;
    };
    // One address is enough to lose the mark, even after a plain one. Here an upper-case letter, a
    // percent escape, a tab, a non-ASCII byte and a NUL each do so. The last address is given its
    // length, 18 characters and the NUL, because a plain C string would end before the NUL.
    const std::vector<Row> rows = {
        {{}, true},
        {{"https://a.example/", "b.example"}, true},
        {{"https://a.example/", "https://B.example/"}, false},
        {{"https://a.example/%41"}, false},
        {{"https://a.\texample/"}, false},
        {{"https://\xC3\xA9.example/"}, false},
        {{std::string("https://a.example/\0", 19)}, false},
    };
    for (const Row& row : rows) {
        // The titles are all alike, so entry i of the list and of the copy is row i.
        add("x").urls = row.urls;
    }
    const auto plain_lower = [](const EntryList& list, std::size_t i) {
        return (list.score_keys()[i].flags & ScoreKey::PlainLowerUrls) != 0;
    };
    const auto list = testing::entry_list_of(plain_);
    EntryListBuilder builder;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plain_lower(*list, i), rows[i].plain_lower);
        builder.add_copy((*list)[i], *list, static_cast<std::uint32_t>(i));
    }
    const auto copy = builder.finish(false);
    ASSERT_TRUE(copy.has_value());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(plain_lower(**copy, i), rows[i].plain_lower) << i;
    }
}

// The score keys follow an entry's texts and fields through copies and patches: each equals a
// fresh build's, its flags are the entry's, and its user name is inline up to its room.
TEST_F(EntriesTest, ScoreKeysStayInStepWithTheEntries) {
    // Hands back the fields so that a flag can be set in the same statement, while the reference
    // from `add` is still valid.
    const auto fill = [](testing::PlainEntry& entry, std::string user,
                         std::vector<std::string> urls) -> ListEntry& {
        entry.username = std::move(user);
        entry.urls = std::move(urls);
        return entry.fields;
    };
    fill(add("Shop rewards"), "Ana", {"https://login.shop.co.uk/"});
    fill(add("B\xC3\xBC"
             "cher"),
         " ana@example.com ", {"https://a.example/", "b.example"})
        .shared = true;
    fill(add("acme"), "", {"https://a.example/%41"}).in_space = true;
    fill(add("Zeta"), "zed", {}).archived = true;
    fill(add("Card", 1), "Nine byte", {}).trashed = true;
    fill(add("Ten"), " \tTen bytes!", {}).can_edit = false;
    fill(add("Account", 5), "me", {});
    fill(add("Shared"), "\xC3\x89va", {"https://b.example/"}).shared_with_me = true;
    // The user name as the keys hold it: inline, lowered and trimmed, or too long for them.
    const std::unordered_map<std::string, std::optional<std::string>> names = {
        {"Ana", "ana"}, {" ana@example.com ", std::nullopt}, {"", ""},
        {"zed", "zed"}, {"Nine byte", "nine byte"},          {" \tTen bytes!", std::nullopt},
        {"me", "me"},   {"\xC3\x89va", "\xC3\x89va"},        {"bea", "bea"},
    };
    // Compares a list with a fresh build of `plain`, then checks the keys against the entry
    // itself, so an error shared by both builds is caught too.
    const auto expect_in_step = [&names](const EntryList& got,
                                         std::span<const testing::PlainEntry> plain) {
        const auto fresh = testing::entry_list_of(plain, true);
        ASSERT_EQ(got.size(), fresh->size());
        ASSERT_EQ(got.score_keys().size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const ListEntry& entry = got[i];
            const ScoreKey& key = got.score_keys()[i];
            // Paired by id, so the comparison does not rely on both lists having the same order.
            EXPECT_TRUE(key == fresh->score_keys()[fresh->index_of(entry.id).value()]);
            // The one flag made from two facts: the entry is of kind 0 and may be edited. "Card"
            // fails on the first, "Ten" on the second.
            EXPECT_EQ((key.flags & ScoreKey::EditableLogin) != 0,
                      entry.kind == 0 && entry.can_edit);
            const std::pair<ScoreKey::Flag, bool> flags[] = {
                {ScoreKey::Archived, entry.archived},
                {ScoreKey::Trashed, entry.trashed},
                {ScoreKey::Mine, entry.mine},
                {ScoreKey::InSpace, entry.in_space},
                {ScoreKey::SharedWithMe, entry.shared_with_me},
                {ScoreKey::Shared, entry.shared},
                {ScoreKey::Favorite, entry.favorite},
                {ScoreKey::AccountItem, entry.kind == 5},
            };
            for (const auto& [flag, set] : flags) {
                EXPECT_EQ((key.flags & flag) != 0, set) << static_cast<int>(flag);
            }
            EXPECT_EQ(key.site_pairs, letter_pairs(entry.urls));
            EXPECT_EQ(key.title_pairs, fold_pairs(letter_pairs(entry.title)));
            // `at` throws for a name missing from the table, so a user name new to this test needs
            // a row there as well.
            const std::optional<std::string>& name = names.at(std::string(entry.username));
            if (name) {
                ASSERT_EQ(key.name_size, name->size());
                EXPECT_EQ(std::string(key.name.data(), key.name_size), *name);
                // The bytes after the name have to be zero, so that equal names leave equal bytes
                // in the key.
                EXPECT_TRUE(std::all_of(key.name.begin() + key.name_size, key.name.end(),
                                        [](char c) { return c == 0; }));
            } else {
                // A name that is too long is marked by this size value, and the first bytes of the
                // name field then hold its `name_key` instead of text.
                EXPECT_EQ(key.name_size, ScoreKey::long_name);
                std::uint32_t stored = 0;
                // Copied out bytewise because a character array need not be aligned for a 32-bit
                // read.
                std::memcpy(&stored, key.name.data(), sizeof stored);
                EXPECT_EQ(stored, name_key(entry.username));
            }
            EXPECT_EQ((got.search_keys()[i].flags & SearchKey::Favorite) != 0, entry.favorite);
        }
    };
    const auto first = testing::entry_list_of(plain_, true);
    expect_in_step(*first, plain_);
    // Keeps the comparison above from passing emptily: an entry with a real address must have
    // pairs of its own, not the value that stands for any pair.
    EXPECT_NE(first->score_keys()[first->index_of(plain_[0].fields.id).value()].site_pairs,
              any_letter_pairs);

    // Copies, one of them no longer editable, and a new entry.
    EntryListBuilder builder;
    for (std::size_t i = 0; i < first->size(); ++i) {
        ListEntry fields = (*first)[i];
        if (fields.id == plain_[0].fields.id) {
            // The source entry's key still says editable, so this fails if a copy takes over the
            // old flags instead of working them out from the fields it is given.
            fields.can_edit = false;
        }
        builder.add_copy(fields, *first, static_cast<std::uint32_t>(i), true);
    }
    // The expected side gets the same change; `first` was built earlier and is not affected.
    plain_[0].fields.can_edit = false;
    fill(add("Acme portal"), "bea", {"https://portal.acme.com/"});
    EntryTexts texts;
    texts.title = plain_.back().title;
    texts.username = plain_.back().username;
    // These views point into the last plain entry, so `plain_` must not grow before `builder.add`
    // has read them.
    const std::vector<std::string_view> urls(plain_.back().urls.begin(), plain_.back().urls.end());
    texts.urls = urls;
    builder.add(plain_.back().fields, texts);
    const auto copied = builder.finish(true);
    ASSERT_TRUE(copied.has_value());
    expect_in_step(**copied, plain_);

    // A patch: one entry takes new texts, another becomes a favourite, another is archived.
    EntryListPatch patch(**copied);
    // Positions are looked up in the list being patched, since sorting has moved the entries away
    // from their places in `plain_`.
    const std::size_t at = (*copied)->index_of(plain_[0].fields.id).value();
    fill(plain_[0], "bea", {"https://other.example/", "x.example"});
    const std::vector<std::string_view> new_urls(plain_[0].urls.begin(), plain_[0].urls.end());
    EntryTexts replaced;
    replaced.title = plain_[0].title;
    replaced.username = plain_[0].username;
    replaced.urls = new_urls;
    // The title is unchanged, so the entry's place in the sorted order still holds; user name and
    // addresses are new, and the key has to follow them.
    ASSERT_TRUE(patch.replace(at, (**copied)[at], replaced));
    const std::size_t favourite = (*copied)->index_of(plain_[3].fields.id).value();
    // Changes a field without giving new texts. The flags in both the score key and the search key
    // have to follow.
    patch.fields(favourite).favorite = true;
    plain_[3].fields.favorite = true;
    const std::size_t archived = (*copied)->index_of(plain_[1].fields.id).value();
    patch.fields(archived).archived = true;
    plain_[1].fields.archived = true;
    const auto patched = patch.finish();
    ASSERT_TRUE(patched.has_value());
    expect_in_step(**patched, plain_);
}

// A sorting `finish` starts from the order copies had in their sorted list; the result equals a
// sort from scratch whether the copies keep their order, swap tied keys or come back reversed
// with new entries among them.
TEST_F(EntriesTest, ASortedCopyEqualsAFreshSort) {
    // Sorted, these places in `plain_` read 1, 2, 4, 0, 3: the three alphas in the order added,
    // then beta and gamma.
    for (const char* title : {"beta", "Alpha", "alpha", "gamma", "alpha"}) {
        add(title);
    }
    const auto first = testing::entry_list_of(plain_, true);
    struct Case {
        const char* name;
        // The first list's entries, by their place in `plain_`, in the order added again.
        std::vector<std::size_t> copied;
        std::vector<const char*> fresh;
    };
    // Ties follow the new order of adding, not that of the first list. In the second case the
    // alphas come out as 4, 2, 1. In the third the empty title comes first, then 2, 1, 4 and the
    // new "Alpha", then beta, delta, gamma and zeta.
    const Case cases[] = {
        {"same order", {0, 1, 2, 3, 4}, {}},
        {"tied keys swapped", {4, 2, 1, 0, 3}, {}},
        {"reversed, with new entries", {3, 2, 1, 0, 4}, {"Alpha", "delta", "zeta", ""}},
        {"a subset", {2, 4}, {"alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryListBuilder builder;
        std::vector<testing::PlainEntry> expected;
        for (const std::size_t at : c.copied) {
            const std::size_t index = first->index_of(plain_[at].fields.id).value();
            builder.add_copy((*first)[index], *first, static_cast<std::uint32_t>(index), true);
            // Filled in step with the builder, so that tied titles meet in the same order on both
            // sides.
            expected.push_back(plain_[at]);
        }
        for (const char* title : c.fresh) {
            const testing::PlainEntry& fresh = expected.emplace_back(testing::plain_entry(title));
            EntryTexts texts;
            // A view into the entry just placed in `expected`; it is used up before the next one
            // can move the vector's contents.
            texts.title = fresh.title;
            builder.add(fresh.fields, texts);
        }
        const auto copy = builder.finish(true);
        ASSERT_TRUE(copy.has_value());
        const auto sorted = testing::entry_list_of(expected, true);
        ASSERT_EQ((*copy)->size(), sorted->size());
        for (std::size_t i = 0; i < sorted->size(); ++i) {
            // The id is what tells tied entries apart; two of them have the very same title
            // "alpha".
            EXPECT_EQ((**copy)[i].id, (*sorted)[i].id) << i;
            EXPECT_EQ((**copy)[i].title, (*sorted)[i].title) << i;
        }
    }
}

// A copied or patched list holds every text itself: once the lists it came from are gone, it still
// reads what a fresh build of the same entries reads.
TEST_F(EntriesTest, CopiesAndPatchesOutliveTheListsTheyCameFrom) {
    add("Mail");
    add("Bank");
    add("Notes");
    plain_[0].tags = {"W\xC3\xB6rk", "home"};
    plain_[0].urls = {"https://mail.example/"};
    plain_[0].site_key = "mail.example";
    plain_[1].tags = {"home"};
    plain_[1].detail = "ana";
    // Present, though empty.
    plain_[1].sign_in_provider = "";
    // "Zeta" and "zeta" fold alike but count as two tags, while "home" and the accented tag are
    // each shared by two entries and count once: four tags in all.
    plain_[2].tags = {"Zeta", "W\xC3\xB6rk", "zeta"};
    // Joins an entry's texts into one string. A missing site key or provider shows as "-", so it
    // differs from one that is present but empty.
    const auto text_of = [](const EntryList& list, const ListEntry& entry) {
        std::string out = std::string(entry.title) + "|" + std::string(entry.detail) + "|" +
                          std::string(entry.search_text) + "|" + std::string(entry.folded_title()) +
                          "|" + std::string(entry.site_key().value_or("-")) + "|" +
                          std::string(entry.sign_in_provider().value_or("-"));
        for (const std::string_view url : entry.urls) {
            out += "|" + std::string(url);
        }
        for (std::size_t i = 0; i < entry.tag_ids().size(); ++i) {
            // The folded tag is read twice, from the entry and through the list's tag table, since
            // a copy has to carry over both.
            out += "|#" + std::string(entry.tags()[i]) + "=" + std::string(entry.folded_tags()[i]) +
                   "=" + std::string(list.folded_tag(entry.tag_ids()[i]));
        }
        return out;
    };
    const auto expect_like_fresh = [&](const EntryList& got) {
        const auto fresh = testing::entry_list_of(plain_, true);
        ASSERT_EQ(got.size(), fresh->size());
        EXPECT_EQ(got.tag_count(), fresh->tag_count());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(text_of(got, got[i]), text_of(*fresh, (*fresh)[i])) << i;
        }
    };

    auto first = testing::entry_list_of(plain_, true);
    // Makes sure the first list itself tells empty from missing, before copies are compared with
    // it.
    EXPECT_EQ((*first)[first->index_of(plain_[1].fields.id).value()].sign_in_provider(),
              std::optional<std::string_view>(""));
    EntryListBuilder builder;
    for (std::size_t i = 0; i < first->size(); ++i) {
        builder.add_copy((*first)[i], *first, static_cast<std::uint32_t>(i));
    }
    auto copied = builder.finish(true);
    ASSERT_TRUE(copied.has_value());
    // Frees the source before the copy is read, so a text still pointing into it would no longer
    // be valid.
    first.reset();
    expect_like_fresh(**copied);

    // The bank entry takes a new detail and keeps its tags.
    EntryListPatch patch(**copied);
    const std::size_t at = (*copied)->index_of(plain_[1].fields.id).value();
    plain_[1].detail = "bea";
    const std::vector<std::string_view> tags(plain_[1].tags.begin(), plain_[1].tags.end());
    // A replacement gives the full set of texts. Tags and the empty provider are unchanged but
    // have to be passed again, or the patched entry would lose them.
    EntryTexts texts;
    texts.title = plain_[1].title;
    texts.detail = plain_[1].detail;
    texts.tags = tags;
    texts.sign_in_provider = "";
    ASSERT_TRUE(patch.replace(at, (**copied)[at], texts));
    const auto patched = patch.finish();
    ASSERT_TRUE(patched.has_value());
    // The arrow reaches the list pointer inside the result, so this lets go of the list and not
    // merely the holder. It has to come after `finish`, as the patch was made over that list.
    copied->reset();
    expect_like_fresh(**patched);
}

// An entry patched to no text at all (a login saved without a title or user name) keeps a search
// key inside the search texts, as every entry of a fresh list does.
TEST_F(EntriesTest, APatchedEntryWithoutTextKeepsItsKeyInTheTexts) {
    add("Mail");
    add("");
    const auto first = testing::entry_list_of(plain_, true);
    EntryListPatch patch(*first);
    const std::size_t at = first->index_of(plain_[1].fields.id).value();
    // Default texts leave the entry with nothing to search, so its key covers no bytes of its own.
    ASSERT_TRUE(patch.replace(at, (*first)[at], EntryTexts{}));
    const auto patched = patch.finish();
    ASSERT_TRUE(patched.has_value());
    const std::string_view texts = (*patched)->search_texts();
    for (const SearchKey& key : (*patched)->search_keys()) {
        // Widened before adding, so the sum cannot wrap and pass by accident. An empty key may sit
        // right at the end, hence less or equal.
        EXPECT_LE(std::size_t{key.offset} + key.size, texts.size());
    }
}

// Tags of the same length and end bytes are still told apart.
TEST_F(EntriesTest, TagsThatLookAlikeKeepTheirOwnIds) {
    add("a").tags = {"ah", "ba"};
    // A repeated tag keeps both its places in the entry, with ids running parallel to the tags,
    // yet adds nothing to the list's count.
    add("b").tags = {"ba", "ah", "ah"};
    const auto list = testing::entry_list_of(plain_, true);
    EXPECT_EQ(list->tag_count(), 2u);
    for (const ListEntry& entry : list->entries()) {
        ASSERT_EQ(entry.tag_ids().size(), entry.tags().size());
        for (std::size_t i = 0; i < entry.tags().size(); ++i) {
            EXPECT_EQ(list->tag(entry.tag_ids()[i]), entry.tags()[i]);
        }
    }
}

}  // namespace
}  // namespace vorlamen::command
