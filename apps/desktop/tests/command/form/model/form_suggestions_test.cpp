/*
 * Checks build_form_suggestions, which gathers the known email addresses and the tags of a set of
 * items, and is_email_candidate, which decides whether a text counts as an address. Tables of
 * short rows are turned into items by item_of, passed on as pointers by suggestions_of, and the
 * resulting secret strings are copied into plain ones so that gtest can compare and print them.
 * The order of both lists is part of what is compared, not only their contents. One further test
 * looks at the memory released along the way, and the last one reads its items from a file and
 * writes the lists out for a comparison elsewhere.
 */
#include "command/form/model/form_suggestions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vault/testing/released_blocks.h"

namespace vorlamen::command::form {
namespace {

using vault::ContentKind;
using vault::Item;

// The candidate goes where the kind keeps an address: the username of a login, the email of an
// identity or of an account. Any other kind becomes a secure note with the candidate in its notes,
// so the kind passed in is not kept there. That gives the tests a text which looks like an address
// but sits in a place that must not be counted.
Item item_of(ContentKind kind, std::string_view candidate, std::vector<std::string> tags = {},
             std::int64_t updated_at = 0) {
    Item item;
    switch (kind) {
        case ContentKind::Login: {
            vault::Login login;
            login.username = vault::SecretString(candidate);
            item.content = std::move(login);
            break;
        }
        case ContentKind::Identity: {
            vault::Identity identity;
            identity.email = vault::SecretString(candidate);
            item.content = std::move(identity);
            break;
        }
        case ContentKind::Account: {
            vault::AccountCode account;
            account.email = vault::SecretString(candidate);
            item.content = std::move(account);
            break;
        }
        default:
            item.content = vault::SecureNote{};
            item.notes = vault::SecretString(candidate);
            break;
    }
    for (const std::string& tag : tags) {
        item.tags.emplace_back(tag);
    }
    item.updated_at = updated_at;
    return item;
}

// The pointers refer into items, so the vector must not grow or go away before the build returns.
// The loop takes each item by reference, since a copy would leave a pointer to a dead loop
// variable.
FormSuggestions suggestions_of(const std::vector<Item>& items) {
    std::vector<const Item*> pointers;
    for (const Item& item : items) {
        pointers.push_back(&item);
    }
    return build_form_suggestions(pointers);
}

std::vector<std::string> texts(const std::vector<vault::SecretString>& list) {
    std::vector<std::string> out;
    for (const auto& text : list) {
        out.emplace_back(text.view());
    }
    return out;
}

// Keeps the order of known_emails, so a comparison with the result checks the ranking as well as
// the counts.
std::vector<std::pair<std::string, std::uint64_t>> emails(const FormSuggestions& suggestions) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const KnownEmail& email : suggestions.known_emails) {
        out.emplace_back(std::string(email.address.view()), email.uses);
    }
    return out;
}

TEST(FormSuggestions, CaseAndSpacingVariantsAreOneAddress) {
    using Uses = std::vector<std::pair<std::string, std::uint64_t>>;
    struct Row {
        const char* name;
        std::vector<std::pair<ContentKind, std::string>> items;
        Uses emails;
    };
    const Row rows[] = {
        {"every kind with an address",
         {{ContentKind::Login, "Me@x.io"},
          {ContentKind::Identity, " me@X.io "},
          {ContentKind::Account, "me@x.io"},
          {ContentKind::SecureNote, "me@x.io"}},
         {{"Me@x.io", 3}}},
        {"unicode beside plain ones",
         {{ContentKind::Login, "JOS\u00c9@X.io"},
          {ContentKind::Login, "b@x.io"},
          {ContentKind::Login, "jos\u00e9@x.io"},
          {ContentKind::Login, "B@X.IO"},
          {ContentKind::Login, "jos\u00e9@x.io"}},
         {{"JOS\u00c9@X.io", 3}, {"b@x.io", 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Item> items;
        for (const auto& [kind, address] : row.items) {
            items.push_back(item_of(kind, address));
        }
        EXPECT_EQ(emails(suggestions_of(items)), row.emails);
    }
}

TEST(FormSuggestions, RefusesWhatIsNoAddress) {
    struct Row {
        const char* name;
        std::string_view text;
        bool address;
    };
    // An accepted text has one at sign with something before it, and after it a full stop that is
    // neither first nor last. White space is refused beyond ASCII as well, as the no-break and
    // ideographic spaces show. Bytes that are not valid UTF-8 do not rule an address out.
    const Row rows[] = {
        {"plain", "a@b.co", true},
        {"leading at sign", "@b.co", false},
        {"nothing after the at sign", "a@", false},
        {"no full stop after it", "a@bco", false},
        {"full stop right after it", "a@.bco", false},
        {"trailing full stop", "a@b.co.", false},
        {"space", "a b@c.co", false},
        {"no-break space", "a\u00a0b@c.co", false},
        {"ideographic space", "a@c.co\u3000x", false},
        {"second at sign", "a@b@c.co", false},
        {"full stop only before", "a.b@co", false},
        {"empty", "", false},
        {"unicode letters", "jos\u00e9@exemplo.com.br", true},
        {"invalid bytes", "\xff@b.co", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_email_candidate(row.text), row.address);
    }
}

TEST(FormSuggestions, OrdersByUsesThenLatestThenText) {
    std::vector<Item> items;
    items.push_back(item_of(ContentKind::Login, "old@x.io", {}, 100));
    items.push_back(item_of(ContentKind::Login, "new@x.io", {}, 300));
    items.push_back(item_of(ContentKind::Login, "b@x.io", {}, 200));
    items.push_back(item_of(ContentKind::Login, "a@x.io", {}, 200));
    items.push_back(item_of(ContentKind::Login, "many@x.io", {}, 1));
    items.push_back(item_of(ContentKind::Login, "MANY@x.io", {}, 2));
    EXPECT_EQ(
        emails(suggestions_of(items)),
        (std::vector<std::pair<std::string, std::uint64_t>>{
            {"many@x.io", 2}, {"new@x.io", 1}, {"a@x.io", 1}, {"b@x.io", 1}, {"old@x.io", 1}}));
}

TEST(FormSuggestions, TagsSortByLowerCaseAndEachAppearsOnce) {
    struct Row {
        const char* name;
        std::vector<std::vector<std::string>> items;
        std::vector<std::string> tags;
    };
    // Only exact repeats are dropped; tags that differ in case all stay. They are sorted by
    // lower-case form, and tags sharing that form keep the order in which they were listed, so
    // HOME, home, Home comes out unchanged. É lowers to é, which sorts after every ASCII letter,
    // so ÉTÉ follows zed.
    const Row rows[] = {
        {"case variants kept", {{"work"}, {"Home"}, {"home"}}, {"Home", "home", "work"}},
        {"duplicates apart", {{"a"}, {"A"}, {"a"}}, {"a", "A"}},
        {"same item twice", {{"x", "x", "X"}}, {"x", "X"}},
        {"listing order within a group", {{"HOME"}, {"home"}, {"Home"}}, {"HOME", "home", "Home"}},
        {"unicode case",
         {{"\u00c9t\u00e9"}, {"\u00e9t\u00e9"}, {"abc"}},
         {"abc", "\u00c9t\u00e9", "\u00e9t\u00e9"}},
        {"unicode between ascii",
         {{"Zed"}, {"\u00c9T\u00c9"}, {"apple"}, {"\u00e9t\u00e9"}, {"zed"}},
         {"apple", "Zed", "zed", "\u00c9T\u00c9", "\u00e9t\u00e9"}},
        {"none", {{}, {}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Item> items;
        for (const auto& tags : row.items) {
            items.push_back(item_of(ContentKind::SecureNote, "", tags));
        }
        EXPECT_EQ(texts(suggestions_of(items).vault_tags), row.tags);
    }
}

TEST(FormSuggestions, LowerCaseCopiesAreWiped) {
    std::vector<Item> items;
    items.push_back(item_of(ContentKind::Login, "Me@Example.com", {"Secret-Tag", "other"}));
    items.push_back(item_of(ContentKind::Login, "you@example.com", {"secret-tag"}));
    // Made after the items, so that building them is over before the build under test starts. The
    // inner scope then destroys the suggestions before the checks read what was released.
    vault::testing::ReleasedBlocks blocks;
    { const FormSuggestions suggestions = suggestions_of(items); }
    // Without this, a run in which no block was seen could pass the next check without proving
    // anything.
    EXPECT_GE(blocks.count(), 1u);
    EXPECT_TRUE(blocks.all_zeroed());
}

// Reads items from the file named by VORLAMEN_SUGGESTIONS_IN (one per line: kind, candidate,
// updated_at, then tags, tab-separated) and writes the two lists to VORLAMEN_SUGGESTIONS_OUT,
// for the reference check written apart in Python. Skipped without them.
TEST(FormSuggestions, DumpForReference) {
    const char* in_path = std::getenv("VORLAMEN_SUGGESTIONS_IN");
    const char* out_path = std::getenv("VORLAMEN_SUGGESTIONS_OUT");
    if (in_path == nullptr || out_path == nullptr) {
        GTEST_SKIP() << "run by suggestions_reference.py";
    }
    // Binary mode on both files keeps the bytes and line ends as they are on every platform.
    std::ifstream in(in_path, std::ios::binary);
    std::vector<Item> items;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::stringstream stream(line);
        std::string part;
        // An empty field between tabs is kept, but one after a last tab is not: "0", tab, tab, "5"
        // gives three parts with an empty candidate, and a further tab at the end adds none.
        while (std::getline(stream, part, '\t')) {
            parts.push_back(part);
        }
        // Stops the test before parts[1], parts[2] and the range starting at the fourth part are
        // used. An empty line has no parts and so fails here.
        ASSERT_GE(parts.size(), 3u);
        // The file holds the numeric value of the enumerator. A value other than login, identity
        // or account ends up as a secure note in item_of.
        const auto kind = static_cast<ContentKind>(std::stoi(parts[0]));
        std::vector<std::string> tags(parts.begin() + 3, parts.end());
        items.push_back(item_of(kind, parts[1], tags, std::stoll(parts[2])));
    }
    const FormSuggestions suggestions = suggestions_of(items);
    std::ofstream out(out_path, std::ios::binary);
    for (const auto& tag : suggestions.vault_tags) {
        out << "tag\t" << tag.view() << '\n';
    }
    for (const KnownEmail& email : suggestions.known_emails) {
        out << "email\t" << email.address.view() << '\t' << email.uses << '\n';
    }
}

}  // namespace
}  // namespace vorlamen::command::form
