/*
 * Checks what happens between a parsed import and a finished vault item, and how a failed import
 * is reported. A draft collects tags and fields through add_tag and add_field; finish_draft then
 * consumes it, settling the title, times, id and cleaned notes. That step takes its time and id
 * bytes from a clock and a random source passed in, so the tests use fixed ones and compare exact
 * results. The error and format tests hold numeric values, translation keys and messages steady.
 */
#include "vault/transfer/import_result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"

namespace vorlamen::vault {
namespace {

using platform::testing::FixedClock;
using platform::testing::FixedRandom;

TEST(ImportError, BytesKeysAndTexts) {
    // A row is checked in both directions, byte to kind and kind to byte, so renumbering a kind
    // fails here.
    struct Row {
        std::uint8_t byte;
        ImportError kind;
        std::string_view key;
    };
    const Row rows[] = {
        {0, ImportError::Unrecognized, "errors.importUnrecognized"},
        {1, ImportError::Encrypted, "errors.importEncrypted"},
        {2, ImportError::Invalid, "errors.importInvalid"},
        {3, ImportError::TooLarge, "errors.importTooLarge"},
        // The own backup is answered by asking for its password; shown, it reads as unrecognised.
        {4, ImportError::Backup, "errors.importUnrecognized"},
        {5, ImportError::WrongPassword, "errors.importWrongPassword"},
        {6, ImportError::NewerVersion, "errors.importNewerVersion"},
        {255, ImportError::Unreadable, "errors.importUnreadable"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.byte);
        EXPECT_EQ(import_error_from_byte(row.byte), row.kind);
        EXPECT_EQ(std::to_underlying(row.kind), row.byte);
        EXPECT_EQ(import_error_key(row.kind), row.key);
    }
    // Bytes without a kind of their own read as Unreadable; 7 is the first after the known range
    // and 254 the last before 255, which is Unreadable's own byte.
    for (const int byte : {7, 8, 100, 128, 254}) {
        EXPECT_EQ(import_error_from_byte(static_cast<std::uint8_t>(byte)), ImportError::Unreadable)
            << byte;
    }
    EXPECT_EQ(describe(ImportError::Unrecognized),
              "This doesn't look like a 1Password (.1pux), Bitwarden (.json) or CSV password "
              "export.");
    EXPECT_EQ(describe(ImportError::Backup), describe(ImportError::Unrecognized));
    EXPECT_EQ(describe(ImportError::Encrypted),
              "This export is password-protected. Export again without encryption.");
    EXPECT_EQ(describe(ImportError::NewerVersion),
              "This backup was made by a newer version of Vorlamen. Update the app and try again.");
    EXPECT_EQ(describe(ImportError::Unreadable), "Couldn't read the file.");
}

TEST(ImportFormat, NamesAreTheTranslationSuffixes) {
    EXPECT_EQ(import_format_name(ImportFormat::OnePassword), "one_password");
    EXPECT_EQ(import_format_name(ImportFormat::Bitwarden), "bitwarden");
    EXPECT_EQ(import_format_name(ImportFormat::Csv), "csv");
    EXPECT_EQ(import_format_name(ImportFormat::OwnBackup), "own_backup");
    // The numbers are checked apart from the names, so reordering the enumerators fails even when
    // the names still match.
    EXPECT_EQ(std::to_underlying(ImportFormat::Csv), 2);
    EXPECT_EQ(std::to_underlying(ImportFormat::OwnBackup), 3);
}

// Copies the tags into plain strings so that whole lists, order included, can be compared and
// printed in one check.
std::vector<std::string> tags_of(const ImportDraft& draft) {
    std::vector<std::string> tags;
    for (const SecretString& tag : draft.tags) {
        tags.emplace_back(tag.view());
    }
    return tags;
}

// Trimming comes before the search for an equal tag: " Work " becomes "Work" and is then found.
// White space is meant in the Unicode sense, so a no-break space or an ideographic space is cut
// too.
TEST(ImportDraft, AddTagTrimsAndKeepsEachTagOnce) {
    struct Row {
        const char* name;
        std::vector<std::string_view> added;
        std::vector<std::string> tags;
    };
    const Row rows[] = {
        {"only spaces add nothing", {"   ", "", "\u00a0\t"}, {}},
        {"trimmed of White_Space", {" Work\u3000"}, {"Work"}},
        {"the same text twice is one tag", {"Work", " Work "}, {"Work"}},
        {"letter case makes two tags", {"Work", "work"}, {"Work", "work"}},
        {"order of first addition", {"b", "a", "b"}, {"b", "a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImportDraft draft;
        for (const std::string_view text : row.added) {
            add_tag(draft, text);
        }
        EXPECT_EQ(tags_of(draft), row.tags);
    }
}

TEST(ImportDraft, AddFieldTrimsTheLabelOnly) {
    ImportDraft draft;
    add_field(draft, " PIN ", " 12 34 ", FieldKind::Concealed);
    // A value of nothing but white space drops the field, label and all, so the three calls leave
    // two fields. An empty label is no reason to drop one.
    add_field(draft, "blank", " \t\u00a0", FieldKind::Text);
    add_field(draft, "", "x", FieldKind::Url);
    ASSERT_EQ(draft.fields.size(), 2U);
    EXPECT_EQ(draft.fields[0].label, "PIN");
    EXPECT_EQ(draft.fields[0].value, " 12 34 ");
    EXPECT_EQ(draft.fields[0].kind, FieldKind::Concealed);
    EXPECT_EQ(draft.fields[1].label, "");
    EXPECT_EQ(draft.fields[1].value, "x");
    EXPECT_EQ(draft.fields[1].kind, FieldKind::Url);
}

TEST(DraftSiteHost, HostOfTheAddressOrOfItBehindHttps) {
    struct Row {
        const char* name;
        std::string_view text;
        std::optional<std::string> host;
    };
    const Row rows[] = {
        {"a URL", "https://login.example.com/a?b#c", "login.example.com"},
        {"a bare host and path", "example.com/path", "example.com"},
        {"lower case, international names in ASCII", "HTTPS://Bücher.Example/x",
         "xn--bcher-kva.example"},
        {"www stays", "www.example.com", "www.example.com"},
        {"an IPv6 host as the URL writes it", "https://[0:0::1]/", "[::1]"},
        {"an opaque host", "ssh://git.example.org/repo", "git.example.org"},
        {"the empty host of a file URL", "file:///x", std::nullopt},
        {"no host behind a scheme: not retried", "mailto:alice@example.com", std::nullopt},
        {"a colon makes its own scheme: not retried", "localhost:8080", std::nullopt},
        {"nothing", "", std::nullopt},
        {"a bare scheme fails, and behind https:// it is a host", "https://", "https"},
        {"a space inside the host", "exa mple.com", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(draft_site_host(row.text), row.host);
    }
}

ImportDraft login_draft(std::vector<std::string_view> sites, std::string_view user_name) {
    Login login;
    for (const std::string_view site : sites) {
        // The order of the sites is kept, because the title tests depend on which one comes first.
        login.urls.emplace_back(site);
    }
    login.username = SecretString(user_name);
    ImportDraft draft;
    draft.content = std::move(login);
    return draft;
}

TEST(FinishDraft, TitleFallsBackToTheSiteThenTheUserName) {
    struct Row {
        const char* name;
        ImportDraft draft;
        std::string_view title;
    };
    ImportDraft titled = login_draft({"https://a.example"}, "alice");
    titled.title = SecretString("Mine");
    ImportDraft note;
    // Not const, because the drafts are moved out of the rows below; a row can be used once.
    Row rows[] = {
        {"a title of its own", std::move(titled), "Mine"},
        {"the host of the first site", login_draft({"example.com/path", "https://b.example"}, "al"),
         "example.com"},
        {"no site: the user name", login_draft({}, "alice@example.com"), "alice@example.com"},
        {"a first site without a host: the user name",
         login_draft({"file:///x", "b.example"}, "al"), "al"},
        {"a secure note stays untitled", std::move(note), ""},
    };
    FixedClock clock(1'000);
    FixedRandom random({0x5a});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Item item = finish_draft(std::move(row.draft), clock, random);
        EXPECT_EQ(item.title, row.title);
    }
}

TEST(FinishDraft, IdsAndTimes) {
    FixedClock clock(1'700'000'000'123);
    FixedRandom random({0xff});
    {
        ImportDraft draft;
        const Item item = finish_draft(std::move(draft), clock, random);
        // The random source sets all bits, so the two altered places stand out: byte 6 goes from
        // ff to 4f for the version and byte 8 from ff to bf for the variant.
        EXPECT_EQ(item.id.to_string(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
        EXPECT_EQ(item.created_at, 1'700'000'000'123);
        EXPECT_EQ(item.updated_at, 1'700'000'000'123);
        EXPECT_FALSE(item.archived_at.has_value());
        EXPECT_FALSE(item.site_icon.has_value());
    }
    {
        ImportDraft draft;
        draft.created = -5;
        const Item item = finish_draft(std::move(draft), clock, random);
        EXPECT_EQ(item.created_at, -5);
        EXPECT_EQ(item.updated_at, -5) << "with created only, updated equals it";
    }
    {
        ImportDraft draft;
        // The update time stays 42 although the creation time comes from the clock and is far
        // later; the two are not put in order.
        draft.updated = 42;
        draft.archived_at = 43;
        const Item item = finish_draft(std::move(draft), clock, random);
        EXPECT_EQ(item.created_at, 1'700'000'000'123);
        EXPECT_EQ(item.updated_at, 42);
        EXPECT_EQ(item.archived_at, 43);
    }
    // A clock reading below 0 gives 0, unlike the draft's own -5 above, which is kept.
    FixedClock before_1970(-1'000);
    ImportDraft draft;
    EXPECT_EQ(finish_draft(std::move(draft), before_1970, random).created_at, 0);
}

TEST(FinishDraft, TakesTheRestOver) {
    ImportDraft draft;
    draft.title = SecretString("T");
    draft.favorite = true;
    add_tag(draft, "a");
    add_field(draft, "l", "v", FieldKind::Email);
    CreditCard card;
    card.number = SecretString("4111");
    draft.content = std::move(card);
    FixedClock clock(0);
    // The 16 id bytes run 01 02 03 01 and so on, which puts 01 at byte 6 and 03 at byte 8; with
    // the version and variant bits these become 41 and 83.
    FixedRandom random({1, 2, 3});
    const Item item = finish_draft(std::move(draft), clock, random);
    EXPECT_TRUE(item.favorite);
    ASSERT_EQ(item.tags.size(), 1U);
    EXPECT_EQ(item.tags[0], "a");
    ASSERT_EQ(item.fields.size(), 1U);
    EXPECT_EQ(item.fields[0].kind, FieldKind::Email);
    // The pointer is tested first because the next check reads through it.
    ASSERT_NE(item.content.credit_card(), nullptr);
    EXPECT_EQ(item.content.credit_card()->number, "4111");
    // FixedRandom repeats 1, 2, 3; the version and variant bits are set over them.
    EXPECT_EQ(item.id.to_string(), "01020301-0203-4102-8301-020301020301");
}

// A CR directly before an LF is dropped once, so CR CR LF becomes CR LF and is not reduced again.
// At the end, Unicode white space is cut, while a stray byte such as ff, which is no valid
// character, stops the cutting.
TEST(FinishDraft, NotesLoseCarriageReturnsAndTrailingWhiteSpace) {
    struct Row {
        const char* name;
        std::string_view notes;
        std::string_view cleaned;
    };
    const Row rows[] = {
        {"CR LF lines and trailing spaces", "line\r\nsecond  \r\n", "line\nsecond"},
        {"leading white space stays", "  a", "  a"},
        {"a lone CR inside stays", "a\rb", "a\rb"},
        {"trailing Unicode white space", "a\u00a0\u2003\n", "a"},
        {"only white space", " \r\n\t", ""},
        {"CR CR LF", "a\r\r\nb", "a\r\nb"},
        {"a byte that is not UTF-8 is not cut", "a\xff", "a\xff"},
    };
    FixedClock clock(0);
    FixedRandom random({7});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImportDraft draft;
        draft.notes = SecretString(row.notes);
        EXPECT_EQ(finish_draft(std::move(draft), clock, random).notes, row.cleaned);
    }
}

}  // namespace
}  // namespace vorlamen::vault
