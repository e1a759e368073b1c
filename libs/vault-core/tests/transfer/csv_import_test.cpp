// CSV exports turned into items: header roles, the dialects of the managers that write them, and
// every rule of a data row.

#include "vault/transfer/csv_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"

namespace vorlamen::vault {
namespace {

using platform::testing::FixedClock;
using platform::testing::FixedRandom;

// The single instant the tests' clock reports. It is the expected value wherever the input gives
// no usable time of its own: the default creation time in Expected, and the archive time of a row
// that says only that it is archived.
constexpr std::int64_t clock_time = 1'750'000'000'000;

// Builds a new clock and a new random source for each call, so no result depends on the texts
// imported before it. The refusal is passed through unchanged, which the tests of ImportError
// need; tests that expect success go through imported().
std::expected<ImportResult, ImportError> import_csv(std::string_view text) {
    FixedClock clock(clock_time);
    FixedRandom random({0x33});
    return import_generic_csv(text, clock, random);
}

// A refusal is recorded as a failure that does not stop the test, and the caller gets an empty
// result. A test that goes on to index the items therefore has to assert their number first.
ImportResult imported(std::string_view text) {
    auto result = import_csv(text);
    if (!result) {
        ADD_FAILURE() << "refused: " << describe(result.error());
        return {};
    }
    // The dereferenced result is an lvalue, so the return would copy the whole ImportResult
    // without the move.
    return std::move(*result);
}

// Binary mode hands the bytes over as stored; text mode may translate line ends on some platforms,
// and line ends are part of what is tested. A file that cannot be opened reads as an empty string,
// so the check on the stream is all that tells a missing empty.csv from the real one, both being
// refused as Unrecognized.
std::string read_fixture(std::string_view name) {
    std::ifstream in(std::string(VORLAMEN_TRANSFER_DATA_DIR) + "/csv/" + std::string(name),
                     std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the texts out in their order and keeps duplicates, so a comparison of the result also
// fails on a changed order or a repeated tag.
std::vector<std::string> plain(const std::vector<SecretString>& texts) {
    std::vector<std::string> out;
    for (const SecretString& text : texts) {
        out.emplace_back(text.view());
    }
    return out;
}

// What a test says of one item; the login members stay empty for a secure note.
struct Expected {
    // The tables name only the members that differ from these defaults. A row that gives just a
    // title and a user name thereby also states that there are no notes, tags, sites or custom
    // fields. Designated initializers have to follow the order of declaration, so moving a member
    // breaks the rows that name it.
    ContentKind kind = ContentKind::Login;
    std::string title{};
    std::string username{};
    std::string password{};
    std::vector<std::string> urls{};
    std::string notes{};
    std::vector<std::string> tags{};
    bool favorite = false;
    // Empty means not archived, which differs from archived at some time, even at the clock's
    // time.
    std::optional<std::int64_t> archived_at{};
    std::vector<std::string> fields{};  // "label=value" of concealed fields
    // Records only that a one-time code was accepted; its secret and parameters are not compared.
    bool totp = false;
    std::int64_t created_at = clock_time;

    // Compares each member, so a new one takes part at once. It has to be filled in described()
    // too, or both sides hold the default and the comparison proves nothing about it.
    friend bool operator==(const Expected&, const Expected&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Expected; without it a mismatch is shown as raw bytes. A member missing here can make the two
// sides of a failed comparison print alike.
void PrintTo(const Expected& e, std::ostream* out) {
    *out << content_kind_name(e.kind) << " \"" << e.title << "\" user \"" << e.username
         << "\" password \"" << e.password << "\" notes \"" << e.notes << "\" sites";
    for (const std::string& url : e.urls) {
        *out << " [" << url << "]";
    }
    *out << " tags";
    for (const std::string& tag : e.tags) {
        *out << " [" << tag << "]";
    }
    *out << " fields";
    for (const std::string& field : e.fields) {
        *out << " [" << field << "]";
    }
    *out << (e.favorite ? " favourite" : "") << (e.totp ? " totp" : "") << " created "
         << e.created_at << " archived " << (e.archived_at ? std::to_string(*e.archived_at) : "-");
}

// Reduces an item to the comparable form. What Expected has no member for, the kind of a custom
// field and the update time, is checked here on the way, so each test that calls this checks it
// too.
Expected described(const Item& item) {
    Expected e;
    e.kind = item.content.kind();
    e.title = item.title.view();
    e.notes = item.notes.view();
    e.tags = plain(item.tags);
    e.favorite = item.favorite;
    e.archived_at = item.archived_at;
    e.created_at = item.created_at;
    for (const CustomField& field : item.fields) {
        // The joined text label=value says nothing of the field's kind, so a field imported as
        // plain text would otherwise go unnoticed.
        EXPECT_EQ(field.kind, FieldKind::Concealed);
        e.fields.push_back(std::string(field.label.view()) + "=" + std::string(field.value.view()));
    }
    // The pointer is null for content that is not a login, which is how a secure note gets through
    // here.
    if (const Login* login = item.content.login()) {
        e.username = login->username.view();
        e.password = login->password.view();
        e.urls = plain(login->urls);
        e.totp = login->totp.has_value();
    }
    // Holds for a creation time taken from the input as well: the item created at
    // 1'700'000'000'123 must also be updated at that time, not at the clock's.
    EXPECT_EQ(item.updated_at, item.created_at);
    return e;
}

// Keeps the order of the items, so one comparison covers their number, their order and their
// content.
std::vector<Expected> described(const ImportResult& result) {
    std::vector<Expected> items;
    for (const Item& item : result.items) {
        items.push_back(described(item));
    }
    return items;
}

TEST(NormalizeHeader, KeepsAsciiLettersAndDigitsLowerCased) {
    EXPECT_EQ(normalize_header("Login URI"), "loginuri");
    EXPECT_EQ(normalize_header("login_uri"), "loginuri");
    EXPECT_EQ(normalize_header("LOGINURI"), "loginuri");
    EXPECT_EQ(normalize_header("Time Created"), "timecreated");
    // The byte order mark is three bytes outside ASCII and falls away by the same rule as a space.
    // A first column name that follows such a mark is still recognized.
    EXPECT_EQ(normalize_header("\xEF\xBB\xBFname"), "name");
    // The accented letter is dropped, not replaced by its base letter: what is left is usu, rio
    // and the digit 2.
    EXPECT_EQ(normalize_header("Usu\u00e1rio 2"), "usurio2");
    // A name may have nothing left, so callers have to expect an empty string.
    EXPECT_EQ(normalize_header(" -_. "), "");
}

// Runs one stored export of each manager through the importer and compares everything Expected can
// hold, not just the columns special to that dialect.
TEST(ImportGenericCsv, DialectsOfTheManagers) {
    struct Row {
        const char* file;
        std::vector<Expected> items;
        // Rows left out of the items on purpose; zero unless the table says otherwise, as it does
        // for the Chrome file and the own export.
        std::uint64_t skipped_rows = 0;
    };
    // Several values follow from the row rules pinned further down. The forum login archived at
    // the clock's time is what a mark without a time gives, and 1'714'979'289'000 is
    // 2024-05-06T07:08:09Z in milliseconds. Sites are separated by line breaks and not by commas,
    // so the Bitwarden list remains one site while the own export gives two.
    const Row rows[] = {
        {"chrome.csv",
         {
             {.title = "Example",
              .username = "alice",
              .password = "pa55 word",
              .urls = {"https://www.example.com/login"},
              .notes = "first\nsecond"},
             {.title = "bare.example.org",
              .username = "bob",
              .password = "pw",
              .urls = {"https://bare.example.org/"}},
         },
         1},
        {"firefox.csv",
         {{.title = "accounts.example.net",
           .username = "carol",
           .password = "s3cret",
           .urls = {"https://accounts.example.net"},
           .created_at = 1'700'000'000'123}}},
        {"safari.csv",
         {{.title = "Mail (dave)",
           .username = "dave",
           .password = "pw1",
           .urls = {"https://mail.example.com/"},
           .notes = "a note",
           .totp = true}}},
        {"bitwarden.csv",
         {
             // A Bitwarden site list joined with "," stays one site.
             {.title = "Git server",
              .username = "erin",
              .password = "pw",
              .urls = {"https://git.example.com,https://mirror.example.com"},
              .tags = {"Work"},
              .favorite = true,
              .fields = {"env=prod", "PIN=1234"},
              .totp = true},
             {.kind = ContentKind::SecureNote,
              .title = "Recovery codes",
              .notes = "code 1\ncode 2"},
         }},
        {"one_password.csv",
         {
             {.title = "Bank",
              .username = "frank",
              .password = "pw",
              .urls = {"https://bank.example.com"},
              .notes = "account 42",
              .tags = {"Finance", "Home"},
              .favorite = true},
             {.title = "Old forum",
              .username = "frank",
              .password = "pw2",
              .urls = {"https://forum.example.com"},
              .archived_at = clock_time},
         }},
        {"lastpass.csv",
         {
             {.title = "Shop",
              .username = "gina",
              .password = "pw",
              .urls = {"https://shop.example.com"},
              .tags = {"Parent", "Child"},
              .favorite = true},
             {.kind = ContentKind::SecureNote,
              .title = "Server note",
              .notes = "NoteType:Server\nHostname:host",
              .tags = {"Notes"}},
         }},
        {"proton_pass.csv",
         {{.title = "Proton login",
           .username = "henry@example.com",
           .password = "pw",
           .urls = {"https://proton.example.com"}}}},
        {"dashlane.csv",
         {{.title = "Streaming",
           .username = "ivy",
           .password = "pw",
           .urls = {"https://stream.example.com"},
           .totp = true}}},
        {"keepassxc.csv",
         {{.title = "Mailbox",
           .username = "jack",
           .password = "pw",
           .urls = {"https://mail.example.org"},
           .notes = "notes",
           .totp = true}}},
        {"own_export.csv",
         {
             {.title = "Two sites",
              .username = "kim",
              .password = "pw",
              .urls = {"https://a.example", "https://b.example"},
              .tags = {"a", "b"},
              .favorite = true,
              .fields = {"Room=12"}},
             {.kind = ContentKind::SecureNote, .title = "Empty note"},
             {.kind = ContentKind::SecureNote, .title = "Card with notes", .notes = "the blue one"},
             {.title = "Archived login",
              .username = "lee",
              .password = "pw",
              .urls = {"https://c.example"},
              .archived_at = 1'714'979'289'000,
              .totp = true},
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const ImportResult result = imported(read_fixture(row.file));
        EXPECT_EQ(described(result), row.items);
        EXPECT_EQ(result.skipped_rows, row.skipped_rows);
        EXPECT_EQ(result.format, ImportFormat::Csv);
        // The sum is zero only if each of the three counters is, barring wrap-around. The archived
        // counter stays at zero even for the files whose items carry an archive time, so it does
        // not count those items.
        EXPECT_EQ(result.archived + result.attachments + result.unsupported_passkeys, 0U);
    }
}

// Each row brings its own header and exactly one record, to show which names fill which role and
// what happens when a column is absent, short or unreadable.
TEST(ImportGenericCsv, HeaderRoles) {
    struct Row {
        const char* name;
        std::string text;
        Expected item;
    };
    const Row rows[] = {
        {"a browser's names",
         "Name, URL, Username, Password, Note\nT,https://s,u,p,n\n",
         {.title = "T", .username = "u", .password = "p", .urls = {"https://s"}, .notes = "n"}},
        {"login-prefixed names",
         "Title,Login URI,Login Username,Login Password,Notes,TOTP\nT,https://s,u,p,n,\n",
         {.title = "T", .username = "u", .password = "p", .urls = {"https://s"}, .notes = "n"}},
        {"the leftmost column of a role",
         "email,name,Username\ne@x,T,u\n",
         {.title = "T", .username = "e@x"}},
        {"a password column alone is enough", "password\np\n", {.password = "p"}},
        {"a user-name column alone is enough", "login\nu\n", {.title = "u", .username = "u"}},
        {"other columns are ignored",
         "user,color,website address\nu,red,https://s\n",
         {.title = "s", .username = "u", .urls = {"https://s"}}},
        {"the creation time in milliseconds",
         "username,timeCreated\nu, 1234567890 \n",
         {.title = "u", .username = "u", .created_at = 1'234'567'890}},
        {"a creation time that is no number",
         "username,time_created\nu,12a\n",
         {.title = "u", .username = "u"}},
        {"a creation time beyond 64 bits",
         "username,timecreated\nu,9223372036854775808\n",
         {.title = "u", .username = "u"}},
        {"the smallest creation time",
         "username,timecreated\nu,-9223372036854775808\n",
         {.title = "u", .username = "u", .created_at = INT64_MIN}},
        {"a short row reads the rest as empty",
         "name,username,password,note\nT,u\n",
         {.title = "T", .username = "u"}},
        {"surplus fields are ignored",
         "name,username\nT,u,x,y,z\n",
         {.title = "T", .username = "u"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ImportResult result = imported(row.text);
        // Has to end the test on failure, since the next check reads the first item.
        ASSERT_EQ(result.items.size(), 1U);
        EXPECT_EQ(described(result.items[0]), row.item);
    }
}

// Names that two other managers' exports give their password and code columns, and the count of
// the columns no role takes.
TEST(ImportGenericCsv, PwdAndOtpSecretColumnsAndIgnoredColumns) {
    // The last field is quoted and its doubled quotes each stand for one, so it reads as a single
    // JSON text, commas and all. MatchUrl must not be mistaken for the site, nor custom_fields for
    // the column of label and value lines.
    const ImportResult pwd = imported(
        "Name,Url,MatchUrl,Login,Pwd,Note,custom_fields\n"
        "A,https://a.example,1,ana,pa,,\n"
        "B,https://b.example,0,bea,pb,n,\"{\"\"k\"\":\"\"v\"\"}\"\n");
    ASSERT_EQ(pwd.items.size(), 2U);
    // The pointer is used unchecked: a row with a user name and a password is expected to be a
    // login.
    EXPECT_EQ(pwd.items[0].content.login()->password, std::string_view("pa"));
    EXPECT_EQ(pwd.items[1].content.login()->password, std::string_view("pb"));
    EXPECT_EQ(pwd.ignored_columns, 2U) << "MatchUrl and custom_fields";

    const ImportResult code = imported(
        "title,username,password,otpSecret\n"
        "T,u,p,JBFHX9CSUMMI2IFV\n");
    ASSERT_EQ(code.items.size(), 1U);
    EXPECT_TRUE(code.items[0].content.login()->totp.has_value());
    EXPECT_EQ(code.ignored_columns, 0U);

    struct Row {
        const char* name;
        std::string header;
        std::uint64_t ignored;
    };
    // The email column counts as ignored because username, further left, has already taken the
    // role. Blank names and the name of two dashes both normalize to nothing, yet only the dashes
    // are counted: whether a column is padding depends on the name as written, not on its
    // normalized form.
    const Row rows[] = {
        {"every column named", "name,url,username,password,note", 0},
        {"a later column of a taken role", "username,email,password", 1},
        {"unknown names", "username,color,Time Last Used", 2},
        {"blank names are padding", "username,password,, ,", 0},
        {"a name of punctuation only", "username,--", 1},
        {"our own export's unread columns",
         "type,title,url,username,password,otpauth,notes,favorite,tags,fields,created,updated,"
         "archived,credit_card_number",
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The record has two fields whatever the width of the header, and the count must not
        // change with that, since it describes columns and not rows.
        EXPECT_EQ(imported(row.header + "\nx,x\n").ignored_columns, row.ignored);
    }
}

// The kind is settled by these cases: a type of note, or the site SN in any case, gives a secure
// note and drops the user name and password. Otherwise a non-blank user name, password or code
// gives a login, and notes without these give a secure note. A row with only a title, or only
// blanks, is skipped, though a type of note with a title is enough.
TEST(ImportGenericCsv, EveryRuleOfARow) {
    struct Row {
        const char* name;
        std::string row;               // under the header below
        // An empty optional means no item at all, unlike an Expected with defaults, which stands
        // for an untitled login.
        std::optional<Expected> item;  // nothing: skipped
    };
    // Eleven columns, so a full row below holds ten commas outside quotes. One comma too few or
    // too many moves a value into the neighbouring column and tests another rule than the row's
    // name says.
    const std::string header =
        "type,title,url,username,password,otp,notes,fav,folder,fields,archived\n";
    // The folder text gives Work, Projects, Home, an empty part and Work again; parts are trimmed,
    // and the empty and the repeated one dropped. Field lines are cut at the first colon, so Hint
    // keeps x: y, while a line without a colon or with a blank value gives no field. A code that
    // cannot be read is kept as a concealed field labelled TOTP. For archived, no and false in any
    // case mean not archived; the other values tried archive the item, at their own time if they
    // are a full RFC 3339 time.
    const Row rows[] = {
        {"a browser page is skipped", ",T,  chrome://settings ,u,p,,,,,,", std::nullopt},
        {"Chrome:// with a capital is a site", ",T,Chrome://settings,u,p,,,,,,",
         Expected{.title = "T", .username = "u", .password = "p", .urls = {"Chrome://settings"}}},
        {"http://sn in capitals is a note without user name and password",
         ",T,HTTP://SN,u,p,,kept notes,,,,",
         Expected{.kind = ContentKind::SecureNote, .title = "T", .notes = "kept notes"}},
        {"type note", " NOTE ,T,https://s,u,p,,,,,,",
         Expected{.kind = ContentKind::SecureNote, .title = "T"}},
        {"type secure_note, the own export's word", "Secure_Note,T,,,,,,,,,",
         Expected{.kind = ContentKind::SecureNote, .title = "T"}},
        {"only notes give a secure note", ",,,,,,n,,,,",
         Expected{.kind = ContentKind::SecureNote, .notes = "n"}},
        {"only a title is skipped", ",T,,,,,,,,,", std::nullopt},
        {"only blank values are skipped", " , , , \t ,  , ,  ,,,,", std::nullopt},
        {"only a one-time code gives an untitled login", ",,,,,JBFHX9CSUMMI2IFV,,,,,",
         Expected{.totp = true}},
        {"blank user name and password with notes give a secure note", ",T,, , ,,n,,,,",
         Expected{.kind = ContentKind::SecureNote, .title = "T", .notes = "n"}},
        {"user name and password are kept as written", ",T,, u , p ,,,,,,",
         Expected{.title = "T", .username = " u ", .password = " p "}},
        {"a favourite YES with spaces", ",T,,u,,,, YES ,,,",
         Expected{.title = "T", .username = "u", .favorite = true}},
        {"a favourite 2 is not one", ",T,,u,,,,2,,,", Expected{.title = "T", .username = "u"}},
        {"a favourite x", ",T,,u,,,,X,,,",
         Expected{.title = "T", .username = "u", .favorite = true}},
        {"folders cut at backslashes and commas", ",T,,u,,,,,\" Work\\Projects, Home,,Work \",,",
         Expected{.title = "T", .username = "u", .tags = {"Work", "Projects", "Home"}}},
        {"archived No", ",T,,u,,,,,,,No", Expected{.title = "T", .username = "u"}},
        {"archived FALSE with spaces", ",T,,u,,,,,,, FALSE ",
         Expected{.title = "T", .username = "u"}},
        {"archived at an RFC 3339 time", ",T,,u,,,,,,,2024-05-06T07:08:09Z",
         Expected{.title = "T", .username = "u", .archived_at = 1'714'979'289'000}},
        {"archived true: now", ",T,,u,,,,,,,true",
         Expected{.title = "T", .username = "u", .archived_at = clock_time}},
        {"archived on a date alone: now", ",T,,u,,,,,,,2024-05-06",
         Expected{.title = "T", .username = "u", .archived_at = clock_time}},
        {"custom fields of label: value lines",
         ",T,,u,,,,,,\"PIN: 1234\r\nHint: x: y\nno colon\nblank:  \r\",",
         Expected{.title = "T", .username = "u", .fields = {"PIN=1234", "Hint=x: y"}}},
        {"a code neither a link nor base32", ",T,,u,,  not a code!  ,,,,,",
         Expected{.title = "T", .username = "u", .fields = {"TOTP=not a code!"}}},
        {"an otpauth link", ",T,,u,,otpauth://totp/T?secret=JBFHX9CSUMMI2IFV,,,,,",
         Expected{.title = "T", .username = "u", .totp = true}},
        {"sites one per line, as the own export writes them",
         ",T,\" https://a.example\r\n\n https://b.example \n\",u,,,,,,,",
         Expected{
             .title = "T", .username = "u", .urls = {"https://a.example", "https://b.example"}}},
        {"the title falls back to the first site's host", ",,example.com/path,u,,,,,,,",
         Expected{.title = "example.com", .username = "u", .urls = {"example.com/path"}}},
        {"notes keep their text up to trailing white space", ",T,,u,,,\" a\r\nb \r\n\",,,,",
         Expected{.title = "T", .username = "u", .notes = " a\nb"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One record per text, so the count of skipped rows can only be zero or one and belongs to
        // this row.
        const ImportResult result = imported(header + row.row + "\n");
        if (!row.item) {
            EXPECT_TRUE(result.items.empty());
            // Leaving the row out is not enough; it must be counted as well, or the loss would go
            // unreported.
            EXPECT_EQ(result.skipped_rows, 1U);
            // The checks below dereference the expected item, which this row does not have.
            continue;
        }
        EXPECT_EQ(result.skipped_rows, 0U);
        ASSERT_EQ(result.items.size(), 1U);
        EXPECT_EQ(described(result.items[0]), *row.item);
    }
}

// Separates three outcomes: a readable text without records succeeds with no items, a text whose
// header is not accepted is Unrecognized, and a fault after an accepted header is Invalid.
TEST(ImportGenericCsv, EmptyAndUnrecognizedFiles) {
    const ImportResult header_only = imported(read_fixture("header_only.csv"));
    EXPECT_TRUE(header_only.items.empty());
    EXPECT_EQ(header_only.skipped_rows, 0U);
    EXPECT_EQ(header_only.format, ImportFormat::Csv);
    // The two unnamed columns at the end do not stop the header from being recognized.
    EXPECT_TRUE(imported("name,url,username,password,note,,\n").items.empty());
    EXPECT_TRUE(imported("\n\nusername\n\n\n").items.empty()) << "blank lines are no records";
    // A row may hold a header's name as a value, as long as not in every column it named.
    EXPECT_EQ(imported("username,password\nusername,s3cret\n").items.size(), 1U);
    // A repeated header that follows a row of real values does not refuse the text. It is read as
    // a record like any other, which makes two items.
    EXPECT_EQ(imported("username,password\nana,pw\nusername,password\n").items.size(), 2U);

    struct Row {
        const char* name;
        std::string text;
        ImportError error;
    };
    // The same fault gives a different error by its place: bytes that are not UTF-8 are
    // Unrecognized in the header but Invalid in a data row. Invalid applies to the whole text, so
    // the good row A,a before the bad one is not handed out. The bytes C0 80 are an overlong form
    // that UTF-8 forbids, and FF never occurs in it. The last row shows that a surplus field is
    // checked even though its value is ignored.
    const Row rows[] = {
        {"an empty file", read_fixture("empty.csv"), ImportError::Unrecognized},
        {"only blank lines", "\r\n\n", ImportError::Unrecognized},
        {"only title and notes columns", read_fixture("title_and_notes_only.csv"),
         ImportError::Unrecognized},
        {"a header that is not UTF-8", read_fixture("header_not_utf8.csv"),
         ImportError::Unrecognized},
        {"a header that does not split", read_fixture("header_unterminated_quote.csv"),
         ImportError::Unrecognized},
        {"JSON text", R"({"items": []})", ImportError::Unrecognized},
        // The one record of a file without a header, read as the header.
        {"one record with a site and no header", read_fixture("no_header_one_record.csv"),
         ImportError::Unrecognized},
        {"one record with an e-mail and no header", "Login,Mail,ana@example.test,secret\n",
         ImportError::Unrecognized},
        // An export without a header whose records start with a field descriptor, the site's
        // name ("Email") read as a user-name column.
        {"one record with a field descriptor", "Website|2|,Email,ana,s3cret\n",
         ImportError::Unrecognized},
        {"two records with a field descriptor",
         "Website|2|,Email,ana,s3cret\nWebsite|2|,Email,bo,hunter2\n", ImportError::Unrecognized},
        {"two records with a site and no header",
         "Login,Bank,https://bank.example,ana,s3cret\nLogin,Shop,https://shop.example,bo,pw\n",
         ImportError::Unrecognized},
        {"records of labels beside their values",
         "Bank,Username,ana,Password,s3cret\nMail,Username,bo,Password,hunter2\n",
         ImportError::Unrecognized},
        {"an unterminated quote", read_fixture("unterminated_quote.csv"), ImportError::Invalid},
        {"text after a closing quote", read_fixture("text_after_quote.csv"), ImportError::Invalid},
        // Python's csv module would read A"B literally: pinned, RFC 4180 refuses it.
        {"a bare quote inside a field", read_fixture("bare_quote_in_field.csv"),
         ImportError::Invalid},
        {"a data row that is not UTF-8", read_fixture("row_not_utf8.csv"), ImportError::Invalid},
        {"a good row, then a bad one", "name,username\nA,a\nB,\xC0\x80\n", ImportError::Invalid},
        {"a surplus field that is not UTF-8", "name,username\nA,a,\xff\n", ImportError::Invalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Calls import_csv directly, because imported() would record the expected refusal as a
        // failure.
        const auto result = import_csv(row.text);
        if (result.has_value()) {
            ADD_FAILURE() << "read with " << result->items.size() << " items";
            // Asking for the error of a result that holds a value is undefined, so the row ends
            // here.
            continue;
        }
        EXPECT_EQ(result.error(), row.error);
    }
}

TEST(ImportGenericCsv, FieldsKeepTheirSpacesAndLargeFieldsRead) {
    // Four MiB in one field, far more than a reader's first buffer is likely to hold.
    std::string notes(std::size_t{4} << 20, 'n');
    // A space inside the text has to survive, unlike the one added after its end in the next
    // statement.
    notes[17] = ' ';
    const ImportResult result = imported("username,notes\n u\t,\"" + notes + " \"\n");
    ASSERT_EQ(result.items.size(), 1U);
    // The user name keeps its leading space and trailing tab, since trimming it would change a
    // credential.
    EXPECT_EQ(result.items[0].content.login()->username, " u\t");
    EXPECT_EQ(result.items[0].notes, notes) << "only trailing white space is cut from notes";
}

}  // namespace
}  // namespace vorlamen::vault
