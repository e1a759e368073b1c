/*
 * Follows theme text on its way to an installed Palette: colors are parsed, a theme set fills the
 * kit's registry, and register_app_theme then installs the palette in the context's globals or
 * returns an error. The registry has to be filled before that call, because the outcome depends on
 * both the registry and the theme text. Text comes from the built-in theme or from data files, and
 * some cases pair one with the other so that the two disagree. The closing tests pin the built-in
 * theme's contents and check that the app's fonts resolve to themselves.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <string>
#include <vector>

#include "design/app_assets.h"
#include "design/fonts.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/theme_file.h"
#include "design_fixture.h"

namespace vorlamen::design {
namespace {

using palette::Palette;

std::string builtin_text() {
    return builtin_theme_text().toStdString();
}

// VORLAMEN_THEME_DATA has to be a string literal, since it is joined to "/" by literal
// concatenation.
std::string theme_data(const char* name) {
    return testing::read_test_file(QString(VORLAMEN_THEME_DATA "/") + name);
}

// GoogleTest builds a new fixture for each test, so a palette installed in one test's context is
// not carried into the next.
class ThemeTest : public ::testing::Test {
  protected:
    // The kit's registry filled from `kit_text`, as start-up does.
    void fill_registry(const std::string& kit_text) {
        auto themes = kit::read_theme_set(kit_text);
        // ASSERT macros return from the function they stand in, so this helper has to return void,
        // and a failure ends the helper rather than the calling test.
        ASSERT_TRUE(themes) << themes.error();
        kit::ThemeRegistry registry;
        for (auto& theme : *themes) {
            registry.add(theme);
        }
        context_.globals().set(std::move(registry));
    }

    // Declared before context_, which is built from it: members are initialized in declaration
    // order and destroyed in reverse. The application object must exist before a fixture is made,
    // as instance() is dereferenced here.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

// Alpha is the last pair, unlike Qt's own #AARRGGBB. "#FFF04B4D" reads as FF = 255, F0 = 240, 4B =
// 75 and alpha 4D = 77.
TEST(ThemeColor, SixOrEightDigitsWithAlphaLast) {
    struct Row {
        const char* text;
        QColor expected;
    };
    const std::vector<Row> good{
        {"#FFF04B", QColor(255, 240, 75, 255)},
        {"#fff04b", QColor(255, 240, 75, 255)},
        {"#FFF04B4D", QColor(255, 240, 75, 77)},
        {"#19191900", QColor(25, 25, 25, 0)},
    };
    for (const Row& row : good) {
        SCOPED_TRACE(row.text);
        auto color = kit::parse_theme_color(row.text);
        ASSERT_TRUE(color) << color.error();
        EXPECT_EQ(color->rgba(), row.expected.rgba());
        EXPECT_EQ(color->alpha(), row.expected.alpha());
    }
    // 77 / 255 is 0.30196, within 0.001 of 0.302.
    EXPECT_NEAR(kit::parse_theme_color("#FFF04B4D")->alphaF(), 0.302, 0.001);
    // The parser is stricter than QColor, which takes "#FFF" and "red" as colors. Spaces around a
    // good color are not trimmed either.
    for (const char* bad : {"", "#", "#12", "#FFF", "FFF04B", "#FFF04B4", "#FFF04B4D00", "#GG0000",
                            "red", " #FFF04B", "#FFF04B "}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(kit::parse_theme_color(bad));
    }
}

TEST_F(ThemeTest, RegistersTheBuiltInThemeOnce) {
    fill_registry(builtin_text());
    int notified = 0;
    // Attached before the first registration, so that install is the one counted.
    auto watch = context_.globals().observe<Palette>([&](const Palette&) { ++notified; });
    ASSERT_TRUE(palette::register_app_theme(context_));
    ASSERT_EQ(notified, 1);
    const Palette& installed = palette::palette(context_.globals());
    EXPECT_EQ(installed.card, QColor(0x23, 0x21, 0x20));
    EXPECT_EQ(installed.key, QColor(0xFF, 0xF0, 0x4B));
    EXPECT_EQ(installed.frame_border.alpha(), 26);
    // rgb() reports alpha as 255, so this compares only the color channels; the line above covers
    // the opacity.
    EXPECT_EQ(installed.frame_border.rgb(), QColor(255, 255, 255).rgb());
    EXPECT_EQ(installed.tile, QColor(0xF7, 0xF5, 0xF3));
    EXPECT_EQ(installed.kind_account, QColor(0xC7, 0xC1, 0xBA));
    // These read the kit's side rather than the Palette: after one registration both have to be in
    // place.
    EXPECT_EQ(kit::kit_color(context_.globals(), "selection.background").alpha(), 77);
    EXPECT_EQ(kit::kit_color(context_.globals(), "title_bar.border").alpha(), 0);
    EXPECT_TRUE(context_.globals().find<kit::ActiveKitTheme>()->theme.dark);

    // Registering again succeeds but must not notify observers a second time, so the count stays
    // at 1.
    ASSERT_TRUE(palette::register_app_theme(context_));
    EXPECT_EQ(notified, 1);
}

TEST_F(ThemeTest, FailuresInstallNoPalette) {
    struct Row {
        const char* file;
        // The same file can fail in two ways, as the first two rows show: with the registry filled
        // from it, neither side has the theme, while with the built-in registry only the file
        // lacks it. The kit's read below must succeed, so a file it cannot read needs false here.
        bool registry_from_file;  // else the registry holds the built-in theme
        std::string expected;
    };
    const std::vector<Row> rows{
        {"no_vorlamen_theme.json", true, "the theme file names the Vorlamen theme"},
        {"no_vorlamen_theme.json", false, "the theme file has no theme named Vorlamen"},
        {"missing_kind_wifi.json", true, "the theme has no kind.wifi color"},
        {"card_two_digits.json", false, "card is not a color: #12"},
        {"repeated_key.json", false, "the key \"name\" is repeated"},
        {"repeated_color_key.json", false, "the key \"border\" is repeated"},
        {"trailing_text.json", false, "parse error at line 102, column 1"},
        {"truncated.json", false, "parse error at line 10, column 6"},
        {"missing_colors.json", false, "theme 1 has no \"colors\""},
        {"color_not_text.json", false, "theme 1's color error is not a text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // A new context for each row, so the check for a missing Palette cannot be affected by an
        // earlier row.
        framework::testing::FakeScheduler scheduler;
        framework::AppContext context(*framework::Application::instance(), scheduler);
        const std::string text = theme_data(row.file);
        auto themes = kit::read_theme_set(row.registry_from_file ? text : builtin_text());
        ASSERT_TRUE(themes) << themes.error();
        kit::ThemeRegistry registry;
        for (auto& theme : *themes) {
            registry.add(theme);
        }
        context.globals().set(std::move(registry));

        auto registered = palette::register_app_theme(context, text);
        ASSERT_FALSE(registered);
        // Only the start of the message is compared, so a row need not spell out any detail that
        // follows. A message shorter than expected fails the comparison, as substr stops at the
        // end of the text.
        EXPECT_EQ(registered.error().text.substr(0, row.expected.size()), row.expected)
            << registered.error().text;
        EXPECT_EQ(context.globals().find<Palette>(), nullptr);
    }
}

// The message names the key and the bad value, while the parser's own reason travels separately in
// cause.
TEST_F(ThemeTest, ColorErrorKeepsTheParsersReasonAsCause) {
    auto error = palette::read_palette_color({{"card", "#12"}}, "card");
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error().text, "card is not a color: #12");
    EXPECT_FALSE(error.error().cause.empty());
}

TEST_F(ThemeTest, FirstVorlamenEntryWinsAndUnknownKeysAreSkipped) {
    fill_registry(builtin_text());
    ASSERT_TRUE(palette::register_app_theme(context_, theme_data("two_vorlamen_entries.json")));
    EXPECT_EQ(palette::palette(context_.globals()).card, QColor(0x23, 0x21, 0x20));

    auto file = palette::read_theme_file(theme_data("unknown_keys.json"));
    ASSERT_TRUE(file) << file.error();
    ASSERT_EQ(file->themes.size(), 1u);
    // Reading the file does not parse colors: an unknown key stays in the map with its raw text,
    // and the 80 entries include it.
    EXPECT_EQ(file->themes[0].colors.at("unknown.key"), "not a colour at all");
    EXPECT_EQ(file->themes[0].colors.size(), 80u);
}

TEST(BuiltInTheme, HoldsEveryKitKeyTheDesignReads) {
    auto themes = kit::read_theme_set(builtin_text());
    ASSERT_TRUE(themes) << themes.error();
    ASSERT_EQ(themes->size(), 1u);
    const kit::KitTheme& theme = themes->front();
    EXPECT_EQ(theme.name, "Vorlamen");
    EXPECT_TRUE(theme.dark);
    EXPECT_EQ(theme.font_family, "Rubik");
    EXPECT_EQ(theme.mono_font_family, "JetBrains Mono");
    // An exact count, so adding or removing a color in the built-in theme means changing this
    // number. A renamed key would leave the count as it is, which is why the keys are also looked
    // up by name.
    EXPECT_EQ(theme.colors.size(), 79u);
    for (const char* key :
         {"background", "foreground", "border", "input.border", "ring", "muted.background",
          "muted.foreground", "danger.background", "danger.foreground", "info.background",
          "warning.background", "success.background", "primary.background", "selection.background",
          "popover.background", "popover.foreground", "link"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(theme.colors.contains(key));
    }
}

TEST(Fonts, LoadInOrderWithoutFallback) {
    ASSERT_TRUE(load_app_fonts());
    struct Row {
        const char* family;
        int weight;
    };
    for (const Row& row :
         {Row{"Rubik", 400}, Row{"Rubik", 500}, Row{"Rubik", 600}, Row{"Rubik", 700},
          Row{"JetBrains Mono", 400}, Row{"JetBrains Mono", 500}, Row{"JetBrains Mono", 600}}) {
        SCOPED_TRACE(std::string(row.family) + " " + std::to_string(row.weight));
        QFont font{QString(row.family)};
        font.setPixelSize(16);
        font.setWeight(QFont::Weight(row.weight));
        // QFontInfo describes the font Qt really matched, not the one asked for, so a substituted
        // family or weight shows up here.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), row.family);
        EXPECT_EQ(info.weight(), row.weight);
    }
    EXPECT_TRUE(QFontDatabase::families().contains("Rubik"));
}

}  // namespace
}  // namespace vorlamen::design
