/*
 * Checks how key names from the recorder become stored key codes. One lookup gives a code or
 * nothing, and a second one recognises modifier names, so that a modifier held alone can be told
 * from a key that is not supported.
 */
#include "base/hot_key/recorder_keys.h"

#include <gtest/gtest.h>

namespace vorlamen::shell::shortcut {
namespace {

TEST(RecorderKeyCode, NamesTheKeysTheRecorderTakes) {
    // Shifted characters map to the key that carries them on a US keyboard, so "!" gives Digit1
    // and ")" gives Digit0. Letters are taken in both cases, and "f" alone is the letter while
    // "f1" is a function key.
    const std::pair<const char*, const char*> taken[] = {
        {"f1", "F1"},
        {"f9", "F9"},
        {"f10", "F10"},
        {"f20", "F20"},
        {"tab", "Tab"},
        {"end", "End"},
        {"home", "Home"},
        {"up", "ArrowUp"},
        {"down", "ArrowDown"},
        {"left", "ArrowLeft"},
        {"right", "ArrowRight"},
        {"space", "Space"},
        {"enter", "Enter"},
        {"delete", "Delete"},
        {"pageup", "PageUp"},
        {"pagedown", "PageDown"},
        {"backspace", "Backspace"},
        {"k", "KeyK"},
        {"K", "KeyK"},
        {"f", "KeyF"},
        {"a", "KeyA"},
        {"z", "KeyZ"},
        {"0", "Digit0"},
        {"9", "Digit9"},
        {"!", "Digit1"},
        {"@", "Digit2"},
        {"#", "Digit3"},
        {"$", "Digit4"},
        {"%", "Digit5"},
        {"^", "Digit6"},
        {"&", "Digit7"},
        {"*", "Digit8"},
        {"(", "Digit9"},
        {")", "Digit0"},
        {"'", "Quote"},
        {"\"", "Quote"},
        {"+", "Equal"},
        {"=", "Equal"},
        {",", "Comma"},
        {"<", "Comma"},
        {"-", "Minus"},
        {"_", "Minus"},
        {".", "Period"},
        {">", "Period"},
        {"/", "Slash"},
        {"?", "Slash"},
        {":", "Semicolon"},
        {";", "Semicolon"},
        {"[", "BracketLeft"},
        {"{", "BracketLeft"},
        {"\\", "Backslash"},
        {"|", "Backslash"},
        {"]", "BracketRight"},
        {"}", "BracketRight"},
        {"`", "Backquote"},
        {"~", "Backquote"},
        {"\u00a7", "IntlBackslash"},
        {"\u00b1", "IntlBackslash"},
    };
    for (const auto& [name, code] : taken) {
        SCOPED_TRACE(name);
        EXPECT_EQ(recorder_key_code(name), code);
    }
    const char* refused[] = {"insert", "escape", "f0",   "f01",      "f21",      "f35",
                             "f1x",    "fa",     "F1",   "kk",       "",         " ",
                             "\u00e9", "\u00a8", "\xc2", "capslock", "platform", "menu"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(recorder_key_code(name), std::nullopt);
    }
}

TEST(RecorderKeyCode, ModifiersAloneAreNamedApart) {
    // Each name must be known as a modifier and also have no key code; otherwise a modifier alone
    // could be recorded as a full shortcut.
    for (const char* name : {"alt", "shift", "control", "platform", "function"}) {
        EXPECT_TRUE(is_recorder_modifier_name(name)) << name;
        EXPECT_EQ(recorder_key_code(name), std::nullopt) << name;
    }
    // Only the full name "control" counts, not its short form.
    EXPECT_FALSE(is_recorder_modifier_name("ctrl"));
    EXPECT_FALSE(is_recorder_modifier_name("k"));
}

}  // namespace
}  // namespace vorlamen::shell::shortcut
