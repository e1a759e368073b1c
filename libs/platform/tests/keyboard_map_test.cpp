#include "platform/keyboard_map.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/testing/fake_hot_keys.h"

namespace vorlamen::platform {
namespace {

// The writing-system keys by their XKB names (xkb-data's keycodes/evdev), the main block of a
// pc105 keyboard.
constexpr std::array<std::string_view, 12> writing_keys{
    "TLDE", "BKSL", "AC01", "AD01", "AB01", "AD06", "AB06", "AB07", "AC10", "AE01", "LSGT", "AD11"};

// Turns the position that the map returns into a key name, so the rows below can be read. Both a
// layout that doesn't compile and a character without a key give nullopt; the first also records a
// failure, so it can't pass for an expected nullopt.
std::optional<std::string_view> key_typing(std::string_view layout, char32_t character) {
    const auto map = KeyboardMap::from_layout_name(layout);
    if (!map) {
        ADD_FAILURE() << "no keymap for " << layout;
        return std::nullopt;
    }
    const auto index = map->key_typing(character, writing_keys);
    if (!index) {
        return std::nullopt;
    }
    return writing_keys[*index];
}

TEST(KeyboardMap, KeyCodesByName) {
    const auto map = KeyboardMap::from_layout_name("us");
    ASSERT_TRUE(map);
    // Key codes of the evdev rules: the X key code is the Linux one plus 8.
    EXPECT_EQ(map->key_code("BKSL"), 51U);
    // The Linux code of the A key is 30, and 30 + 8 = 38.
    EXPECT_EQ(map->key_code("AC01"), 38U);
    EXPECT_EQ(map->key_code("FK13"), 191U);
    EXPECT_EQ(map->key_code("LSGT"), 94U);
    EXPECT_EQ(map->key_code("PAUS"), 127U);
    EXPECT_EQ(map->key_code("KPEN"), 104U);
    // An alias resolves to its key.
    EXPECT_EQ(map->key_code("LatQ"), map->key_code("AD01"));
    EXPECT_EQ(map->key_code("NOPE"), std::nullopt);
    EXPECT_EQ(map->key_code(""), std::nullopt);
}

TEST(KeyboardMap, RefusesLayoutsThatDoNotCompile) {
    EXPECT_FALSE(KeyboardMap::from_layout_name("no-such-layout"));
    EXPECT_FALSE(KeyboardMap::from_layout_name(""));
    // The length of 5 keeps the zero byte inside the name. Cut at that byte the name would be
    // "us", which compiles, so the whole name has to be checked before it is passed on as a C
    // string.
    EXPECT_FALSE(KeyboardMap::from_layout_name(std::string_view("us\0de", 5)));
}

TEST(KeyboardMap, KeyTypingFollowsTheLayout) {
    struct Row {
        const char* name;
        std::string_view layout;
        char32_t character;
        std::optional<std::string_view> key;
    };
    const std::vector<Row> rows{
        {"us z on its own key", "us", U'z', "AB01"},
        {"de z on the y key", "de", U'z', "AD06"},
        {"de y on the z key", "de", U'y', "AB01"},
        // AltGr+ß types the backslash under "de": never counted.
        {"de backslash needs AltGr", "de", U'\\', std::nullopt},
        {"gb backslash on the extra key", "gb", U'\\', "LSGT"},
        {"fr a on the q key", "fr", U'a', "AD01"},
        {"fr q on the a key", "fr", U'q', "AC01"},
        {"fr m beside l", "fr", U'm', "AC10"},
        // Shift+& types 1 under "fr": Shift is allowed.
        {"fr 1 with shift", "fr", U'1', "AE01"},
        {"us capital with shift", "us", U'A', "AC01"},
        {"us nothing types a euro", "us", U'€', std::nullopt},
        {"no character", "us", U'\0', std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // For example, "z" under "de" is found at position 5 of writing_keys, which is AD06, the
        // key that types "y" under "us".
        EXPECT_EQ(key_typing(row.layout, row.character), row.key);
    }
}

TEST(KeyboardMap, LowestKeyCodeWinsATie) {
    const auto map = KeyboardMap::from_layout_name("us");
    ASSERT_TRUE(map);
    // Both type "/" under "us": AB10 (61) is below KPDV (106) whichever is listed first.
    const std::array<std::string_view, 2> names{"KPDV", "AB10"};
    EXPECT_EQ(map->key_typing(U'/', names), 1U);
    const std::array<std::string_view, 2> swapped{"AB10", "KPDV"};
    // Swapping the list moves the answer from 1 to 0, yet the key is AB10 both times.
    EXPECT_EQ(map->key_typing(U'/', swapped), 0U);
    // Unknown names are skipped.
    const std::array<std::string_view, 2> unknown{"NOPE", "AC01"};
    // A skipped name still takes up its position, so AC01 is found at 1 and not at 0.
    EXPECT_EQ(map->key_typing(U'a', unknown), 1U);
}

TEST(FakeHotKeys, KeepsGrabsRefusesAndFires) {
    // Declared before the fake whose callback writes to it, so it is destroyed after the fake.
    std::vector<HotKeyEvent> events;
    testing::FakeHotKeys keys([&events](const HotKeyEvent& event) { events.push_back(event); });
    const HotKeyGrab grab{.key_code = 51, .modifiers = hot_key_control | hot_key_shift};
    ASSERT_TRUE(keys.grab(grab));
    EXPECT_TRUE(keys.holds(grab));
    keys.refuse({.key_code = 45, .modifiers = hot_key_control});
    // A combination marked by refuse answers as if another program held it, so callers can test
    // that path without a second program.
    EXPECT_EQ(keys.grab({.key_code = 45, .modifiers = hot_key_control}),
              std::unexpected(HotKeyError::AlreadyGrabbed));
    keys.press(grab, 7);
    keys.change_layout("de");
    // The press and the layout change deliver one event each, in that order, and both have arrived
    // when the calls return.
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].grab, grab);
    EXPECT_EQ(events[0].time, 7U);
    EXPECT_EQ(events[1].kind, HotKeyEvent::Kind::LayoutChanged);
    const std::array<std::string_view, 2> names{"AB01", "AD06"};
    // The fake looks keys up in the layout it was switched to: under "de" the letter z is on AD06,
    // position 1, while "us" would give AB01, position 0.
    EXPECT_EQ(keys.key_typing(U'z', names), 1U);
    keys.ungrab(grab);
    EXPECT_TRUE(keys.grabs().empty());
}

TEST(HotKeyError, Texts) {
    EXPECT_EQ(describe(HotKeyError::AlreadyGrabbed),
              "another program already uses this key combination");
    EXPECT_EQ(describe(HotKeyError::NoSuchKey), "this keyboard has no such key");
}

}  // namespace
}  // namespace vorlamen::platform
