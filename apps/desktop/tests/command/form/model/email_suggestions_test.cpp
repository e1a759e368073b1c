/*
 * Checks matching_emails, which answers with indices into the known addresses, not with the
 * addresses themselves. One list of eight entries serves the whole table, so each expected number
 * is a place in that list.
 */
#include "command/form/model/email_suggestions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::command::form {
namespace {

// Builds the known addresses from literals; the second number is how often an address was used,
// which decides the order of the offers.
KnownEmails known(std::initializer_list<std::pair<std::string_view, std::uint64_t>> rows) {
    std::vector<KnownEmail> entries;
    for (const auto& [address, uses] : rows) {
        entries.push_back({vault::SecretString(address), uses});
    }
    return KnownEmails(std::move(entries));
}

TEST(MatchingEmails, OffersKnownAddressesByPrefix) {
    // Seven entries begin with "ana" once lowered. Of these, five are offered: index 0 with its 3
    // uses, then 1, 3, 4 and 5, which have one use each and keep their list order.
    const auto emails = known({{"ana@x.io", 3},
                               {"Ana@y.io", 1},
                               {"bob@x.io", 1},
                               {"anab@z.io", 1},
                               {"ana.c@x.io", 1},
                               {"ana.d@x.io", 1},
                               {"ana.e@x.io", 1},
                               {"ana.f@x.io", 1}});
    struct Row {
        const char* name;
        std::string_view typed;
        std::vector<std::size_t> offered;
    };
    const Row rows[] = {
        {"prefix, most used first, at most five", "ana", {0, 1, 3, 4, 5}},
        {"case and outer spaces ignored", "  ANA@ ", {0, 1}},
        {"a known address in any case offers nothing", "ANA@x.io", {}},
        {"nor the longer one it begins", "ana@y.IO", {}},
        {"white space inside", "an a", {}},
        {"no-break space inside", "an\u00A0a", {}},
        {"empty", "   ", {}},
        {"no match", "zed", {}},
        {"stored case kept, matched lowered", "ana@Y", {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(matching_emails(emails, row.typed), row.offered);
    }
}

TEST(MatchingEmails, NoKnownAddresses) {
    EXPECT_TRUE(matching_emails(KnownEmails{}, "a").empty());
}

}  // namespace
}  // namespace vorlamen::command::form
