/*
 * Checks how the JSON text of the security record becomes a SecurityState and how a finding is
 * matched against the dismissals in it. The reader tests hand text straight to
 * read_security_state, which gives a state or an error with a kind. The fixture tests put a record
 * in a vault store and go through SecurityState::load and breach_check_enabled, which report no
 * error and fall back to the default state. A text the reader refuses therefore looks to callers
 * of load as if no record were stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security_fixture.h"
#include "vault/security/security_state.h"

namespace vorlamen::vault {
namespace {

using testing::SecurityVaultTest;

// Builds arrays one inside the other: 3 gives [[[]]]. The rows place the result inside an object,
// so the depth reached is one more than the argument.
std::string nested_arrays(std::size_t levels) {
    // The parentheses matter: with braces, std::string would take the count as a character in a
    // list.
    return std::string(levels, '[') + std::string(levels, ']');
}

// The JSON rows spell this id out again, so a change here must be made there too.
constexpr std::string_view id_a = "0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b";

TEST(SecurityStateReader, ReadsObjectAndPositionalForms) {
    SecurityState full;
    full.breach_check = true;
    full.salt = SecretString("c2JsnDOngXMyZKg1d5YikY==");
    // 4294967295 is the largest count accepted; 4294967296 is refused as OutOfRange further down.
    // The keyed row lists 11ee before 00ff, so the result must not depend on the order in the
    // text.
    full.breaches = {{"00ff", BreachResult{7}}, {"11ee", BreachResult{4294967295}}};
    // The order of the dismissals is the order in the JSON rows. A basis is text even when it
    // looks like a number, as -86400000 does; a bare number is refused.
    full.dismissed = {{FindingKind::Weak, std::string(id_a), "abc"},
                      {FindingKind::ExpiringSoon, std::string(id_a), "-86400000"}};

    SecurityState salt_only;
    // The other fields keep their defaults, which a text that leaves them out must also give.
    salt_only.salt = SecretString("s");

    struct Row {
        const char* name;
        std::string text;
        // Points at one of the states above, which must outlive the rows.
        const SecurityState* expected;
    };
    const SecurityState empty;
    // The positional form has a fixed order: breach_check, salt, breaches, dismissed, and within a
    // dismissal kind, item_id, basis. Elements may be left off the end of the outer array, so two
    // elements set two fields and the rest take defaults. Both forms may be mixed in one text, as
    // with [7] beside a count given by name.
    const std::vector<Row> rows = {
        {"empty object", "{}", &empty},
        {"white space around", " \t\r\n{} \n", &empty},
        {"every key, keys in another order, unknown keys of any shape skipped",
         R"({"dismissed":[{"kind":"weak","item_id":"0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b","basis":"abc"},)"
         R"({"basis":"-86400000","item_id":"0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b","kind":"expiring_soon"}],)"
         R"("future":{"x":[1,null,2.5]},"breaches":{"11ee":{"count":4294967295},"00ff":{"count":7}},)"
         R"("salt":"c2FsdHNhbHRzYWx0c2FsdA==","breach_check":true})",
         &full},
        {"positional forms, kinds as one-member objects",
         R"([true,"c2FsdHNhbHRzYWx0c2FsdA==",{"00ff":[7],"11ee":{"count":4294967295}},)"
         R"([["weak","0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b","abc"],)"
         R"({"kind":{"expiring_soon":null},"item_id":"0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b","basis":"-86400000"}]])",
         &full},
        {"short positional form takes the defaults", R"([false,"s"])", &salt_only},
        {"unknown key holding 126 nested levels (127 in all)",
         R"({"salt":"s","deep":)" + nested_arrays(126) + "}", &salt_only},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto state = read_security_state(row.text);
        // Stops the test before *state is read, which would be undefined without a value.
        ASSERT_TRUE(state.has_value()) << state.error().debug();
        EXPECT_EQ(*state, *row.expected);
    }
}

TEST(SecurityStateReader, RefusesWholeRecord) {
    struct Row {
        const char* name;
        std::string text;
        ReadErrorKind kind;
    };
    // One bad field refuses everything. The kind depends on how a number is written: 1.0 and 1e2
    // are WrongType although their values are whole, while -1 and 4294967296 are OutOfRange.
    // 18446744073709551616, one past the largest unsigned 64-bit value, is WrongType again. A
    // member left out of an object is MissingField, but an array of the wrong size is WrongLength.
    // The last row has 1 + 127 = 128 levels, one more than the deepest text accepted above.
    const std::vector<Row> rows = {
        {"not JSON", "security", ReadErrorKind::SyntaxError},
        {"empty text", "", ReadErrorKind::SyntaxError},
        {"byte order mark", "\xEF\xBB\xBF{}", ReadErrorKind::SyntaxError},
        {"text after the object", "{} {}", ReadErrorKind::TrailingText},
        {"a string", R"("security")", ReadErrorKind::WrongType},
        {"breach_check a string", R"({"breach_check":"true"})", ReadErrorKind::WrongType},
        {"breach_check null", R"({"breach_check":null})", ReadErrorKind::WrongType},
        {"salt a number", R"({"salt":5})", ReadErrorKind::WrongType},
        {"repeated known key", R"({"salt":"a","salt":"b"})", ReadErrorKind::DuplicateField},
        {"dismissed an object", R"({"dismissed":{}})", ReadErrorKind::WrongType},
        {"breaches an array", R"({"breaches":[]})", ReadErrorKind::WrongType},
        {"count 4294967296", R"({"breaches":{"ab":{"count":4294967296}}})",
         ReadErrorKind::OutOfRange},
        {"count -1", R"({"breaches":{"ab":{"count":-1}}})", ReadErrorKind::OutOfRange},
        {"count 1.5", R"({"breaches":{"ab":{"count":1.5}}})", ReadErrorKind::WrongType},
        {"count 1.0", R"({"breaches":{"ab":{"count":1.0}}})", ReadErrorKind::WrongType},
        {"count 1e2", R"({"breaches":{"ab":{"count":1e2}}})", ReadErrorKind::WrongType},
        {"count beyond 64 bits", R"({"breaches":{"ab":{"count":18446744073709551616}}})",
         ReadErrorKind::WrongType},
        {"count missing", R"({"breaches":{"ab":{}}})", ReadErrorKind::MissingField},
        {"count positional, empty", R"({"breaches":{"ab":[]}})", ReadErrorKind::WrongLength},
        {"count positional, two", R"({"breaches":{"ab":[1,2]}})", ReadErrorKind::WrongLength},
        {"dismissal not an object", R"({"dismissed":[5]})", ReadErrorKind::WrongType},
        {"dismissal without basis",
         R"({"dismissed":[{"kind":"weak","item_id":"0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b"}]})",
         ReadErrorKind::MissingField},
        {"dismissal positional, two", R"({"dismissed":[["weak","x"]]})",
         ReadErrorKind::WrongLength},
        {"kind in another case", R"({"dismissed":[["Weak","x","y"]]})",
         ReadErrorKind::UnlistedName},
        {"kind unknown", R"({"dismissed":[["stale","x","y"]]})", ReadErrorKind::UnlistedName},
        {"kind object with a value", R"({"dismissed":[[{"weak":1},"x","y"]]})",
         ReadErrorKind::WrongType},
        {"kind object of two members", R"({"dismissed":[[{"weak":null,"reused":null},"x","y"]]})",
         ReadErrorKind::WrongShape},
        {"basis a number", R"({"dismissed":[["weak","x",1]]})", ReadErrorKind::WrongType},
        {"positional, five elements", R"([false,"",{},[],0])", ReadErrorKind::WrongLength},
        {"128 levels", R"({"deep":)" + nested_arrays(127) + "}", ReadErrorKind::TooDeep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto state = read_security_state(row.text);
        ASSERT_FALSE(state.has_value());
        EXPECT_EQ(state.error().kind, row.kind) << state.error().debug();
    }
}

TEST(SecurityStateReader, MessagesNeverQuoteValues) {
    const std::string salt = "SALTVALUE1234567890abc==";
    // The marker stands in turn as a repeated salt, a breach key, a kind, an item id next to a
    // basis of the wrong type, and a salt holding a raw control character, which JSON forbids in a
    // string. Each text has to fail, or there would be no message to search.
    const std::vector<std::string> texts = {
        R"({"salt":")" + salt + R"(","salt":"x"})",
        R"({"breaches":{")" + salt + R"(":{"count":-1}}})",
        R"({"dismissed":[[")" + salt + R"(","x","y"]]})",
        R"({"dismissed":[["weak",")" + salt + R"(",1]]})",
        R"({"salt":")" + salt + "\x01\"}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        auto state = read_security_state(text);
        ASSERT_FALSE(state.has_value());
        EXPECT_EQ(state.error().text().find(salt), std::string::npos) << state.error().text();
    }
}

TEST(IsDismissed, ComparesItemKindAndBasisExactly) {
    Item item = testing::note_item("x");
    const std::string id = item.id.to_string();
    std::string upper = id;
    for (char& c : upper) {
        // toupper is undefined for negative values other than EOF, and plain char may be signed,
        // hence the cast to unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The entries differ in kind and basis, so a row can combine the kind of one with the basis of
    // the other.
    const std::vector<Dismissal> dismissed = {{FindingKind::Weak, id, "basis-1"},
                                              {FindingKind::Reused, upper, "basis-2"}};
    struct Row {
        const char* name;
        FindingKind kind;
        std::string basis;
        bool expected;
    };
    // Weak with basis-2 finds its kind in the first entry and its basis in the second, and must
    // still be false: the fields have to match within one entry. Ids are compared as text, so the
    // upper-case entry is not found even when kind and basis fit.
    const std::vector<Row> rows = {
        {"same item, kind and basis", FindingKind::Weak, "basis-1", true},
        {"another basis", FindingKind::Weak, "basis-2", false},
        {"a basis that only starts the same", FindingKind::Weak, "basis-", false},
        {"another kind", FindingKind::Breached, "basis-1", false},
        {"the id in upper case never matches", FindingKind::Reused, "basis-2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_dismissed(dismissed, item, row.kind, row.basis), row.expected);
    }
    EXPECT_FALSE(is_dismissed({}, item, FindingKind::Weak, "basis-1"));
}

TEST(FindingKind, NamesAreTheStoredOnes) {
    // Records hold these names. Renaming one would turn it into an unlisted name in existing
    // records, and that refuses the whole record, not just the one dismissal.
    const std::vector<std::pair<FindingKind, std::string_view>> rows = {
        {FindingKind::Breached, "breached"},
        {FindingKind::Reused, "reused"},
        {FindingKind::Weak, "weak"},
        {FindingKind::Expired, "expired"},
        {FindingKind::ExpiringSoon, "expiring_soon"}};
    for (const auto& [kind, name] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(as_str(kind), name);
        EXPECT_EQ(finding_kind_from_name(name), kind);
    }
    EXPECT_EQ(finding_kind_from_name("expiring-soon"), std::nullopt);
}

using SecurityStateLoad = SecurityVaultTest;

TEST_F(SecurityStateLoad, GivesTheDefaultStateForAnythingUnreadable) {
    struct Row {
        const char* name;
        std::optional<std::string> record;
    };
    // The row without a record has to come first, because the rows share one store and put_record
    // leaves its text there. Several rows carry a valid breach_check of true beside the bad field,
    // so a load that kept the readable part would fail here.
    const std::vector<Row> rows = {
        {"no record", std::nullopt},
        {"not JSON", "{breach_check: true}"},
        {"breach_check a string", R"({"breach_check":"true","salt":"s"})"},
        {"dismissed an object", R"({"breach_check":true,"dismissed":{}})"},
        {"count 4294967296", R"({"breach_check":true,"breaches":{"ab":{"count":4294967296}}})"},
        {"count -1", R"({"breach_check":true,"breaches":{"ab":{"count":-1}}})"},
        {"count 1.5", R"({"breach_check":true,"breaches":{"ab":{"count":1.5}}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.record) {
            put_record(*row.record);
        }
        EXPECT_EQ(SecurityState::load(store()), SecurityState{});
        EXPECT_FALSE(breach_check_enabled(store()));
    }
}

TEST_F(SecurityStateLoad, ReadsTheStoredRecordAndDropsStoreErrors) {
    // Without this readable record, the default state expected after the lock would prove nothing.
    put_record(R"({"breach_check":true,"salt":"s","breaches":{"ab":{"count":2}}})");
    SecurityState loaded = SecurityState::load(store());
    EXPECT_TRUE(loaded.breach_check);
    EXPECT_EQ(loaded.salt, std::string_view("s"));
    EXPECT_EQ(loaded.breaches.at("ab").count, 2u);
    EXPECT_TRUE(breach_check_enabled(store()));

    // The record is still stored, but a locked store cannot give it out. Callers get the default
    // state and cannot tell this from a missing record.
    store().lock();
    EXPECT_EQ(SecurityState::load(store()), SecurityState{});
    EXPECT_FALSE(breach_check_enabled(store()));
}

TEST_F(SecurityStateLoad, ARecordThatDoesNotOpenReadsAsDefault) {
    put_record(R"({"breach_check":true})");
    // Overwrites the stored ciphertext through the database file, leaving the row in place. The
    // record said true, so false shows that the default was used.
    testing::raw_exec(path(),
                      "UPDATE records SET ciphertext = zeroblob(40) WHERE name = 'security'");
    EXPECT_FALSE(breach_check_enabled(store()));
}

}  // namespace
}  // namespace vorlamen::vault
