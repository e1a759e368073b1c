// The CSV export: the golden items against an independent Python writer, the cells of each kind,
// date texts, the dialect, the formula guard and its undoing by the CSV import, and failures.

#include "vault/transfer/csv_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/base/unicode.h"
#include "vault/model/display_text.h"
#include "vault/testing/released_blocks.h"
#include "vault/testing/sample_items.h"
#include "vault/totp/totp.h"
#include "vault/transfer/csv_import.h"

namespace vorlamen::vault {
namespace {

using testing::base_item;
using testing::text;
using testing::texts;

std::string file_of(std::span<const Item> items) {
    auto file = encode_csv_export(items);
    EXPECT_TRUE(file.has_value());
    return file ? std::string(reinterpret_cast<const char*>(file->data()), file->size())
                : std::string();
}

ExportCsvRow row_of(const Item& item) {
    ExportCsvRows rows = write_export_csv(std::span(&item, 1));
    auto row = rows.next();
    EXPECT_TRUE(row.has_value() && row->has_value());
    EXPECT_FALSE(rows.next()->has_value());
    return row && *row ? std::move(**row) : ExportCsvRow{};
}

std::optional<std::string> extra_cell(const ExportCsvRow& row, std::string_view name) {
    for (const auto& [column, cell] : row.extra) {
        if (column == name) {
            return std::string(cell.view());
        }
    }
    return std::nullopt;
}

constexpr std::string_view header_line =
    "type,title,url,username,password,otpauth,notes,favorite,tags,fields,created,updated,"
    "archived\n";

// --- the Python reference ------------------------------------------------------------------------

std::optional<std::string> run_reference(const std::string& manifest) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("csv_export_manifest_" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << manifest;
    const std::string command = "/usr/bin/python3 " + std::string(VORLAMEN_TRANSFER_TESTS_DIR) +
                                "/csv_export_reference.py < " + path.string();
    FILE* pipe = popen(command.c_str(), "r");
    std::optional<std::string> out;
    if (pipe != nullptr) {
        std::string text;
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, n);
        }
        if (pclose(pipe) == 0) {
            out = std::move(text);
        }
    }
    std::filesystem::remove(path);
    return out;
}

TEST(CsvExportReference, TheGoldenItemsGiveTheSameFile) {
    std::vector<Item> items;
    nlohmann::json manifest = nlohmann::json::array();
    for (const testing::SampleItem& sample : testing::sample_items()) {
        Item item = sample.make();
        nlohmann::json otpauth = nullptr;
        if (const Login* login = item.content.login(); login && login->totp) {
            const SecretString uri = otpauth_uri(*login->totp, item.title.view());
            const auto read_back = read_otpauth_uri(uri.view());
            ASSERT_TRUE(read_back.has_value()) << sample.name;
            EXPECT_EQ(*read_back, *login->totp) << sample.name;
            otpauth = std::string(uri.view());
        }
        // What an untitled item goes by comes from the lists' own rule, tested on its own.
        nlohmann::json shown_title = nullptr;
        if (is_blank(item.title.view())) {
            shown_title = std::string(display_title(item).view());
        }
        manifest.push_back(
            {std::string(VORLAMEN_ITEM_GOLDEN_DIR) + "/" + std::string(sample.name) + ".full.json",
             otpauth, shown_title});
        items.push_back(std::move(item));
    }
    const auto expected = run_reference(manifest.dump());
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(file_of(items), *expected);
}

// --- rows ----------------------------------------------------------------------------------------

TEST(CsvExportRows, ALoginFillsItsCells) {
    Item item = base_item("11111111-2222-4333-8444-555555555555", "Mail");
    Login login;
    login.username = text("ana");
    login.password = text("pw");
    login.urls = texts({"https://a.example", "https://b.example"});
    item.content = std::move(login);
    item.tags = texts({"a", "b"});
    item.favorite = true;
    item.fields.push_back(CustomField{text("Room"), text("12"), FieldKind::Text});
    const ExportCsvRow row = row_of(item);
    EXPECT_EQ(row.cells[0], std::string_view("login"));
    EXPECT_EQ(row.cells[2], std::string_view("https://a.example\nhttps://b.example"));
    EXPECT_EQ(row.cells[3], std::string_view("ana"));
    EXPECT_EQ(row.cells[4], std::string_view("pw"));
    EXPECT_EQ(row.cells[7], std::string_view("1"));
    EXPECT_EQ(row.cells[8], std::string_view("a,b"));
    EXPECT_EQ(row.cells[9], std::string_view("Room: 12"));
    EXPECT_TRUE(row.cells[12].empty());
}

TEST(CsvExportRows, EachKindFlattensOnlyWhatHasNoColumn) {
    const ExportCsvRow note = row_of(testing::sample_secure_note());
    EXPECT_EQ(note.cells[0], std::string_view("secure_note"));
    for (const std::size_t login_cell : {2, 3, 4, 5}) {
        EXPECT_TRUE(note.cells[login_cell].empty());
    }
    EXPECT_TRUE(note.extra.empty());

    const ExportCsvRow card = row_of(testing::sample_credit_card());
    EXPECT_EQ(extra_cell(card, "credit_card_expiry_month"), "9");
    EXPECT_EQ(extra_cell(card, "credit_card_expiry_year"), "2027");
    EXPECT_EQ(extra_cell(card, "credit_card_number"), "4111 1111 1111 1111");
    EXPECT_EQ(extra_cell(card, "site_icon_media_type"), "image/svg+xml");
    for (const auto& [name, cell] : card.extra) {
        EXPECT_TRUE(name.starts_with("credit_card_") || name.starts_with("site_icon_")) << name;
        EXPECT_FALSE(cell.empty()) << name;
    }

    const ExportCsvRow login = row_of(testing::sample_login());
    for (const auto& [name, cell] : login.extra) {
        EXPECT_EQ(name.find("passkey"), std::string::npos) << name;
        EXPECT_EQ(name.find("totp"), std::string::npos) << name;
        EXPECT_EQ(cell.view().find("AAECAwQFBgcICQoLDA0ODw"), std::string_view::npos) << name;
    }
    EXPECT_EQ(extra_cell(login, "login_previous_passwords"),
              R"([{"password":"old-1","replaced_at":1690000000000}])");
    EXPECT_EQ(extra_cell(login, "login_password_recipe_length"), "24");
    EXPECT_FALSE(login.cells[5].empty());

    const ExportCsvRow key = row_of(testing::sample_api_key());
    EXPECT_EQ(extra_cell(key, "api_key_expires_at"), "2027-01-15T08:00:00Z");
}

// The title cell holds what the lists show: an item saved without a title goes by its subtitle,
// as a card by its issuer and a person by the name.
TEST(CsvExportRows, AnUntitledItemGoesByItsShownTitle) {
    Item card = testing::sample_credit_card();
    card.title = text("  ");
    card.content.credit_card()->issuer = text("Test Bank");
    Item person = testing::sample_identity_person();
    person.title = text("");
    Identity& identity = *person.content.identity();
    identity.first_name = text("Ana");
    identity.middle_name = text("");
    identity.last_name = text("Souza");
    Item titled = testing::sample_credit_card();
    titled.title = text(" Visa\t");
    const struct {
        const char* name;
        const Item& item;
        std::string_view title;
    } rows[] = {
        {"a card", card, "Test Bank"},
        {"an identity", person, "Ana Souza"},
        {"a title, as it stands", titled, " Visa\t"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row_of(row.item).cells[1], row.title);
    }
}

// The account key and the recovery code are no use in another manager and would hand over the
// account: the rows and the file go without them.
TEST(CsvExportRows, TheAccountsOwnCodesStayOut) {
    std::vector<Item> items = {testing::sample_account(), testing::sample_secure_note(),
                               testing::sample_account(), testing::sample_login(),
                               testing::sample_account()};
    EXPECT_TRUE(left_out_of_csv(items[0]));
    EXPECT_FALSE(left_out_of_csv(items[1]));
    ExportCsvRows rows = write_export_csv(items);
    std::vector<std::string> types;
    for (auto row = rows.next(); row && *row; row = rows.next()) {
        types.emplace_back((*row)->cells[0].view());
    }
    EXPECT_EQ(types, (std::vector<std::string>{"secure_note", "login"}));
    const std::string file = file_of(items);
    EXPECT_EQ(file.find("V1-ABCDEF"), std::string::npos);
    EXPECT_EQ(file.find("account,"), std::string::npos);
    EXPECT_EQ(file_of(std::vector<Item>{testing::sample_account()}), header_line);
}

// Each text reaches its cell unchanged through the item's JSON, whichever of its characters the
// JSON form escapes: quotes, backslashes, control characters (short escapes and \u00XX), and
// UTF-8 of two, three and four bytes, the replacement character itself included.
TEST(CsvExportRows, TextsKeepEveryCharacterThroughTheJsonForm) {
    const std::vector<std::string> values = {
        "plain",
        "\"quoted\" and back\\slash / slash",
        "\b\f\n\r\t\x01\x1f\x7f",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA1 \xEF\xBF\xBD",
        "mixed \xC3\xA9\n\"\x02\xF0\x9F\x98\x80",
    };
    for (const std::string& value : values) {
        Item item = testing::sample_credit_card();
        item.content.credit_card()->cardholder_name = text(value);
        item.content.credit_card()->issuer = text(value + value);
        const ExportCsvRow row = row_of(item);
        EXPECT_EQ(extra_cell(row, "credit_card_cardholder_name"), value) << value;
        EXPECT_EQ(extra_cell(row, "credit_card_issuer"), value + value) << value;
        EXPECT_EQ(extra_cell(row, "credit_card_expiry_year"), "2027") << value;
    }
}

TEST(CsvExportRows, AFailureEndsTheRows) {
    std::vector<Item> items = {testing::sample_login(), testing::sample_secure_note(),
                               testing::sample_identity()};
    items[1].title = SecretString("\xC3(");
    ExportCsvRows rows = write_export_csv(items);
    EXPECT_TRUE(rows.next()->has_value());
    const auto failed = rows.next();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), VaultErrorKind::Serialization);
    const auto after = rows.next();
    ASSERT_TRUE(after.has_value());
    EXPECT_FALSE(after->has_value());

    testing::ReleasedBlocks released;
    const auto file = encode_csv_export(items);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind(), VaultErrorKind::Serialization);
    EXPECT_GT(released.count(), 0U);
    EXPECT_TRUE(released.all_zeroed());
}

TEST(CsvExportDates, AreUtcSecondsRoundedDown) {
    struct Row {
        std::int64_t millis;
        const char* text;
    };
    const Row rows[] = {
        {0, "1970-01-01T00:00:00Z"},
        {999, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {-1000, "1969-12-31T23:59:59Z"},
        {-1001, "1969-12-31T23:59:58Z"},
        {951'782'400'000, "2000-02-29T00:00:00Z"},
        {253'402'300'799'999, "9999-12-31T23:59:59Z"},
        {253'402'300'800'000, "10000-01-01T00:00:00Z"},
        {-62'167'219'200'000, "0000-01-01T00:00:00Z"},
        {-62'167'219'200'001, "-0001-12-31T23:59:59Z"},
        {std::numeric_limits<std::int64_t>::max(), "292278994-08-17T07:12:55Z"},
        {std::numeric_limits<std::int64_t>::min(), "-292275055-05-16T16:47:04Z"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(export_date_text(row.millis), row.text) << row.millis;
    }
}

TEST(CsvExportJson, WritesCompactEscapedTextAtAnyDepth) {
    JsonObject object;
    object.push_back({SecretString("a\"\\"), JsonValue("\b\t\n\f\r\x01\x1f\x7f é")});
    object.push_back({SecretString("n"), JsonValue(std::int64_t{-3})});
    object.push_back({SecretString("f"), JsonValue(1.5)});
    JsonArray list;
    list.emplace_back(true);
    list.emplace_back(nullptr);
    list.emplace_back(JsonObject{});
    list.emplace_back(JsonArray{});
    object.push_back({SecretString("l"), JsonValue(std::move(list))});
    EXPECT_EQ(compact_json_text(JsonValue(std::move(object))),
              std::string_view("{\"a\\\"\\\\\":\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f \xC3\xA9\","
                               "\"n\":-3,\"f\":1.5,\"l\":[true,null,{},[]]}"));

    JsonValue deep(JsonArray{});
    for (int i = 0; i < 100'000; ++i) {
        JsonArray outer;
        outer.push_back(std::move(deep));
        deep = JsonValue(std::move(outer));
    }
    const SecretString deep_text = compact_json_text(deep);
    EXPECT_EQ(deep_text.size(), 2 * 100'001U);
}

// --- the file ------------------------------------------------------------------------------------

TEST(CsvExportFile, NoItemsGiveTheHeaderAlone) {
    EXPECT_EQ(file_of({}), header_line);
}

TEST(CsvExportFile, QuotesOnlyWhereNeededAndUnitesTheColumns) {
    Item note = base_item("11111111-2222-4333-8444-555555555551", "a,b");
    note.notes = text("say \"hi\"\nbye");
    Item wifi = testing::sample_wifi("11111111-2222-4333-8444-555555555552", "plain", "net", "",
                                     std::nullopt);
    Item card = testing::sample_credit_card();
    card.site_icon.reset();
    const std::vector<Item> items = {std::move(note), std::move(wifi), std::move(card)};
    const std::string file = file_of(items);
    EXPECT_EQ(file,
              std::string(header_line.substr(0, header_line.size() - 1)) +
                  ",wifi_ssid,credit_card_pin,credit_card_issuer,credit_card_cardholder_name,"
                  "credit_card_number,credit_card_expiry_month,credit_card_expiry_year,"
                  "credit_card_security_code\n"
                  "secure_note,\"a,b\",,,,,\"say \"\"hi\"\"\nbye\",,,,"
                  "1970-01-01T00:00:00Z,1970-01-01T00:00:00Z,,,,,,,,,\n"
                  "wifi,plain,,,,,,,,,2020-09-13T12:26:40Z,2020-09-13T12:26:40Z,,net,,,,,,,\n"
                  "credit_card,Visa,,,,,,,finance,,2020-09-13T12:26:40Z,2020-09-13T12:26:40Z,,,"
                  "0000,Banco Azul,ANA LIMA,4111 1111 1111 1111,9,2027,123\n");
}

TEST(CsvExportFile, QuotesTrickyFieldsAsTheDialectSays) {
    struct Row {
        const char* notes;
        const char* cell;  // as the file holds it
    };
    const Row rows[] = {
        {"\"", "\"\"\"\""},
        {"\"\"", "\"\"\"\"\"\""},
        {"\"a\"", "\"\"\"a\"\"\""},
        {"a\"", "\"a\"\"\""},
        {",", "\",\""},
        {"a,\"b\",", "\"a,\"\"b\"\",\""},
        {"\n", "\"\n\""},
        {"a\r\nb", "\"a\r\nb\""},
        {"=\"x\"", "\"'=\"\"x\"\"\""},
        {"'-a,b", "\"''-a,b\""},
        {"@\n", "\"'@\n\""},
        {"caf\xC3\xA9,\xE2\x82\xAC", "\"caf\xC3\xA9,\xE2\x82\xAC\""},
        {"a'b c", "a'b c"},
        {"x=1", "x=1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.notes);
        Item note = base_item("11111111-2222-4333-8444-555555555557", "t");
        note.notes = text(row.notes);
        note.created_at = -1;
        note.updated_at = -1;
        EXPECT_EQ(file_of(std::span(&note, 1)),
                  std::string(header_line) + "secure_note,t,,,,," + row.cell +
                      ",,,,1969-12-31T23:59:59Z,1969-12-31T23:59:59Z,\n");
    }
}

// --- the formula guard ---------------------------------------------------------------------------

TEST(CsvExportGuard, PutsAnApostropheBeforeAFormula) {
    struct Row {
        const char* title;
        const char* cell;  // as the file holds it
    };
    const Row rows[] = {
        {"=1+2", "'=1+2"}, {"+x", "'+x"},       {"-5", "'-5"},   {"@s", "'@s"},
        {"\tx", "'\tx"},   {"\rx", "\"'\rx\""}, {"'=x", "''=x"}, {"''@x", "'''@x"},
        {"a=b", "a=b"},    {"'x", "'x"},        {"'", "'"},      {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        Item note = base_item("11111111-2222-4333-8444-555555555553", row.title);
        note.created_at = -1;
        note.updated_at = -1;
        EXPECT_EQ(file_of(std::span(&note, 1)),
                  std::string(header_line) + "secure_note," + row.cell +
                      ",,,,,,,,,1969-12-31T23:59:59Z,1969-12-31T23:59:59Z,\n");
    }
}

// A vault of logins and notes whose texts a spreadsheet would take for formulas.
std::vector<Item> guarded_vault() {
    std::vector<Item> items;
    Item login = base_item("11111111-2222-4333-8444-555555555554", "=HYPERLINK(\"x\")");
    Login content;
    content.username = text("+ana");
    content.password = text("'=x");
    content.urls = texts({"https://a.example", "https://b.example/login"});
    content.totp =
        testing::totp(testing::secret_bytes("12345678901234567890"), TotpAlgorithm::SHA256, 8, 60);
    login.content = std::move(content);
    login.notes = text("@SUM(A1)\nsecond line");
    login.tags = texts({"-work", "mail"});
    login.favorite = true;
    login.archived_at = 1'710'000'000'999;
    items.push_back(std::move(login));

    Item plain = base_item("11111111-2222-4333-8444-555555555555", "Plain, \"quoted\"");
    Login simple;
    simple.username = text("bob");
    simple.password = text("\tpw");
    simple.urls = texts({"https://c.example"});
    plain.content = std::move(simple);
    items.push_back(std::move(plain));

    Item note = base_item("11111111-2222-4333-8444-555555555556", "-Note");
    note.notes = text("'x\n=y");
    note.tags = texts({"@home"});
    items.push_back(std::move(note));
    return items;
}

TEST(CsvExportGuard, TheImportReadsOurFileBackExactly) {
    const std::vector<Item> items = guarded_vault();
    const std::string file = file_of(items);
    platform::testing::FixedClock clock(5);
    platform::testing::FixedRandom random({0x44});
    auto imported = import_generic_csv(file, clock, random);
    ASSERT_TRUE(imported.has_value()) << describe(imported.error());
    ASSERT_EQ(imported->items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const Item& want = items[i];
        const Item& got = imported->items[i];
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.notes, want.notes);
        EXPECT_EQ(got.tags, want.tags);
        EXPECT_EQ(got.favorite, want.favorite);
        EXPECT_EQ(got.content.kind(), want.content.kind());
        ASSERT_EQ(got.archived_at.has_value(), want.archived_at.has_value());
        if (want.archived_at) {
            EXPECT_EQ(*got.archived_at, *want.archived_at / 1000 * 1000);
        }
        if (const Login* login = want.content.login()) {
            ASSERT_NE(got.content.login(), nullptr);
            EXPECT_EQ(got.content.login()->username, login->username);
            EXPECT_EQ(got.content.login()->password, login->password);
            EXPECT_EQ(got.content.login()->urls, login->urls);
            EXPECT_EQ(got.content.login()->totp, login->totp);
        }
    }
}

// Custom field values that the fields cell must carry whole: line feeds, blank and empty values,
// ": " inside, non-ASCII text, a CR, leading spaces on a later line and a formula's first
// character.
std::vector<CustomField> hard_fields() {
    const auto field = [](std::string_view label, std::string_view value, FieldKind kind) {
        return CustomField{SecretString(label), SecretString(value), kind};
    };
    return {
        field("private key",
              "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\nQyNTUxOQAAACD=\n"
              "-----END OPENSSH PRIVATE KEY-----\n",
              FieldKind::Concealed),
        field("empty", "", FieldKind::Text),
        field("blank", "  ", FieldKind::Text),
        field("Hint", "x: y\nz: w", FieldKind::Concealed),
        field("Größe", "日本語 ünïcödé\n第二行", FieldKind::Text),
        field("windows", "one\r\ntwo\r", FieldKind::Text),
        field("indented", "a\n  b\n\n c", FieldKind::Text),
        field("=formula", "=SUM(A1)\n+1", FieldKind::Text),
        field("multi\nline label", "v", FieldKind::Text),
    };
}

// What an import keeps of texts outside the fields cell: empty tags and sites are dropped, notes
// lose their CRs before line feeds and their trailing white space (all ASCII in the samples).
std::vector<SecretString> non_empty(const std::vector<SecretString>& texts) {
    std::vector<SecretString> kept;
    for (const SecretString& t : texts) {
        if (!t.empty()) {
            kept.push_back(t);
        }
    }
    return kept;
}
std::string imported_notes(std::string_view notes) {
    std::string out;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!(notes[i] == '\r' && i + 1 < notes.size() && notes[i + 1] == '\n')) {
            out.push_back(notes[i]);
        }
    }
    while (!out.empty() && std::string_view(" \t\n\r\f\v").find(out.back()) != std::string::npos) {
        out.pop_back();
    }
    return out;
}

TEST(CsvExportRoundTrip, EveryKindKeepsItsFieldsWhole) {
    // The account's own code items stay out of the file, so out of the comparison.
    std::vector<Item> items;
    std::vector<std::string_view> names;
    for (const testing::SampleItem& sample : testing::sample_items()) {
        Item item = sample.make();
        if (left_out_of_csv(item)) {
            continue;
        }
        for (CustomField& field : hard_fields()) {
            item.fields.push_back(std::move(field));
        }
        items.push_back(std::move(item));
        names.push_back(sample.name);
    }
    const std::string file = file_of(items);
    platform::testing::FixedClock clock(5);
    platform::testing::FixedRandom random({0x45});
    auto imported = import_generic_csv(file, clock, random);
    ASSERT_TRUE(imported.has_value()) << describe(imported.error());
    ASSERT_EQ(imported->items.size(), items.size()) << "no row is skipped";
    EXPECT_EQ(imported->skipped_rows, 0U);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const Item& want = items[i];
        const Item& got = imported->items[i];
        // An untitled item comes back under the title the lists showed for it.
        EXPECT_EQ(got.title, is_blank(want.title.view()) ? display_title(want) : want.title);
        EXPECT_EQ(got.tags, non_empty(want.tags));
        EXPECT_EQ(got.favorite, want.favorite);
        EXPECT_EQ(got.notes.view(), imported_notes(want.notes.view()));
        EXPECT_EQ(got.archived_at.has_value(), want.archived_at.has_value());
        ASSERT_EQ(got.fields.size(), want.fields.size());
        for (std::size_t f = 0; f < want.fields.size(); ++f) {
            SCOPED_TRACE(want.fields[f].label.view());
            EXPECT_EQ(got.fields[f].label, want.fields[f].label);
            EXPECT_EQ(got.fields[f].value, want.fields[f].value);
        }
        // Only logins and notes are read back; every other kind comes back as a note.
        if (const Login* login = want.content.login()) {
            ASSERT_NE(got.content.login(), nullptr);
            EXPECT_EQ(got.content.login()->username, login->username);
            EXPECT_EQ(got.content.login()->password, login->password);
            EXPECT_EQ(got.content.login()->urls, non_empty(login->urls));
            EXPECT_EQ(got.content.login()->totp, login->totp);
        } else {
            EXPECT_EQ(got.content.kind(), ContentKind::SecureNote);
        }
    }
}

TEST(CsvExportRoundTrip, AFieldsCellReadsInASpreadsheetAsLines) {
    Item note = base_item("11111111-2222-4333-8444-555555555557", "Key");
    note.fields = hard_fields();
    note.fields.resize(1);
    note.fields.push_back(CustomField{text("PIN"), text("1234"), FieldKind::Concealed});
    const ExportCsvRow row = row_of(note);
    EXPECT_EQ(row.cells[9].view(),
              "private key: -----BEGIN OPENSSH PRIVATE KEY-----\n b3BlbnNzaC1rZXktdjEAAAAA\n "
              "QyNTUxOQAAACD=\n -----END OPENSSH PRIVATE KEY-----\n \nPIN: 1234");
}

TEST(CsvExportGuard, AnotherProgramsFileKeepsItsApostrophes) {
    const std::string file = "name,url,username,password\nsite,https://a.example,'=ana,'+pw\n";
    auto imported = import_generic_csv(file);
    ASSERT_TRUE(imported.has_value());
    ASSERT_EQ(imported->items.size(), 1U);
    EXPECT_EQ(imported->items[0].content.login()->username, std::string_view("'=ana"));
    EXPECT_EQ(imported->items[0].content.login()->password, std::string_view("'+pw"));
}

}  // namespace
}  // namespace vorlamen::vault
