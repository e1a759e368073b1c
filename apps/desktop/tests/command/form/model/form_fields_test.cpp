/*
 * Fixes which inputs each kind of item shows, which of them are concealed, which placeholder they
 * carry, and how an input's identity is packed into one number. Most tables use plain field
 * numbers instead of names, so a renumbered field id makes them fail.
 */
#include "command/form/model/form_fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlamen::command::form {
namespace {

using vault::ContentKind;
using vault::FieldId;

// Plain integers can be compared with the numbers in the tables and are readable when a check
// fails.
std::vector<int> numbers(const std::vector<FieldId>& ids) {
    std::vector<int> out;
    for (const FieldId id : ids) {
        out.push_back(static_cast<int>(id));
    }
    return out;
}

// Both ends are included: range(4, 9) gives the six ids 4 to 9.
std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) {
        out.push_back(i);
    }
    return out;
}

TEST(FormFieldsOfKind, GivesEachKindsInputsAscending) {
    struct Row {
        const char* name;
        ContentKind kind;
        std::vector<int> ids;
    };
    // Ids may be shared between kinds: 1 is an input of both login and Wi-Fi. The last two rows
    // are values cast into the enum, for which the answer must be an empty list and not a failure.
    const Row rows[] = {
        {"login", ContentKind::Login, {0, 1, 2}},
        {"secure note", ContentKind::SecureNote, {}},
        {"card", ContentKind::CreditCard, range(4, 9)},
        {"identity", ContentKind::Identity, range(10, 25)},
        {"API key", ContentKind::ApiKey, range(26, 29)},
        {"account", ContentKind::Account, {}},
        {"Wi-Fi", ContentKind::Wifi, {1, 30}},
        {"kind 7", static_cast<ContentKind>(7), {}},
        {"kind 255", static_cast<ContentKind>(255), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(numbers(form_fields_of_kind(row.kind)), row.ids);
    }
}

TEST(FormFields, ConcealsExactlyTheSecretIds) {
    std::vector<int> concealed;
    // Goes past 30, the highest id that is an input of some kind, to show that the ids above it
    // are not concealed. Comparing the whole list catches an id that is wrongly added as well as
    // one that is missing.
    for (int id = 0; id <= 33; ++id) {
        if (field_is_concealed(static_cast<FieldId>(id))) {
            concealed.push_back(id);
        }
    }
    EXPECT_EQ(concealed, (std::vector<int>{1, 2, 6, 8, 9, 16, 28}));
}

TEST(FormFields, PlaceholdersOfTheirIds) {
    struct Row {
        FieldId id;
        std::optional<std::string_view> key;
    };
    // The results are translation keys, not texts, and nullopt means no placeholder. Two fields
    // may share a key, as the user name and the email do.
    const Row rows[] = {
        {FieldId::Username, "form.usernamePlaceholder"},
        {FieldId::Email, "form.usernamePlaceholder"},
        {FieldId::OneTimeCode, "form.totpPlaceholder"},
        {FieldId::Expiry, "form.expiryPlaceholder"},
        {FieldId::SecurityCode, "form.securityCodePlaceholder"},
        {FieldId::FirstName, "fields.firstName"},
        {FieldId::LastName, "fields.lastName"},
        {FieldId::ExpiresAt, "form.datePlaceholder"},
        {FieldId::Password, std::nullopt},
        {FieldId::Ssid, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.id));
        EXPECT_EQ(field_placeholder_key(row.id), row.key);
    }
}

// The role sits in the low byte, a field id starts at bit 8 and a row at bit 32. Field 30 thus
// gives 30 * 256 + 1 = 7681, whose low byte is 1, the field role.
TEST(InputKeyTest, EncodesRoleIdAndRow) {
    struct Row {
        const char* name;
        InputKey key;
        std::uint64_t value;
        InputRole role;
    };
    // The ULL suffixes are needed: shifting a 32-bit integer by 32 is undefined. The last row
    // shows that the largest 32-bit row number still fits without disturbing the role.
    const Row rows[] = {
        {"title", InputKey::title(), 0, InputRole::Title},
        {"field 30", InputKey::field(FieldId::Ssid), 30 * 256 + 1, InputRole::Field},
        {"website 3", InputKey::website(3), (3ULL << 32) + 2, InputRole::Website},
        {"custom name 4", InputKey::custom_name(4), (4ULL << 32) + 3, InputRole::CustomName},
        {"custom value 4", InputKey::custom_value(4), (4ULL << 32) + 4, InputRole::CustomValue},
        {"tag", InputKey::tag(), 5, InputRole::Tag},
        {"excluded", InputKey::excluded(), 6, InputRole::Excluded},
        {"country search", InputKey::country_search(), 7, InputRole::CountrySearch},
        {"last row", InputKey::website(0xffffffffU), (0xffffffffULL << 32) + 2, InputRole::Website},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.key.value, row.value);
        EXPECT_EQ(row.key.role(), row.role);
    }
    // The way back: the id and the row must come out of the packed number as they went in.
    EXPECT_EQ(InputKey::field(FieldId::Phone).field_id(), FieldId::Phone);
    EXPECT_EQ(InputKey::custom_value(0xffffffffU).row(), 0xffffffffU);
}

}  // namespace
}  // namespace vorlamen::command::form
