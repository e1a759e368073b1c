/*
 * Tests how the language is chosen: VORLAMEN_LANG decides if it is set and valid UTF-8, then the
 * saved language, then the system's preference. The outcome here is always "en" or "pt-BR", and a
 * language that isn't supported ends as "en". chosen_locale only gives the answer, while
 * choose_locale also makes it current for later translations.
 */
#include "base/entry/locale_choice.h"

#include <gtest/gtest.h>

#include "base/i18n/translate.h"
#include "platform/testing/scoped_environment.h"

namespace vorlamen {
namespace {

using platform::testing::ScopedEnvironment;

// A system whose messages locale is `lang` and whose list is `language` (none: unset).
void system_languages(ScopedEnvironment& env, const char* language, const char* lang) {
    // Both outrank LANG for messages, so a value from the tester's own shell would decide in its
    // place.
    env.unset("LC_ALL").unset("LC_MESSAGES");
    if (language) {
        env.set("LANGUAGE", language);
    } else {
        env.unset("LANGUAGE");
    }
    if (lang) {
        env.set("LANG", lang);
    } else {
        env.unset("LANG");
    }
}

TEST(LocaleChoice, TheVariableDecidesEvenEmpty) {
    ScopedEnvironment env;
    // The system and the saved language are both Portuguese, so an "en" below can come only from
    // the variable.
    system_languages(env, "pt_BR", "pt_BR.UTF-8");
    struct Row {
        const char* value;
        std::string_view locale;
    };
    // Any region of "pt" in any case gives "pt-BR", but "portuguese" isn't that code and gives
    // "en". An unsupported or empty value still decides and doesn't fall back to the saved
    // language.
    const Row rows[] = {
        {"pt", "pt-BR"},      {"pt_PT", "pt-BR"}, {"PT-br", "pt-BR"}, {"fr", "en"},
        {"portuguese", "en"}, {"", "en"},         {"fr\xff", "pt-BR"}};  // not UTF-8: unset, so the
                                                                         // saved one decides
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        env.set("VORLAMEN_LANG", row.value);
        EXPECT_EQ(chosen_locale("pt-BR"), row.locale);
    }
}

TEST(LocaleChoice, SavedLanguageThenTheSystem) {
    ScopedEnvironment env;
    env.unset("VORLAMEN_LANG");
    system_languages(env, "fr_FR:pt_BR:en", "en_US.UTF-8");
    // French is passed over as unsupported, and pt_BR stands before en in the list.
    EXPECT_EQ(chosen_locale(std::nullopt), "pt-BR");
    EXPECT_EQ(chosen_locale("en"), "en");
    // A saved language that isn't supported means English, even though this system prefers
    // Portuguese.
    EXPECT_EQ(chosen_locale("fr"), "en");
    system_languages(env, nullptr, "pt_BR.UTF-8");
    EXPECT_EQ(chosen_locale("en"), "en");
    EXPECT_EQ(chosen_locale(std::nullopt), "pt-BR");
}

TEST(LocaleChoice, SystemPreference) {
    ScopedEnvironment env;
    struct Row {
        const char* language;
        const char* lang;
        bool portuguese;
    };
    // The first supported entry of the list decides, so en_GB ahead of pt_BR gives false. LANG
    // counts when there is no list. With LANG at "C" the list is ignored, as gettext does, so
    // pt_BR gives false there.
    const Row rows[] = {
        {"fr_FR:pt_BR:en", "en_US.UTF-8", true},
        {"en_GB:pt_BR", "en_US.UTF-8", false},
        {"fr_FR:de_DE", "en_US.UTF-8", false},
        {nullptr, "pt_PT.UTF-8", true},
        {"pt_BR", "C", false},
        {nullptr, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language ? row.language : "(unset)");
        system_languages(env, row.language, row.lang);
        EXPECT_EQ(system_prefers_portuguese(), row.portuguese);
    }
}

TEST(LocaleChoice, SetsTheCurrentLocale) {
    ScopedEnvironment env;
    env.set("VORLAMEN_LANG", "pt_BR");
    choose_locale(std::nullopt);
    EXPECT_EQ(i18n::current_locale(), "pt-BR");
    EXPECT_EQ(i18n::translate("nativeMenu.syncNow"), "Sincronizar agora");
    // Shows that a later choice replaces the earlier one, and leaves the process in English for
    // the tests that follow.
    env.set("VORLAMEN_LANG", "en");
    choose_locale(std::nullopt);
    EXPECT_EQ(i18n::current_locale(), "en");
}

}  // namespace
}  // namespace vorlamen
