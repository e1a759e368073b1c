/*
 * Checks how a two-character region code is chosen, from reading one tag up to the value the whole
 * process shares. The cases climb in layers: region_from_tag reads a single string,
 * default_region_from ranks a variable against a list of languages, and read_default_region is
 * held to that ranking with real environment variables. OnceText is then tested with two threads,
 * since default_region has to give every caller the same string object.
 */
#include "base/i18n/region.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scoped_environment.h"

namespace vorlamen::i18n {
namespace {

TEST(RegionFromTag, ReadsTheRegionOfTagsAndBareValues) {
    struct Row {
        const char* name;
        std::string_view text;
        std::optional<std::string> region;
    };
    // Results are upper case, so "pt_br" gives BR. After a separator, 419 and 1A give nothing,
    // while a bare value may also be two digits. In "pt_BR.UTF-8@euro" the codeset and modifier
    // must not be mistaken for the region.
    const Row rows[] = {
        {"dash", "pt-BR", "BR"},
        {"underscore lower case", "pt_br", "BR"},
        {"script before region", "zh-Hant-TW", "TW"},
        {"numeric region", "es-419", std::nullopt},
        {"bare two letters", "br", "BR"},
        {"bare two digits", "12", "12"},
        {"bare three letters", "BRA", std::nullopt},
        {"empty", "", std::nullopt},
        {"locale with codeset and modifier", "pt_BR.UTF-8@euro", "BR"},
        {"language only with separator", "pt-", std::nullopt},
        {"separators only", "-_.@", std::nullopt},
        {"region of digit and letter", "en-1A", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(region_from_tag(row.text), row.region);
    }
}

TEST(DefaultRegion, FollowsVariableThenLanguagesThenTheirLanguage) {
    struct Row {
        const char* name;
        std::optional<std::string_view> variable;
        std::vector<std::string> languages;
        std::string region;
    };
    // A region found anywhere beats a guess from the language, so {"es-419", "fr-CA"} gives CA. A
    // bare "pt" counts as region PT, not as Portuguese. With no region at all, the first English
    // or Portuguese entry decides: {"ja-419", "pt-419"} passes over ja and gives BR, while
    // {"sv-419"} ends at US.
    const Row rows[] = {
        {"variable tag", "pt-BR", {"en-US"}, "BR"},
        {"variable bare", "br", {"en-US"}, "BR"},
        {"variable upper", "PT", {}, "PT"},
        {"variable of three letters falls through", "BRA", {"en-US", "pt-BR"}, "US"},
        {"empty variable falls through", "", {"pt-BR"}, "BR"},
        {"variable zz used as it is", "zz", {}, "ZZ"},
        {"first language with a region wins", std::nullopt, {"en-US", "pt-BR"}, "US"},
        {"numeric region skipped", std::nullopt, {"es-419", "fr-CA"}, "CA"},
        {"bare two letters are the region", std::nullopt, {"pt"}, "PT"},
        {"first bare value wins", std::nullopt, {"en", "pt"}, "EN"},
        {"portuguese without a region", std::nullopt, {"pt-419"}, "BR"},
        {"neither without a region", std::nullopt, {"sv-419"}, "US"},
        {"neither before portuguese", std::nullopt, {"ja-419", "pt-419"}, "BR"},
        {"english before portuguese", std::nullopt, {"en-150", "pt-419"}, "US"},
        {"none", std::nullopt, {}, "US"},
        {"invalid text skipped", std::nullopt, {"pt-\xff\xfe", "de-AT"}, "AT"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(default_region_from(row.variable, row.languages), row.region);
    }
}

TEST(DefaultRegion, ReadsTheEnvironment) {
    struct Row {
        const char* name;
        std::optional<std::string> variable;
        std::string language;
        std::string region;
    };
    const Row rows[] = {
        {"raw locale text in the variable", "pt_BR.UTF-8@euro", "en_US", "BR"},
        {"non-UTF-8 variable ignored", "\xff\xfe", "fr_CA.UTF-8", "CA"},
        {"languages list", std::nullopt, "es-419:fr_CA", "CA"},
        {"bare pt in the list", std::nullopt, "pt", "PT"},
        {"empty entries", std::nullopt, ":::::", "US"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::testing::ScopedEnvironment environment;
        if (row.variable) {
            environment.set("VORLAMEN_REGION", *row.variable);
        } else {
            // A VORLAMEN_REGION left over from the shell that runs the tests would win over the
            // language list.
            environment.unset("VORLAMEN_REGION");
        }
        environment.set("LANGUAGE", row.language).set("LC_ALL", "en_US.UTF-8");
        EXPECT_EQ(read_default_region(), row.region);
    }
}

TEST(DefaultRegion, ALongLanguageListIsRead) {
    std::string list;
    // Each "xxx" has three letters and so no region; the answer is the last entry, behind 80,000
    // characters that must be passed over.
    for (int i = 0; i < 20000; ++i) {
        list += "xxx:";
    }
    list += "de-AT";
    platform::testing::ScopedEnvironment environment;
    environment.unset("VORLAMEN_REGION").set("LANGUAGE", list).set("LC_ALL", "de_AT.UTF-8");
    EXPECT_EQ(read_default_region(), "AT");
}

TEST(DefaultRegion, TwoThreadsShareOneComputation) {
    OnceText once;
    std::atomic<int> computed{0};
    const auto compute = [&] {
        ++computed;
        // Invites the other thread to run while this one is still inside compute, which makes an
        // overlap of the two calls more likely.
        std::this_thread::yield();
        return std::string("BR");
    };
    const std::string* first = nullptr;
    const std::string* second = nullptr;
    // Each thread writes its own pointer, and the joins below make both writes visible before they
    // are compared. Equal addresses show one shared string, not two equal copies.
    std::thread a([&] { first = &once.get(compute); });
    std::thread b([&] { second = &once.get(compute); });
    a.join();
    b.join();
    EXPECT_EQ(computed.load(), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(*first, "BR");
    // The process-wide value is stable between calls.
    EXPECT_EQ(&default_region(), &default_region());
    // Only the length is checked, because the region itself depends on the environment the tests
    // run in.
    EXPECT_EQ(default_region().size(), 2u);
}

}  // namespace
}  // namespace vorlamen::i18n
