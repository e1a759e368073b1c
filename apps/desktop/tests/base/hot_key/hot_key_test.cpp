/*
 * Pins down the key table behind the global shortcut: names, numbers, X key names and the ids of
 * hot keys. A KeyCombo becomes a hot key through hot_key_from_combo, or through
 * hot_key_for_layout, which also asks a lookup which key types the combo's character. A key's
 * number is its place in one ordered list, so some tests check fixed points and others walk the
 * whole list for gaps and repeats. One test reads the keycodes file of the installed xkb-data and
 * fails without it.
 */
#include "base/hot_key/hot_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>

namespace vorlamen::shell::shortcut {
namespace {

// Keeps the tables short. The four flags are command, shift, option and control, in that order,
// which is how the bare booleans in the rows have to be read.
KeyCombo combo(std::string key, bool command, bool shift, bool option, bool control) {
    return KeyCombo{std::move(key), command, shift, option, control};
}

TEST(HotKeyFromCombo, GivesTheKeyNumberAndModifierBits) {
    struct Row {
        const char* name;
        KeyCombo combo;
        std::optional<std::uint32_t> id;
    };
    // An id is the modifier bits plus the key number. Ctrl is 0x80000, alt 0x10000, super 0x400000
    // and shift 0x2000000, so ctrl shift Backslash, key 1, gives 0x2080001. Shift alone is not
    // enough for a hot key, and modifier and lock keys give none even with another modifier. Names
    // must match exactly, case included.
    const Row rows[] = {
        {"ctrl shift backslash", combo("Backslash", false, true, false, true), 0x2080001},
        {"ctrl alt f25 has a hot key", combo("F25", false, false, true, true), 0x90000 + 184},
        {"super alone", combo("KeyA", true, false, false, false), 0x400000 + 19},
        {"all four", combo("ZoomToggle", true, true, true, true), 0x2490000 + 215},
        {"ctrl pause", combo("Pause", false, false, false, true), 0x80000 + 119},
        {"alt pause", combo("Pause", false, false, true, false), 0x10000 + 119},
        {"shift alone", combo("KeyA", false, true, false, false), std::nullopt},
        {"no modifier", combo("KeyA", false, false, false, false), std::nullopt},
        {"a modifier key", combo("ControlLeft", false, false, false, true), std::nullopt},
        {"a lock key", combo("CapsLock", false, false, true, false), std::nullopt},
        {"fn", combo("Fn", false, false, false, true), std::nullopt},
        {"an older name", combo("OSLeft", false, false, false, true), std::nullopt},
        {"lower case", combo("keya", false, false, false, true), std::nullopt},
        {"empty", combo("", false, false, false, true), std::nullopt},
        {"forty bytes", combo(std::string(40, 'K'), false, false, false, true), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto hot_key = hot_key_from_combo(row.combo);
        // Has to stop the row on a mismatch, because both optionals are read after it.
        ASSERT_EQ(hot_key.has_value(), row.id.has_value());
        if (hot_key) {
            EXPECT_EQ(hot_key->id(), *row.id);
            // The combo alone settles the key and the modifiers; no key code is filled in yet.
            EXPECT_EQ(hot_key->key_code, 0U);
        }
    }
}

TEST(HotKeyFromCombo, SecondSpellingsGiveTheSameHotKey) {
    const std::pair<const char*, const char*> pairs[] = {
        {"VolumeUp", "AudioVolumeUp"},
        {"VolumeDown", "AudioVolumeDown"},
        {"VolumeMute", "AudioVolumeMute"},
        {"MediaSelect", "LaunchMediaPlayer"},
    };
    for (const auto& [second, first] : pairs) {
        SCOPED_TRACE(second);
        // Alt and ctrl are set because a combo without a modifier would give no hot key to
        // compare.
        const auto a = hot_key_from_combo(combo(second, false, false, true, true));
        const auto b = hot_key_from_combo(combo(first, false, false, true, true));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *b);
    }
}

TEST(KeyNames, NumbersFollowTheOrder) {
    // The letters, the digits and the F keys each run without a gap: KeyA is 19 and KeyZ 25
    // further at 44, F1 is 160 and F35 34 further at 194. An entry added or moved within the list
    // shifts the numbers after it, and with them the ids of those hot keys.
    const std::pair<const char*, int> rows[] = {
        {"Backquote", 0},
        {"Digit0", 5},
        {"Digit9", 14},
        {"IntlBackslash", 16},
        {"KeyA", 19},
        {"KeyZ", 44},
        {"Slash", 49},
        {"AltLeft", 50},
        {"Lang1", 66},
        {"Numpad0", 84},
        {"NumpadSubtract", 113},
        {"Escape", 114},
        {"Pause", 119},
        {"Unidentified", 159},
        {"F1", 160},
        {"F24", 183},
        {"F35", 194},
        {"BrightnessDown", 195},
        {"MediaPause", 206},
        {"ZoomToggle", 215},
    };
    for (const auto& [name, number] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(key_number(name), number);
        EXPECT_EQ(key_name(static_cast<std::uint8_t>(number)), name);
    }
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < key_count; ++i) {
        const auto name = key_name(static_cast<std::uint8_t>(i));
        EXPECT_GE(name.size(), 2U) << i;
        EXPECT_LE(name.size(), 23U) << i;
        // A name used twice could lead back to only one of its numbers, so the round trip fails
        // for the other; the set size below catches it too.
        EXPECT_EQ(key_number(name), i) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), key_count);
    // ZoomToggle at 215 is the last key, so 216 is the first number past the end.
    EXPECT_EQ(key_name(216), "");
}

// The keys that have no key of their own, and the text grabbing one fails with.
TEST(KeyNames, KeysWithoutAKeyFailWithTheirName) {
    std::set<std::string> without;
    for (std::size_t i = 0; i < key_count; ++i) {
        const auto key = static_cast<std::uint8_t>(i);
        // Ctrl is added so that the key itself decides the outcome. Modifier and lock keys fail
        // the first condition and are left out: they make no hot key, so it does not matter that
        // they lack an X key name.
        if (hot_key_from_combo(combo(std::string(key_name(key)), false, false, false, true)) &&
            !xkb_key_name(key)) {
            without.insert(std::string(key_name(key)));
        }
    }
    std::set<std::string> expected = {"Lang1",
                                      "Lang2",
                                      "Lang3",
                                      "Lang4",
                                      "Lang5",
                                      "NumpadBackspace",
                                      "NumpadClearEntry",
                                      "NumpadHash",
                                      "NumpadMemoryAdd",
                                      "NumpadMemoryClear",
                                      "NumpadMemoryRecall",
                                      "NumpadMemoryStore",
                                      "NumpadMemorySubtract",
                                      "NumpadParenLeft",
                                      "NumpadParenRight",
                                      "NumpadStar",
                                      "Eject",
                                      "Power",
                                      "WakeUp",
                                      "Hyper",
                                      "Super",
                                      "Turbo",
                                      "Abort",
                                      "Resume",
                                      "Suspend",
                                      "Again",
                                      "Copy",
                                      "Cut",
                                      "Find",
                                      "Open",
                                      "Paste",
                                      "Props",
                                      "Select",
                                      "Undo",
                                      "Hiragana",
                                      "Katakana",
                                      "Unidentified"};
    for (int f = 25; f <= 35; ++f) {
        expected.insert("F" + std::to_string(f));
    }
    // From BrightnessDown at 195 to the last key at 215, all but 206 and 207 lack an X key name.
    for (std::size_t i = 195; i <= 215; ++i) {
        if (i != 206 && i != 207) {
            expected.insert(std::string(key_name(static_cast<std::uint8_t>(i))));
        }
    }
    EXPECT_EQ(without, expected);
    EXPECT_EQ(no_key_code_text(*key_number("F25")), "Unknown VKCode for F25");
}

// Every X key name must be one xkb-data's evdev keycodes define (the server's keymaps are
// built from them), and no two keys may share one.
TEST(KeyNames, XkbNamesAreEvdevKeysOfTheirOwn) {
    std::ifstream file("/usr/share/X11/xkb/keycodes/evdev");
    ASSERT_TRUE(file) << "xkb-data is not installed";
    std::stringstream text;
    text << file.rdbuf();
    const std::string keycodes = text.str();
    std::set<std::string> defined;
    // The file writes key names in angle brackets, as in <AC01>; the group keeps only the text
    // between them.
    const std::regex name_pattern("<([A-Z0-9+\\-]+)>");
    for (auto it = std::sregex_iterator(keycodes.begin(), keycodes.end(), name_pattern);
         it != std::sregex_iterator(); ++it) {
        defined.insert((*it)[1].str());
    }
    std::map<std::string, std::string> seen;
    for (std::size_t i = 0; i < key_count; ++i) {
        const auto key = static_cast<std::uint8_t>(i);
        const auto xkb = xkb_key_name(key);
        if (!xkb) {
            continue;
        }
        SCOPED_TRACE(key_name(key));
        EXPECT_TRUE(defined.contains(std::string(*xkb))) << *xkb;
        // emplace leaves an existing entry in place, so on a clash `at` leads to the earlier key
        // with the same X name.
        const auto [at, inserted] = seen.emplace(std::string(*xkb), std::string(key_name(key)));
        EXPECT_TRUE(inserted) << "shared with " << at->second;
    }
    // Catches a key that loses its X name, which the loop would simply skip.
    EXPECT_EQ(seen.size(), 138U);
    EXPECT_EQ(xkb_key_name(*key_number("Backslash")), "BKSL");
    EXPECT_EQ(xkb_key_name(*key_number("IntlBackslash")), "LSGT");
    EXPECT_EQ(xkb_key_name(*key_number("IntlRo")), "AB11");
    EXPECT_EQ(xkb_key_name(*key_number("IntlYen")), "AE13");
    EXPECT_EQ(xkb_key_name(*key_number("KeyA")), "AC01");
    EXPECT_EQ(xkb_key_name(*key_number("F13")), "FK13");
    EXPECT_EQ(xkb_key_name(*key_number("Pause")), "PAUS");
    EXPECT_EQ(xkb_key_name(*key_number("ControlLeft")), std::nullopt);
}

// A layout as a table: character to the XKB name of the key typing it.
KeyTypingLookup layout_of(std::map<char32_t, std::string> typed_on) {
    return [typed_on = std::move(typed_on)](
               char32_t c, std::span<const std::string_view> names) -> std::optional<std::size_t> {
        const auto it = typed_on.find(c);
        if (it == typed_on.end()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == it->second) {
                return i;
            }
        }
        return std::nullopt;
    };
}

TEST(HotKeyForLayout, CharacterKeysFollowTheTypingKey) {
    // A German keyboard has Y and Z the other way round from a US one: z is typed on AD06, the key
    // a US layout calls Y, and y on AB01. Backslash sits on LSGT, the X name of IntlBackslash.
    const KeyTypingLookup german = layout_of({{U'z', "AD06"}, {U'y', "AB01"}, {U'\\', "LSGT"}});
    struct Row {
        const char* name;
        KeyCombo combo;
        const char* key;
    };
    const Row rows[] = {
        {"z moves to the y key", combo("KeyZ", false, false, false, true), "KeyY"},
        {"y moves to the z key", combo("KeyY", false, false, true, false), "KeyZ"},
        {"backslash may move to an Intl key", combo("Backslash", false, true, false, true),
         "IntlBackslash"},
        {"no answer keeps the key", combo("Slash", false, true, false, true), "Slash"},
        {"a key without a character stays", combo("F5", false, false, false, true), "F5"},
        {"the Intl keys never follow", combo("IntlBackslash", false, false, false, true),
         "IntlBackslash"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // For the first row, KeyZ stands for the character z, the lookup places z on AD06, and
        // AD06 is the X name of KeyY, so the hot key takes KeyY.
        const auto hot_key = hot_key_for_layout(row.combo, german);
        ASSERT_TRUE(hot_key);
        EXPECT_EQ(key_name(hot_key->key), row.key);
        // Only the key may follow the layout; the modifiers stay as the combo gave them.
        EXPECT_EQ(hot_key->modifiers, hot_key_from_combo(row.combo)->modifiers);
    }
    const auto z = hot_key_for_layout(combo("KeyZ", false, false, false, true), german);
    // Ctrl, 0x80000, plus the number of KeyY: 19 for KeyA and 24 more makes 43, which is 0x2B.
    EXPECT_EQ(z->id(), 0x8002BU);

    // An answer outside the character keys, and no hot key at all, change nothing.
    const KeyTypingLookup past_the_end = [](char32_t, std::span<const std::string_view> names) {
        // One past the last valid index, so it must be turned down and not used to pick a key.
        return std::optional<std::size_t>(names.size());
    };
    EXPECT_EQ(
        key_name(hot_key_for_layout(combo("Digit1", false, false, false, true), past_the_end)->key),
        "Digit1");
    // Shift alone makes no hot key here either, though the layout does know the character.
    EXPECT_FALSE(hot_key_for_layout(combo("KeyZ", false, true, false, false), german));
}

TEST(HotKeyForLayout, UsCharactersAreTheKeysOwn) {
    const auto names = character_key_xkb_names();
    ASSERT_EQ(names.size(), 50U);
    // The character keys come first in the key list, from Backquote at 0 to Slash at 49, so an
    // index into these names is also a key number.
    for (std::uint8_t key = 0; key < 50; ++key) {
        SCOPED_TRACE(key_name(key));
        EXPECT_EQ(names[key], xkb_key_name(key));
        const auto character = layout_character(key);
        // These run from IntlBackslash at 16 to the key before KeyA at 19. They have no character
        // to follow, yet they are among the offered names, so another key's character may land on
        // them.
        if (key >= 16 && key <= 18) {
            EXPECT_FALSE(character);
            continue;
        }
        ASSERT_TRUE(character);
        // On a US layout each character key types its own character.
        const auto hot_key =
            hot_key_for_layout(combo(std::string(key_name(key)), false, false, false, true),
                               layout_of({{*character, std::string(names[key])}}));
        // The lookup finds the character on the key's own X name, so the answer has to be the
        // number it started from.
        EXPECT_EQ(hot_key->key, key);
    }
    EXPECT_EQ(layout_character(*key_number("Backslash")), U'\\');
    EXPECT_EQ(layout_character(*key_number("Quote")), U'\'');
    EXPECT_EQ(layout_character(*key_number("KeyZ")), U'z');
    EXPECT_EQ(layout_character(*key_number("Digit0")), U'0');
}

TEST(DefaultKeyCombo, IsCtrlShiftBackslash) {
    // The same combo as the first row of the id table, so its id is 0x2080001.
    EXPECT_EQ(default_key_combo(), combo("Backslash", false, true, false, true));
}

}  // namespace
}  // namespace vorlamen::shell::shortcut
