/*
 * Sets the four locale variables row by row and checks the language tags that
 * preferred_ui_languages derives from them, in order of preference.
 */
#include "platform/ui_languages.h"

#include <gtest/gtest.h>

#include "platform/testing/scoped_environment.h"

namespace vorlamen::platform {
namespace {

TEST(UiLanguages, FromTheEnvironment) {
    struct Row {
        const char* name;
        const char* language;
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        std::vector<std::string> languages;
    };
    // The locale is the first nonempty value of LC_ALL, LC_MESSAGES and LANG. The LANGUAGE list
    // replaces it, but only when that locale is set and is neither C nor POSIX. Encoding and
    // modifier are cut off and the underscore becomes a hyphen: "pt_PT.UTF-8@euro" gives "pt-PT".
    // Within the list, empty names and C are skipped, so ":de_DE::C:" leaves "de-DE" alone.
    const Row rows[] = {
        {"list", "fr_FR:pt_BR:en", nullptr, nullptr, "en_US.UTF-8", {"fr-FR", "pt-BR", "en"}},
        {"list ignored in C", "pt_BR", nullptr, nullptr, "C", {}},
        {"list ignored in POSIX", "pt_BR", "POSIX", nullptr, "en_US", {}},
        {"list ignored without locale", "pt_BR", nullptr, nullptr, nullptr, {}},
        {"empty list", "", nullptr, nullptr, "pt_BR.UTF-8", {"pt-BR"}},
        {"empty names skipped", ":de_DE::C:", nullptr, nullptr, "en_GB", {"de-DE"}},
        {"LC_ALL first", nullptr, "pt_PT.UTF-8@euro", "en_US", "de_DE", {"pt-PT"}},
        {"LC_MESSAGES next", nullptr, "", "en_GB.UTF-8", "de_DE", {"en-GB"}},
        {"LANG last", nullptr, nullptr, nullptr, "de_DE@euro", {"de-DE"}},
        {"plain language", nullptr, nullptr, nullptr, "pt", {"pt"}},
        {"C.UTF-8", nullptr, nullptr, nullptr, "C.UTF-8", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::ScopedEnvironment env;
        const std::pair<const char*, const char*> values[] = {{"LANGUAGE", row.language},
                                                              {"LC_ALL", row.lc_all},
                                                              {"LC_MESSAGES", row.lc_messages},
                                                              {"LANG", row.lang}};
        for (const auto& [name, value] : values) {
            if (value) {
                env.set(name, value);
            } else {
                // A null entry means unset, which differs from the empty string in other rows.
                // Without this step a variable from the environment of the test run would decide
                // the result.
                env.unset(name);
            }
        }
        EXPECT_EQ(preferred_ui_languages(), row.languages);
    }
}

}  // namespace
}  // namespace vorlamen::platform
