#include "command/form/model/address_fill.h"

#include <gtest/gtest.h>

namespace vorlamen::command::form {
namespace {

using vault::FieldId;
using Current = std::array<std::optional<std::string_view>, 6>;
using LastFill = std::map<FieldId, vault::SecretString>;

// Only the district and the postal code vary between rows. Of the last two values, the country's
// name and its two-letter code, only the name appears in the expected writes.
sync::PlaceAddress address(std::string district, std::string postal_code) {
    return {"Rua Augusta, 100",
            std::move(district),
            "São Paulo",
            "SP",
            std::move(postal_code),
            "Brasil",
            "BR"};
}

TEST(AddressFillPlan, WritesNonEmptyValuesAndGuardsLineTwo) {
    const LastFill first_fill{{FieldId::AddressLine2, vault::SecretString("Consolação")}};
    struct Row {
        const char* name;
        Current current;
        LastFill last;
        sync::PlaceAddress fetched;
        std::vector<AddressWrite> writes;
    };
    const Row rows[] = {
        {"first pick into empty fields",
         {"Rua A", "", "", "", "", ""},
         {},
         address("Consolação", "01305-000"),
         {{FieldId::AddressLine1, "Rua Augusta, 100"},
          {FieldId::AddressLine2, "Consolação"},
          {FieldId::City, "São Paulo"},
          {FieldId::Region, "SP"},
          {FieldId::PostalCode, "01305-000"},
          {FieldId::Country, "Brasil"}}},
        {"a second pick replaces the first district",
         {"Rua Augusta, 100", "Consolação", "São Paulo", "SP", "01305-000", "Brasil"},
         first_fill,
         address("Cerqueira César", "01305-000"),
         {{FieldId::AddressLine1, "Rua Augusta, 100"},
          {FieldId::AddressLine2, "Cerqueira César"},
          {FieldId::City, "São Paulo"},
          {FieldId::Region, "SP"},
          {FieldId::PostalCode, "01305-000"},
          {FieldId::Country, "Brasil"}}},
        {"a line 2 typed in between stays, an empty postal code keeps the typed one",
         {"Rua A", "apto 12", "", "", "04000-000", ""},
         first_fill,
         address("Cerqueira César", ""),
         {{FieldId::AddressLine1, "Rua Augusta, 100"},
          {FieldId::City, "São Paulo"},
          {FieldId::Region, "SP"},
          {FieldId::Country, "Brasil"}}},
        {"blank line 2 counts as empty",
         {std::nullopt, " \t", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {},
         address("Centro", "1"),
         {{FieldId::AddressLine2, "Centro"}}},
        {"fields without inputs are skipped",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {},
         address("Centro", "1"),
         {}},
        {"an empty answer writes nothing",
         {"a", "", "c", "d", "e", "f"},
         {},
         sync::PlaceAddress{},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(address_fill_plan(row.current, row.last, row.fetched), row.writes);
    }
}

}  // namespace
}  // namespace vorlamen::command::form
