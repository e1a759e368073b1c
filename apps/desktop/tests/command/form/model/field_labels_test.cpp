/*
 * Checks the texts chosen for fields, counted lists and new items, mostly in English with a few in
 * Brazilian Portuguese. They depend on a current locale that is set through a global call rather
 * than passed in, so the fixture puts it back to English around each test.
 */
#include "command/form/model/field_labels.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/i18n/translate.h"

namespace vorlamen::command::form {
namespace {

using vault::FieldId;

// Setting the locale on both sides keeps a test that switches it from changing the texts others
// see; TearDown runs even when a check has failed.
class FieldLabelsTest : public ::testing::Test {
  protected:
    void SetUp() override { i18n::set_current_locale("en"); }
    void TearDown() override { i18n::set_current_locale("en"); }
};

TEST_F(FieldLabelsTest, EveryFieldHasOneLabel) {
    std::set<std::string> labels;
    // Ids 0 to 30 are 31 fields, so a set of 31 labels proves that no two of them read the same.
    for (int id = 0; id <= 30; ++id) {
        SCOPED_TRACE(id);
        const std::string label = field_label(static_cast<FieldId>(id), false);
        EXPECT_FALSE(label.empty());
        // A key that no table holds would show as itself.
        EXPECT_EQ(label.find('.'), std::string::npos) << label;
        labels.insert(label);
    }
    // Address line 1 and the address group share "Address"; every field differs from the others.
    EXPECT_EQ(labels.size(), 31u);
    EXPECT_EQ(field_label(FieldId::Password, false), "Password");
    EXPECT_EQ(field_label(FieldId::Ssid, false), "Network");
    EXPECT_EQ(field_label(FieldId::OneTimeCode, false), "Verification code");
    // An id without a label gives an empty string, not a translation key.
    EXPECT_EQ(field_label(static_cast<FieldId>(34), false), "");
}

TEST_F(FieldLabelsTest, TaxIdFollowsTheCompanyFlag) {
    EXPECT_EQ(field_label(FieldId::TaxId, false), "Tax ID");
    EXPECT_EQ(field_label(FieldId::TaxId, true), "Company tax ID");
    // The company flag must leave other fields alone, here shown for the email.
    EXPECT_EQ(field_label(FieldId::Email, true), field_label(FieldId::Email, false));
}

TEST_F(FieldLabelsTest, GroupAndCountLabels) {
    EXPECT_EQ(field_label(FieldId::Urls, false), "Website");
    EXPECT_EQ(field_label(FieldId::FullName, false), "Full name");
    EXPECT_EQ(field_label(FieldId::FullAddress, false), "Address");
    struct Row {
        CountedList list;
        std::uint64_t count;
        const char* text;
    };
    // Zero takes the plural in English. The last row is the largest unsigned 64-bit number, which
    // has to be printed in full; passing it through a signed or floating type would change its
    // digits.
    const Row rows[] = {
        {CountedList::Passkeys, 1, "1 passkey"},
        {CountedList::Passkeys, 0, "0 passkeys"},
        {CountedList::SignIns, 1, "1 way to sign in"},
        {CountedList::SignIns, 2, "2 ways to sign in"},
        {CountedList::PreviousPasswords, 1, "1 previous password"},
        {CountedList::PreviousPasswords, 3, "3 previous passwords"},
        {CountedList::PreviousPasswords, 18446744073709551615ULL,
         "18446744073709551615 previous passwords"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(count_label(row.list, row.count), row.text);
    }
}

TEST_F(FieldLabelsTest, PortugueseTextsExist) {
    // No reset is needed at the end of this test, as the fixture restores English.
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(field_label(FieldId::Password, false), "Senha");
    EXPECT_EQ(count_label(CountedList::PreviousPasswords, 3), "3 senhas anteriores");
    EXPECT_EQ(new_item_title(vault::ContentKind::Login), "Novo login");
}

TEST_F(FieldLabelsTest, NewItemTitles) {
    struct Row {
        vault::ContentKind kind;
        const char* text;
    };
    // The account row expects the key itself, because a key without a text comes back unchanged.
    const Row rows[] = {
        {vault::ContentKind::Login, "New login"},
        {vault::ContentKind::SecureNote, "New note"},
        {vault::ContentKind::CreditCard, "New card"},
        {vault::ContentKind::Identity, "New identity"},
        {vault::ContentKind::ApiKey, "New key"},
        {vault::ContentKind::Wifi, "New Wi-Fi"},
        {vault::ContentKind::Account, "form.newTitle.account"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(new_item_title(row.kind), row.text);
    }
}

}  // namespace
}  // namespace vorlamen::command::form
