/*
 * Checks the texts that show a shortcut: caps for single keys, the row of caps for a combination,
 * the label with its reset offer, and the hint and error messages. The label builds on the caps
 * and adds the cases without a usable shortcut. The current locale is shared state that the label
 * and message tests set before they compare texts.
 */
#include "base/hot_key/shortcut_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/i18n/translate.h"

namespace vorlamen::onboarding {
namespace {

using shell::shortcut::KeyCombo;

// The flag marks the main key: it is false for modifiers and true for the last cap.
std::vector<KeyCap> caps(std::initializer_list<const char*> modifiers, const char* key) {
    std::vector<KeyCap> out;
    for (const char* name : modifiers) {
        out.push_back({name, false});
    }
    out.push_back({key, true});
    return out;
}

TEST(KeyCapText, NamesAndSymbols) {
    // "Key" and "Digit" are cut off as plain prefixes, whatever follows: "Key" leaves an empty cap
    // and "Keyboard" leaves "board". Names with neither prefix nor symbol, such as "Escape" and
    // "F12", are shown unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"KeyQ", "Q"},         {"Digit5", "5"},    {"Backslash", "\\"},   {"IntlBackslash", "§"},
        {"Backquote", "`"},    {"Tab", "⇥"},       {"Enter", "↩"},        {"Backspace", "⌫"},
        {"Delete", "⌦"},       {"ArrowLeft", "←"}, {"BracketRight", "]"}, {"Quote", "'"},
        {"Escape", "Escape"},  {"F12", "F12"},     {"Space", "Space"},    {"Key", ""},
        {"Keyboard", "board"}, {"", ""},
    };
    for (const auto& [name, cap] : cases) {
        EXPECT_EQ(key_cap_text(name), cap) << name;
    }
}

TEST(KeyCaps, ModifiersInTheirFixedOrderThenTheKey) {
    // Command is set before shift, yet the caps read Shift, Super: the order is fixed by the
    // display, not by the members of KeyCombo.
    KeyCombo q{.key = "KeyQ", .command = true, .shift = true};
    EXPECT_EQ(key_caps(q), caps({"Shift", "Super"}, "Q"));
    KeyCombo all{.key = "F5", .command = true, .shift = true, .option = true, .control = true};
    EXPECT_EQ(key_caps(all), caps({"Ctrl", "Alt", "Shift", "Super"}, "F5"));
    EXPECT_EQ(key_caps(KeyCombo{.key = "IntlBackslash"}), caps({}, "§"));
    // The first two arguments are Ctrl and Alt, unlike KeyCombo, which starts with command.
    EXPECT_EQ(held_modifier_names(true, true, false, false),
              (std::vector<std::string>{"Ctrl", "Alt"}));
    EXPECT_TRUE(held_modifier_names(false, false, false, false).empty());
}

// An empty stored value is the case without a service, which is not the same as a stored record
// without a combination: the first shows the default, the second shows "Off".
struct LabelCase {
    const char* name;
    std::optional<StoredShortcut> stored;
    std::vector<KeyCap> label;
    bool reset;
};

class ShortcutLabelTest : public ::testing::TestWithParam<LabelCase> {};

// The locale is set first because "Off" is a translated text.
TEST_P(ShortcutLabelTest, CapsAndReset) {
    i18n::set_current_locale("en");
    EXPECT_EQ(shortcut_label(GetParam().stored), GetParam().label);
    EXPECT_EQ(offers_shortcut_reset(GetParam().stored), GetParam().reset);
}

// Has to equal the built-in default: the first two cases expect its caps and no reset offer, so a
// new default must be changed here too.
const KeyCombo default_combo{.key = "Backslash", .shift = true, .control = true};
const KeyCombo alt_shift{.key = "Backslash", .shift = true, .option = true};
const KeyCombo ctrl_shift_slash{.key = "Slash", .shift = true, .control = true};
// "Off" is a single cap with the key flag false, although it stands where a key would.
const std::vector<KeyCap> off{{"Off", false}};

// The last flag of StoredShortcut decides whether the combination counts: with it false, alt_shift
// shows "Off" and no reset is offered. The flag before it does not hide the label, as "other_key"
// shows. The case names become test names, so GoogleTest needs them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutLabelTest,
    ::testing::Values(
        LabelCase{"no_service", std::nullopt, caps({"Ctrl", "Shift"}, "\\"), false},
        LabelCase{"default", StoredShortcut{default_combo, true, true},
                  caps({"Ctrl", "Shift"}, "\\"), false},
        LabelCase{"alt_shift", StoredShortcut{alt_shift, true, true}, caps({"Alt", "Shift"}, "\\"),
                  true},
        LabelCase{"other_key", StoredShortcut{ctrl_shift_slash, false, true},
                  caps({"Ctrl", "Shift"}, "/"), true},
        LabelCase{"no_combination", StoredShortcut{std::nullopt, false, true}, off, true},
        LabelCase{"unsupported", StoredShortcut{alt_shift, false, false}, off, false},
        // The default test is exact: a lower-case key name is another combination.
        LabelCase{"key_name_exact",
                  StoredShortcut{KeyCombo{.key = "backslash", .shift = true, .control = true}, true,
                                 true},
                  caps({"Ctrl", "Shift"}, "backslash"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShortcutTexts, HintAndErrorsInBothLanguages) {
    i18n::set_current_locale("en");
    EXPECT_EQ(shortcut_recording_hint(), "Use Ctrl, Alt or Super with another key. Esc cancels.");
    // False selects the message about an unusable combination, true the general failure.
    EXPECT_EQ(shortcut_error_text(false),
              "That shortcut can't be used. Pick one with Ctrl, Alt or Super that no other app is "
              "using.");
    EXPECT_EQ(shortcut_error_text(true), "Something went wrong. Try again.");
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(shortcut_recording_hint(), "Use Ctrl, Alt ou Super com outra tecla. Esc cancela.");
    EXPECT_EQ(shortcut_error_text(true), "Algo deu errado. Tente de novo.");
    EXPECT_EQ(shortcut_label(StoredShortcut{}), (std::vector<KeyCap>{{"Desligado", false}}));
    // Puts English back, so that tests run later in the same process don't start in Portuguese.
    i18n::set_current_locale("en");
}

}  // namespace
}  // namespace vorlamen::onboarding
