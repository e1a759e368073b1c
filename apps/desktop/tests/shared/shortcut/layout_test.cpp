// The shortcut following the keyboard layout, over keyboard maps compiled by layout name from
// the system's xkb-data, with no display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hot_key/hot_key.h"
#include "platform/keyboard_map.h"
#include "shortcut_fixture.h"

namespace vorlamen::shell::shortcut {
namespace {

using platform::HotKeyGrab;
using testing::ShortcutTest;

// Control is always set, so the rows differ only in key and Shift.
KeyCombo ctrl_with(std::string key, bool shift = false) {
    return KeyCombo{.key = std::move(key), .shift = shift, .control = true};
}

// The combo's key stands for the character it types on a US keyboard, and the row's `key` is the
// place that should be grabbed. Ctrl with `KeyZ` means z, which a German keyboard types at `KeyY`.
// `F5` types no character and stays where it is.
TEST(LayoutHotKey, CharacterKeysMoveWithTheLayout) {
    struct Row {
        const char* layout;
        KeyCombo combo;
        const char* key;
    };
    const Row rows[] = {
        {"us", ctrl_with("KeyZ"), "KeyZ"},
        {"us", ctrl_with("Backslash", true), "Backslash"},
        {"de", ctrl_with("KeyZ"), "KeyY"},
        {"de", ctrl_with("KeyY"), "KeyZ"},
        // The backslash needs AltGr there, which never counts.
        {"de", ctrl_with("Backslash", true), "Backslash"},
        {"gb", ctrl_with("Backslash", true), "IntlBackslash"},
        {"gb", ctrl_with("KeyZ"), "KeyZ"},
        {"fr", ctrl_with("KeyA"), "KeyQ"},
        {"fr", ctrl_with("KeyM"), "Semicolon"},
        // "1" needs Shift on a French keyboard: Shift alone counts.
        {"fr", ctrl_with("Digit1"), "Digit1"},
        {"fr", ctrl_with("F5"), "F5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " " + row.combo.key);
        const auto map = platform::KeyboardMap::from_layout_name(row.layout);
        ASSERT_TRUE(map);
        // The callback gets a character and the key names to consider, and the map answers with
        // the key that types it. Where no key counts, as for the German backslash, the combo's own
        // key is kept.
        const auto hot_key = hot_key_for_layout(
            row.combo, [&](char32_t character, std::span<const std::string_view> names) {
                return map->key_typing(character, names);
            });
        ASSERT_TRUE(hot_key);
        EXPECT_EQ(key_name(hot_key->key), row.key);
    }
}

TEST_F(ShortcutTest, UnderAGermanLayoutCtrlZGrabsTheKeyOfY) {
    // Of the four flags after the key, the last is Control, as the expected grab shows.
    start(R"({"shortcut":["KeyZ",false,false,false,true]})", true, "de");
    ASSERT_TRUE(shortcuts().hot_key);
    EXPECT_EQ(shortcuts().hot_key->id(), 0x8002BU);
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AD06", ctrl)});
    // The file keeps the user's key.
    EXPECT_EQ(shortcuts().combination->key, "KeyZ");
}

TEST_F(ShortcutTest, ALayoutChangeReGrabsOnlyWhenTheKeyMoved) {
    start(R"({"shortcut":["KeyZ",false,false,false,true]})");
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AB01", ctrl)});

    // The new layout takes effect when `deliver` runs. The list then holds AD06 alone, so the grab
    // on AB01 has been released and not merely added to.
    hot_keys_->change_layout("de");
    deliver();
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AD06", ctrl)});
    EXPECT_EQ(key_name(shortcuts().hot_key->key), "KeyY");
    EXPECT_TRUE(shortcuts().registered);

    hot_keys_->change_layout("us");
    deliver();
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AB01", ctrl)});
    // Z is on the same key under us and gb. The list of grabs would look the same after a needless
    // release and re-grab, so the attempts are compared as well.
    const std::size_t attempts = hot_keys_->grab_attempts();
    hot_keys_->change_layout("gb");
    deliver();
    EXPECT_EQ(hot_keys_->grab_attempts(), attempts);
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AB01", ctrl)});
}

TEST_F(ShortcutTest, ALayoutChangeWhileUngrabbedGrabsNothing) {
    start(R"({"shortcut":["KeyZ",false,false,false,true]})");
    // With the shortcut given up, a layout change must not bring the grab back.
    unregister_shortcut(context_);
    hot_keys_->change_layout("de");
    deliver();
    EXPECT_TRUE(hot_keys_->grabs().empty());
    EXPECT_FALSE(shortcuts().registered);

    // A refused re-grab leaves the shortcut ungrabbed, logged once.
    resume_shortcut(context_);
    // Set while the German layout is in force, so the refusal meets the move back to us, which
    // puts Z on AB01 again.
    hot_keys_->refuse(grab("AB01", ctrl));
    ::testing::internal::CaptureStderr();
    hot_keys_->change_layout("us");
    deliver();
    // The whole captured text is compared, so a second message would fail the test.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorlamen: could not register the shortcut: another program already uses this key "
              "combination\n");
    // A failed move does not fall back to the key held under the previous layout.
    EXPECT_TRUE(hot_keys_->grabs().empty());
    EXPECT_FALSE(shortcuts().registered);
}

}  // namespace
}  // namespace vorlamen::shell::shortcut
