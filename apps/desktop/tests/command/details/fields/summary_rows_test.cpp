#include "command/details/fields/summary_rows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "tests/command/details/fields/fixture_items.h"

namespace vorlamen::command::details {
namespace {

using testing::s;
using F = DetailField;

// Flags as letters: c concealed, m monospace, l multiline, n is_notes, k copyable.
struct Golden {
    F field;
    std::size_t index;
    std::string text;
    std::string label;
    std::optional<std::string> hint;
    std::string flags;
};

std::string flags_of(const FieldRow& row) {
    std::string out;
    out += row.concealed ? "c" : "";
    out += row.monospace ? "m" : "";
    out += row.multiline ? "l" : "";
    out += row.is_notes ? "n" : "";
    out += row.copyable ? "k" : "";
    return out;
}

void expect_rows(const std::vector<FieldRow>& rows, const std::vector<Golden>& golden) {
    ASSERT_EQ(rows.size(), golden.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].field, golden[i].field);
        EXPECT_EQ(rows[i].index, golden[i].index);
        EXPECT_EQ(rows[i].text.view(), golden[i].text);
        EXPECT_EQ(rows[i].label.view(), golden[i].label);
        ASSERT_EQ(rows[i].hint.has_value(), golden[i].hint.has_value());
        if (rows[i].hint) {
            EXPECT_EQ(rows[i].hint->view(), *golden[i].hint);
        }
        EXPECT_EQ(flags_of(rows[i]), golden[i].flags);
    }
}

class SummaryRows : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        saved_zone_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        i18n::set_current_locale("en");
        if (saved_zone_) {
            setenv("TZ", saved_zone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> saved_zone_;
};

const std::string twelve_dots = "••••••••••••";

TEST_F(SummaryRows, LoginInBothLanguages) {
    vault::Item item = testing::sample_login();
    item.fields.push_back({s("Recovery"), s("ab"), vault::FieldKind::Concealed});
    item.content.login()->sign_ins.push_back({s("github"), s("  octo@example.com ")});
    expect_rows(item_summary_rows(item, ""),
                {
                    {F::Password, 0, twelve_dots, "Password", std::nullopt, "cmk"},
                    {F::Totp, 0, "", "Verification code", std::nullopt, "mk"},
                    {F::Url, 0, "https://a.example", "Website", std::nullopt, "k"},
                    {F::Url, 1, "b.example/", "Website", std::nullopt, "k"},
                    {F::Custom, 0, "•••", "Recovery", std::nullopt, "cmk"},
                    {F::Passkey, 0, "a.example", "Passkey", "Created on Mar 5, 2027", ""},
                    {F::SignIn, 0, "GitHub", "Sign in with", "octo@example.com", ""},
                    {F::Notes, 0, "line one\nline two", "Notes", std::nullopt, "lnk"},
                });
    i18n::set_current_locale("pt-BR");
    expect_rows(
        item_summary_rows(item, ""),
        {
            {F::Password, 0, twelve_dots, "Senha", std::nullopt, "cmk"},
            {F::Totp, 0, "", "Código de verificação", std::nullopt, "mk"},
            {F::Url, 0, "https://a.example", "Site", std::nullopt, "k"},
            {F::Url, 1, "b.example/", "Site", std::nullopt, "k"},
            {F::Custom, 0, "•••", "Recovery", std::nullopt, "cmk"},
            {F::Passkey, 0, "a.example", "Chave de acesso", "Criada em 5 de mar. de 2027", ""},
            {F::SignIn, 0, "GitHub", "Entrar com", "octo@example.com", ""},
            {F::Notes, 0, "line one\nline two", "Notas", std::nullopt, "lnk"},
        });
}

TEST_F(SummaryRows, Cards) {
    expect_rows(item_summary_rows(testing::card_item("4111 1111 1111 1234"), ""),
                {
                    {F::CardIssuer, 0, "Acme Bank", "Issuer", std::nullopt, "k"},
                    {F::CardholderName, 0, "JANE ÉMILE DOE", "Cardholder", std::nullopt, "k"},
                    {F::CardNumber, 0, "•••• •••• •••• 1234", "Number", "Visa", "cmk"},
                    {F::CardExpiry, 0, "03/2027", "Expiry", std::nullopt, "mk"},
                    {F::SecurityCode, 0, "•••", "Security code", std::nullopt, "cmk"},
                    {F::Pin, 0, "••••", "Card PIN", std::nullopt, "cmk"},
                });
    const auto short_number = item_summary_rows(testing::card_item("123"), "");
    ASSERT_GE(short_number.size(), 3u);
    EXPECT_EQ(short_number[2].text.view(), "•••");
    EXPECT_FALSE(short_number[2].hint.has_value());
    i18n::set_current_locale("pt-BR");
    const auto rows = item_summary_rows(testing::card_item("5555555555554444"), "");
    EXPECT_EQ(rows[2].label.view(), "Número");
    EXPECT_EQ(rows[2].text.view(), "•••• •••• •••• 4444");
    EXPECT_EQ(rows[2].hint->view(), "Mastercard");
}

TEST_F(SummaryRows, Identities) {
    expect_rows(item_summary_rows(testing::identity_item(vault::IdentityEntity::Person), "BR"),
                {
                    {F::FullName, 0, "Ana Silva", "Full name", std::nullopt, "k"},
                    {F::Email, 0, "ana@example.com", "Email", std::nullopt, "k"},
                    {F::Phone, 0, "(11) 98765-4321", "Phone", std::nullopt, "k"},
                    {F::TaxId, 0, "••••••••••••", "Tax ID", std::nullopt, "cmk"},
                    {F::Company, 0, "Acme", "Company", std::nullopt, "k"},
                    {F::Address, 0, "São Paulo\nBrazil", "Address", std::nullopt, "lk"},
                });
    i18n::set_current_locale("pt-BR");
    expect_rows(
        item_summary_rows(testing::identity_item(vault::IdentityEntity::Company), "BR"),
        {
            {F::LegalName, 0, "Acme Ltda", "Razão social", std::nullopt, "k"},
            {F::TradeName, 0, "Acme", "Nome fantasia", std::nullopt, "k"},
            {F::CompanyId, 0, "123.456.789-00", "CNPJ", std::nullopt, "k"},
            {F::StateRegistration, 0, "110.042.490.114", "Inscrição estadual", std::nullopt, "k"},
            {F::ContactName, 0, "Ana Silva", "Contato", std::nullopt, "k"},
            {F::Email, 0, "ana@example.com", "E-mail", std::nullopt, "k"},
            {F::Phone, 0, "(11) 98765-4321", "Telefone", std::nullopt, "k"},
            {F::Address, 0, "São Paulo\nBrazil", "Endereço", std::nullopt, "lk"},
        });
}

TEST_F(SummaryRows, PhonesByRegion) {
    struct Row {
        const char* stored;
        const char* region;
        const char* shown;
    };
    const Row rows[] = {
        {"+5511987654321", "BR", "(11) 98765-4321"}, {"+5511987654321", "US", "(11) 98765-4321"},
        {"+5511987654321", "", "(11) 98765-4321"},   {"11987654321", "BR", "(11) 98765-4321"},
        {"11987654321", "", "11987654321"},          {"  not a number ", "", "not a number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.stored) + " in " + row.region);
        vault::Item item = testing::identity_item(vault::IdentityEntity::Person);
        item.content.identity()->phone = s(row.stored);
        const auto found = item_summary_rows(item, row.region);
        EXPECT_EQ(found[2].field, F::Phone);
        EXPECT_EQ(found[2].text.view(), row.shown);
    }
}

TEST_F(SummaryRows, NotesWifiAndOtherKinds) {
    expect_rows(item_summary_rows(testing::note_item(), ""),
                {{F::Note, 0, "the note's body", "Note", std::nullopt, "lnk"}});
    expect_rows(item_summary_rows(testing::wifi_item(vault::WifiSecurity::Open), ""),
                {
                    {F::Ssid, 0, "home", "Network", std::nullopt, "k"},
                    {F::Password, 0, "••••••••", "Password", std::nullopt, "cmk"},
                    {F::WifiSecurity, 0, "No password", "Security", std::nullopt, ""},
                });
    vault::Item api;
    api.content = vault::ItemContent(vault::ApiKey{s("AKIA"), s("x"), s("api.example"), 0});
    expect_rows(item_summary_rows(api, ""),
                {
                    {F::KeyId, 0, "AKIA", "Key ID", std::nullopt, "mk"},
                    {F::ApiSecret, 0, "•••", "Secret", std::nullopt, "cmk"},
                    {F::Host, 0, "api.example", "Service", std::nullopt, "k"},
                    {F::ExpiresOn, 0, "Jan 1, 1970", "Expires on", std::nullopt, "k"},
                });
    vault::Item account;
    account.content = vault::ItemContent(
        vault::AccountCode{s("me@example.com"), s("R1-AAAAA-BBBBB-CCCCC-DDDDD-EEEEE")});
    expect_rows(item_summary_rows(account, ""),
                {
                    {F::Account, 0, "me@example.com", "Account", std::nullopt, "k"},
                    {F::Code, 0, twelve_dots, "Code", std::nullopt, "cmk"},
                });
    EXPECT_TRUE(item_summary_rows(vault::Item{}, "").empty());
}

TEST(CardNumberMask, LastFourDigitsOrNone) {
    EXPECT_EQ(card_number_mask("4111-1111-1111-1234")->view(), "•••• •••• •••• 1234");
    EXPECT_EQ(card_number_mask("12a3b4")->view(), "•••• •••• •••• 1234");
    EXPECT_FALSE(card_number_mask("123").has_value());
    EXPECT_FALSE(card_number_mask("").has_value());
}

}  // namespace
}  // namespace vorlamen::command::details
