/*
 * Follows a text key to the string that is shown: a lookup in the current locale, then in English,
 * then the key itself, with %{name} values filled in. The current locale is shared by the whole
 * process, so the fixture puts it back after each test that uses it. translate_with takes a
 * backend built on the spot, which lets the JSON and packed forms of a table be broken separately.
 * The last test looks up texts on four threads while the main thread switches the locale.
 */
#include "base/i18n/translate.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "base/i18n/backend.h"
#include "base/i18n/json_tables.h"

namespace vorlamen::i18n {
namespace {

// Every test leaves the process-wide locale as it found it: "en".
class TranslateTest : public ::testing::Test {
  protected:
    // Runs even when an ASSERT ends the test early, so a failed case cannot leave pt-BR behind for
    // the next one.
    void TearDown() override { set_current_locale("en"); }
};

TEST_F(TranslateTest, CurrentLocaleStartsAsEnglish) {
    EXPECT_EQ(current_locale(), "en");
}

TEST_F(TranslateTest, LooksUpInTheCurrentLocaleThenFallsBack) {
    struct Row {
        std::string_view locale;
        std::string_view text;
    };
    // Locale names are compared with their case, so "PT-BR" does not find the pt-BR table. A short
    // tag is not widened either: "pt" goes to English although pt-BR exists.
    const Row rows[] = {
        {"pt-BR", "Sincronizar agora"},
        {"en", "Sync Now"},
        {"fr", "Sync Now"},
        {"pt", "Sync Now"},
        {"pt-PT", "Sync Now"},
        {"de-x-test", "Sync Now"},
        {"PT-BR", "Sync Now"},
        {"", "Sync Now"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        set_current_locale(row.locale);
        // A locale without a table is stored as given; the fallback takes place at lookup and does
        // not change the current locale.
        EXPECT_EQ(current_locale(), row.locale);
        EXPECT_EQ(translate("nativeMenu.syncNow"), row.text);
    }
}

TEST_F(TranslateTest, KeyNoTableHoldsGivesTheKey) {
    for (const std::string_view locale : {"en", "pt-BR"}) {
        set_current_locale(locale);
        EXPECT_EQ(translate_text_key("common.noSuchKey"), "common.noSuchKey");
        // This call returns nullopt where translate_text_key returns the key, so a caller can tell
        // a missing text from one that equals its key.
        EXPECT_EQ(translate_with_fallback(std::nullopt, locale, "common.noSuchKey"), std::nullopt);
    }
}

TEST_F(TranslateTest, FillsOnlyTheGivenValues) {
    set_current_locale("pt-BR");
    EXPECT_EQ(translate("nativeMenu.quit", {{"name", "Vorlamen"}}), "Sair do Vorlamen");
    EXPECT_EQ(translate("nativeMenu.quit"), "Sair do %{name}");
    set_current_locale("en");
    EXPECT_EQ(translate("nativeMenu.quit", {{"name", "Vorlamen"}}), "Quit Vorlamen");
    EXPECT_EQ(translate("nativeMenu.version", {{"name", "Vorlamen"}}), "Vorlamen v%{version}");
    // The name given here looks like a placeholder itself. It must come out as written, even
    // though a value for "version" is also given.
    EXPECT_EQ(translate("nativeMenu.version", {{"name", "%{version}"}, {"version", "1.2"}}),
              "%{version} v1.2");
}

TEST(FillPlaceholders, Cases) {
    struct Row {
        const char* name;
        std::string_view text;
        std::vector<NamedValue> values;
        std::string_view filled;
    };
    // Filling is one pass from left to right that does not scan inserted text. For "%{a}%{b}" with
    // a = "%{b}" and b = "2", the first part becomes "%{b}" and stays, the second becomes "2",
    // giving "%{b}2". The first "}" after "%{" closes the name, so "} %{a}}" keeps its other
    // braces.
    const Row rows[] = {
        {"no placeholder", "plain", {{"a", "1"}}, "plain"},
        {"first equal name wins", "%{a}", {{"a", "1"}, {"a", "2"}}, "1"},
        {"unknown name stays", "%{b}-%{a}", {{"a", "1"}}, "%{b}-1"},
        {"unclosed stays", "x %{a", {{"a", "1"}}, "x %{a"},
        {"closed then unclosed", "%{a} %{a", {{"a", "1"}}, "1 %{a"},
        {"empty name fills nothing", "%{}", {{"", "1"}}, "%{}"},
        {"names compare whole", "%{ab}", {{"a", "1"}}, "%{ab}"},
        {"value not filled again", "%{a}%{b}", {{"a", "%{b}"}, {"b", "2"}}, "%{b}2"},
        {"stray brace", "} %{a}}", {{"a", "1"}}, "} 1}"},
        {"text around", "ab %{a} cd", {{"a", "ü"}}, "ab ü cd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fill_placeholders(row.text, row.values), row.filled);
    }
}

TEST_F(TranslateTest, KindLabels) {
    EXPECT_EQ(kind_label(vault::ContentKind::CreditCard), "Card");
    EXPECT_EQ(kind_label(vault::ContentKind::Wifi), "Wi-Fi");
    set_current_locale("pt-BR");
    EXPECT_EQ(kind_label(vault::ContentKind::CreditCard), "Cartão");
    EXPECT_EQ(kind_label(vault::ContentKind::SecureNote), "Nota segura");
}

TEST_F(TranslateTest, KindLabelOrCustom) {
    // The remaining fifteen bytes are zero; the first byte alone makes the three ids different map
    // keys.
    const vault::ItemId titled(std::array<std::uint8_t, 16>{1});
    const vault::ItemId untitled(std::array<std::uint8_t, 16>{2});
    const vault::ItemId missing(std::array<std::uint8_t, 16>{3});
    SecurityListItems items;
    items[titled] = SecurityListItem{vault::SecretString("Bank"), vault::ContentKind::Login};
    // An empty title counts as no title, so the label of the kind is shown. An id that is not in
    // the map gives an empty text instead of a label.
    items[untitled] = SecurityListItem{vault::SecretString(), vault::ContentKind::CreditCard};
    EXPECT_EQ(kind_label_or_custom(items, titled), "Bank");
    EXPECT_EQ(kind_label_or_custom(items, untitled), "Card");
    EXPECT_TRUE(kind_label_or_custom(items, missing).empty());
    EXPECT_TRUE(kind_label_or_custom({}, titled).empty());
}

TEST_F(TranslateTest, EveryBuiltInKeyHasItsOwnTextInEachLocale) {
    // The order of the built-in sources matters here: index 0 is read as en and index 1 as pt-BR.
    const auto en = read_json_tables(builtin_locale_sources()[0].json);
    const auto pt = read_json_tables(builtin_locale_sources()[1].json);
    ASSERT_TRUE(en && pt);
    for (const auto& [key, value] : *en) {
        EXPECT_EQ(translate_for_locale("en", key), value);
    }
    // A pt-BR key that fell back to English would fail here wherever the two texts differ.
    for (const auto& [key, value] : *pt) {
        EXPECT_EQ(translate_for_locale("pt-BR", key), value);
    }
    // The loops above would pass over empty tables without checking anything; these fixed texts
    // make sure there is something to find.
    EXPECT_EQ(translate_for_locale("en", "accountSettings.thisDevice"), "This computer");
    EXPECT_EQ(translate_for_locale("pt-BR", "accountSettings.thisDevice"), "Este computador");
}

TEST(TranslationBackend, EachFormAnswersWhenTheOtherDoesNotRead) {
    // The packed form starts with the number of entries. Each entry then has its key length and
    // text length, followed by the key and the text: "1,11;afrom packed" is key "a" with the
    // eleven characters "from packed". "9,9;a" promises eighteen characters but only one follows,
    // so it does not read.
    const LocaleSource sources[] = {
        {"en", R"({"a": "from json"})", "2;1,11;afrom packed1,1;bB"},
        {"broken-json", R"({"a": )", "1;1,6;apacked"},
        {"broken-packed", R"({"a": "json"})", "1;9,9;a"},
    };
    const TranslationBackend backend = build_translation_backend(sources);
    EXPECT_EQ(backend.find("en", "a"), "from json");
    // Both forms of en are in use at once: JSON wins for "a", which both hold, and "b" comes from
    // the packed text alone.
    EXPECT_EQ(backend.find("en", "b"), "B");
    EXPECT_EQ(backend.find("broken-json", "a"), "packed");
    EXPECT_EQ(backend.find("broken-packed", "a"), "json");
    EXPECT_EQ(backend.find("fr", "a"), std::nullopt);
    EXPECT_EQ(backend.find("en", "c"), std::nullopt);

    // Subtags are dropped from the end until a table matches, so "broken-json-x-a" arrives at
    // "broken-json". The find calls above match the exact name only.
    EXPECT_EQ(translate_with(backend, "broken-json-x-a", "a"), "packed");
    EXPECT_EQ(translate_with(backend, "fr-CA", "b"), "B");
    EXPECT_EQ(translate_with(backend, "fr-CA", "c"), "c");
    const NamedValue values[] = {{"n", "1"}};
    EXPECT_EQ(translate_with(backend, "en", "%{n}", values), "1") << "a missing key is filled too";
}

TEST_F(TranslateTest, LookupsOnManyThreadsWhileTheLocaleChanges) {
    // The threads are joined when this vector is destroyed at the end of the test body, so no
    // reader is still running when TearDown sets the locale.
    std::vector<std::jthread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([] {
            for (int n = 0; n < 2000; ++n) {
                const std::string text = translate("nativeMenu.syncNow");
                // Either language is correct at any moment. A failed ASSERT inside the lambda ends
                // only this thread's loop.
                ASSERT_TRUE(text == "Sync Now" || text == "Sincronizar agora") << text;
            }
        });
    }
    for (int n = 0; n < 2000; ++n) {
        set_current_locale(n % 2 ? "pt-BR" : "en");
    }
}

}  // namespace
}  // namespace vorlamen::i18n
