/*
 * Turns a key combination given by name into a `HotKey`, a key number with modifier bits, and
 * finds the XKB name of the key to grab for it. The index in the `keys` table is the key number
 * that ties the steps together: `hot_key_from_combo` looks the name up there, `hot_key_for_layout`
 * then moves a character key to where the layout in use types that character, and `xkb_key_name`
 * reads the name from the row. The tables are constants and no function keeps state, so the calls
 * need no set-up.
 */
#include "base/hot_key/hot_key.h"

#include <array>

namespace vorlamen::shell::shortcut {
namespace {

// Answers two separate questions: `hot_key_from_combo` turns away Refused alone, while
// `xkb_key_name` gives a name for Grabbed alone. A NoKey row passes the first and fails the
// second: control with "F25" becomes a hot key with number 184, and only the request for its XKB
// name comes back empty.
enum class Kind : std::uint8_t {
    Grabbed,  // a key of its own, found in the keymap by its XKB name
    NoKey,    // may be a shortcut's key, but no key of a keyboard is it: grabbing fails
    Refused,  // a modifier or lock key: never a shortcut's key
};

// One row of `keys`, whose fields have to agree: a Grabbed row needs an XKB name, since
// `xkb_key_name` hands it out without testing for an empty one, and a row with a character has to
// be among the first `character_key_count`, since `layout_character` ignores the rows after them.
struct KeyEntry {
    // Compared exactly, case included. The first match wins, so a name used twice would leave the
    // later row out of reach by name.
    std::string_view name;
    std::string_view xkb_name;  // empty unless Grabbed; xkb-data's keycodes/evdev
    Kind kind;
    // With 0 here a key keeps its position under every layout; rows 16 to 18 are such keys inside
    // the character range.
    char32_t character;  // what it types on a US layout; 0 for none
};

// In key number order: the number is part of a hot key's id, so never reorder.
constexpr std::array<KeyEntry, key_count> keys = {{
    {"Backquote", "TLDE", Kind::Grabbed, U'`'},        // 0
    {"Backslash", "BKSL", Kind::Grabbed, U'\\'},       // 1
    {"BracketLeft", "AD11", Kind::Grabbed, U'['},      // 2
    {"BracketRight", "AD12", Kind::Grabbed, U']'},     // 3
    {"Comma", "AB08", Kind::Grabbed, U','},            // 4
    {"Digit0", "AE10", Kind::Grabbed, U'0'},           // 5
    {"Digit1", "AE01", Kind::Grabbed, U'1'},           // 6
    {"Digit2", "AE02", Kind::Grabbed, U'2'},           // 7
    {"Digit3", "AE03", Kind::Grabbed, U'3'},           // 8
    {"Digit4", "AE04", Kind::Grabbed, U'4'},           // 9
    {"Digit5", "AE05", Kind::Grabbed, U'5'},           // 10
    {"Digit6", "AE06", Kind::Grabbed, U'6'},           // 11
    {"Digit7", "AE07", Kind::Grabbed, U'7'},           // 12
    {"Digit8", "AE08", Kind::Grabbed, U'8'},           // 13
    {"Digit9", "AE09", Kind::Grabbed, U'9'},           // 14
    {"Equal", "AE12", Kind::Grabbed, U'='},            // 15
    {"IntlBackslash", "LSGT", Kind::Grabbed, 0},       // 16
    {"IntlRo", "AB11", Kind::Grabbed, 0},              // 17
    {"IntlYen", "AE13", Kind::Grabbed, 0},             // 18
    {"KeyA", "AC01", Kind::Grabbed, U'a'},             // 19
    {"KeyB", "AB05", Kind::Grabbed, U'b'},             // 20
    {"KeyC", "AB03", Kind::Grabbed, U'c'},             // 21
    {"KeyD", "AC03", Kind::Grabbed, U'd'},             // 22
    {"KeyE", "AD03", Kind::Grabbed, U'e'},             // 23
    {"KeyF", "AC04", Kind::Grabbed, U'f'},             // 24
    {"KeyG", "AC05", Kind::Grabbed, U'g'},             // 25
    {"KeyH", "AC06", Kind::Grabbed, U'h'},             // 26
    {"KeyI", "AD08", Kind::Grabbed, U'i'},             // 27
    {"KeyJ", "AC07", Kind::Grabbed, U'j'},             // 28
    {"KeyK", "AC08", Kind::Grabbed, U'k'},             // 29
    {"KeyL", "AC09", Kind::Grabbed, U'l'},             // 30
    {"KeyM", "AB07", Kind::Grabbed, U'm'},             // 31
    {"KeyN", "AB06", Kind::Grabbed, U'n'},             // 32
    {"KeyO", "AD09", Kind::Grabbed, U'o'},             // 33
    {"KeyP", "AD10", Kind::Grabbed, U'p'},             // 34
    {"KeyQ", "AD01", Kind::Grabbed, U'q'},             // 35
    {"KeyR", "AD04", Kind::Grabbed, U'r'},             // 36
    {"KeyS", "AC02", Kind::Grabbed, U's'},             // 37
    {"KeyT", "AD05", Kind::Grabbed, U't'},             // 38
    {"KeyU", "AD07", Kind::Grabbed, U'u'},             // 39
    {"KeyV", "AB04", Kind::Grabbed, U'v'},             // 40
    {"KeyW", "AD02", Kind::Grabbed, U'w'},             // 41
    {"KeyX", "AB02", Kind::Grabbed, U'x'},             // 42
    {"KeyY", "AD06", Kind::Grabbed, U'y'},             // 43
    {"KeyZ", "AB01", Kind::Grabbed, U'z'},             // 44
    {"Minus", "AE11", Kind::Grabbed, U'-'},            // 45
    {"Period", "AB09", Kind::Grabbed, U'.'},           // 46
    {"Quote", "AC11", Kind::Grabbed, U'\''},           // 47
    {"Semicolon", "AC10", Kind::Grabbed, U';'},        // 48
    {"Slash", "AB10", Kind::Grabbed, U'/'},            // 49
    {"AltLeft", "", Kind::Refused, 0},                 // 50
    {"AltRight", "", Kind::Refused, 0},                // 51
    {"Backspace", "BKSP", Kind::Grabbed, 0},           // 52
    {"CapsLock", "", Kind::Refused, 0},                // 53
    {"ContextMenu", "COMP", Kind::Grabbed, 0},         // 54
    {"ControlLeft", "", Kind::Refused, 0},             // 55
    {"ControlRight", "", Kind::Refused, 0},            // 56
    {"Enter", "RTRN", Kind::Grabbed, 0},               // 57
    {"MetaLeft", "", Kind::Refused, 0},                // 58
    {"MetaRight", "", Kind::Refused, 0},               // 59
    {"ShiftLeft", "", Kind::Refused, 0},               // 60
    {"ShiftRight", "", Kind::Refused, 0},              // 61
    {"Space", "SPCE", Kind::Grabbed, 0},               // 62
    {"Tab", "TAB", Kind::Grabbed, 0},                  // 63
    {"Convert", "HENK", Kind::Grabbed, 0},             // 64
    {"KanaMode", "HKTG", Kind::Grabbed, 0},            // 65
    {"Lang1", "", Kind::NoKey, 0},                     // 66
    {"Lang2", "", Kind::NoKey, 0},                     // 67
    {"Lang3", "", Kind::NoKey, 0},                     // 68
    {"Lang4", "", Kind::NoKey, 0},                     // 69
    {"Lang5", "", Kind::NoKey, 0},                     // 70
    {"NonConvert", "MUHE", Kind::Grabbed, 0},          // 71
    {"Delete", "DELE", Kind::Grabbed, 0},              // 72
    {"End", "END", Kind::Grabbed, 0},                  // 73
    {"Help", "HELP", Kind::Grabbed, 0},                // 74
    {"Home", "HOME", Kind::Grabbed, 0},                // 75
    {"Insert", "INS", Kind::Grabbed, 0},               // 76
    {"PageDown", "PGDN", Kind::Grabbed, 0},            // 77
    {"PageUp", "PGUP", Kind::Grabbed, 0},              // 78
    {"ArrowDown", "DOWN", Kind::Grabbed, 0},           // 79
    {"ArrowLeft", "LEFT", Kind::Grabbed, 0},           // 80
    {"ArrowRight", "RGHT", Kind::Grabbed, 0},          // 81
    {"ArrowUp", "UP", Kind::Grabbed, 0},               // 82
    {"NumLock", "NMLK", Kind::Grabbed, 0},             // 83
    {"Numpad0", "KP0", Kind::Grabbed, 0},              // 84
    {"Numpad1", "KP1", Kind::Grabbed, 0},              // 85
    {"Numpad2", "KP2", Kind::Grabbed, 0},              // 86
    {"Numpad3", "KP3", Kind::Grabbed, 0},              // 87
    {"Numpad4", "KP4", Kind::Grabbed, 0},              // 88
    {"Numpad5", "KP5", Kind::Grabbed, 0},              // 89
    {"Numpad6", "KP6", Kind::Grabbed, 0},              // 90
    {"Numpad7", "KP7", Kind::Grabbed, 0},              // 91
    {"Numpad8", "KP8", Kind::Grabbed, 0},              // 92
    {"Numpad9", "KP9", Kind::Grabbed, 0},              // 93
    {"NumpadAdd", "KPAD", Kind::Grabbed, 0},           // 94
    {"NumpadBackspace", "", Kind::NoKey, 0},           // 95
    {"NumpadClear", "I363", Kind::Grabbed, 0},         // 96
    {"NumpadClearEntry", "", Kind::NoKey, 0},          // 97
    {"NumpadComma", "I129", Kind::Grabbed, 0},         // 98
    {"NumpadDecimal", "KPDL", Kind::Grabbed, 0},       // 99
    {"NumpadDivide", "KPDV", Kind::Grabbed, 0},        // 100
    {"NumpadEnter", "KPEN", Kind::Grabbed, 0},         // 101
    {"NumpadEqual", "KPEQ", Kind::Grabbed, 0},         // 102
    {"NumpadHash", "", Kind::NoKey, 0},                // 103
    {"NumpadMemoryAdd", "", Kind::NoKey, 0},           // 104
    {"NumpadMemoryClear", "", Kind::NoKey, 0},         // 105
    {"NumpadMemoryRecall", "", Kind::NoKey, 0},        // 106
    {"NumpadMemoryStore", "", Kind::NoKey, 0},         // 107
    {"NumpadMemorySubtract", "", Kind::NoKey, 0},      // 108
    {"NumpadMultiply", "KPMU", Kind::Grabbed, 0},      // 109
    {"NumpadParenLeft", "", Kind::NoKey, 0},           // 110
    {"NumpadParenRight", "", Kind::NoKey, 0},          // 111
    {"NumpadStar", "", Kind::NoKey, 0},                // 112
    {"NumpadSubtract", "KPSU", Kind::Grabbed, 0},      // 113
    {"Escape", "ESC", Kind::Grabbed, 0},               // 114
    {"Fn", "", Kind::Refused, 0},                      // 115
    {"FnLock", "", Kind::Refused, 0},                  // 116
    {"PrintScreen", "PRSC", Kind::Grabbed, 0},         // 117
    {"ScrollLock", "SCLK", Kind::Grabbed, 0},          // 118
    {"Pause", "PAUS", Kind::Grabbed, 0},               // 119
    {"BrowserBack", "I166", Kind::Grabbed, 0},         // 120
    {"BrowserFavorites", "I164", Kind::Grabbed, 0},    // 121
    {"BrowserForward", "I167", Kind::Grabbed, 0},      // 122
    {"BrowserHome", "I180", Kind::Grabbed, 0},         // 123
    {"BrowserRefresh", "I181", Kind::Grabbed, 0},      // 124
    {"BrowserSearch", "I225", Kind::Grabbed, 0},       // 125
    {"BrowserStop", "STOP", Kind::Grabbed, 0},         // 126
    {"Eject", "", Kind::NoKey, 0},                     // 127
    {"LaunchApp1", "I152", Kind::Grabbed, 0},          // 128
    {"LaunchApp2", "I148", Kind::Grabbed, 0},          // 129
    {"LaunchMail", "I163", Kind::Grabbed, 0},          // 130
    {"MediaPlayPause", "I172", Kind::Grabbed, 0},      // 131
    {"LaunchMediaPlayer", "I179", Kind::Grabbed, 0},   // 132
    {"MediaStop", "I174", Kind::Grabbed, 0},           // 133
    {"MediaTrackNext", "I171", Kind::Grabbed, 0},      // 134
    {"MediaTrackPrevious", "I173", Kind::Grabbed, 0},  // 135
    {"Power", "", Kind::NoKey, 0},                     // 136
    {"Sleep", "I150", Kind::Grabbed, 0},               // 137
    {"AudioVolumeDown", "VOL-", Kind::Grabbed, 0},     // 138
    {"AudioVolumeMute", "MUTE", Kind::Grabbed, 0},     // 139
    {"AudioVolumeUp", "VOL+", Kind::Grabbed, 0},       // 140
    {"WakeUp", "", Kind::NoKey, 0},                    // 141
    {"Hyper", "", Kind::NoKey, 0},                     // 142
    {"Super", "", Kind::NoKey, 0},                     // 143
    {"Turbo", "", Kind::NoKey, 0},                     // 144
    {"Abort", "", Kind::NoKey, 0},                     // 145
    {"Resume", "", Kind::NoKey, 0},                    // 146
    {"Suspend", "", Kind::NoKey, 0},                   // 147
    {"Again", "", Kind::NoKey, 0},                     // 148
    {"Copy", "", Kind::NoKey, 0},                      // 149
    {"Cut", "", Kind::NoKey, 0},                       // 150
    {"Find", "", Kind::NoKey, 0},                      // 151
    {"Open", "", Kind::NoKey, 0},                      // 152
    {"Paste", "", Kind::NoKey, 0},                     // 153
    {"Props", "", Kind::NoKey, 0},                     // 154
    {"Select", "", Kind::NoKey, 0},                    // 155
    {"Undo", "", Kind::NoKey, 0},                      // 156
    {"Hiragana", "", Kind::NoKey, 0},                  // 157
    {"Katakana", "", Kind::NoKey, 0},                  // 158
    {"Unidentified", "", Kind::NoKey, 0},              // 159
    {"F1", "FK01", Kind::Grabbed, 0},                  // 160
    {"F2", "FK02", Kind::Grabbed, 0},                  // 161
    {"F3", "FK03", Kind::Grabbed, 0},                  // 162
    {"F4", "FK04", Kind::Grabbed, 0},                  // 163
    {"F5", "FK05", Kind::Grabbed, 0},                  // 164
    {"F6", "FK06", Kind::Grabbed, 0},                  // 165
    {"F7", "FK07", Kind::Grabbed, 0},                  // 166
    {"F8", "FK08", Kind::Grabbed, 0},                  // 167
    {"F9", "FK09", Kind::Grabbed, 0},                  // 168
    {"F10", "FK10", Kind::Grabbed, 0},                 // 169
    {"F11", "FK11", Kind::Grabbed, 0},                 // 170
    {"F12", "FK12", Kind::Grabbed, 0},                 // 171
    {"F13", "FK13", Kind::Grabbed, 0},                 // 172
    {"F14", "FK14", Kind::Grabbed, 0},                 // 173
    {"F15", "FK15", Kind::Grabbed, 0},                 // 174
    {"F16", "FK16", Kind::Grabbed, 0},                 // 175
    {"F17", "FK17", Kind::Grabbed, 0},                 // 176
    {"F18", "FK18", Kind::Grabbed, 0},                 // 177
    {"F19", "FK19", Kind::Grabbed, 0},                 // 178
    {"F20", "FK20", Kind::Grabbed, 0},                 // 179
    {"F21", "FK21", Kind::Grabbed, 0},                 // 180
    {"F22", "FK22", Kind::Grabbed, 0},                 // 181
    {"F23", "FK23", Kind::Grabbed, 0},                 // 182
    {"F24", "FK24", Kind::Grabbed, 0},                 // 183
    {"F25", "", Kind::NoKey, 0},                       // 184
    {"F26", "", Kind::NoKey, 0},                       // 185
    {"F27", "", Kind::NoKey, 0},                       // 186
    {"F28", "", Kind::NoKey, 0},                       // 187
    {"F29", "", Kind::NoKey, 0},                       // 188
    {"F30", "", Kind::NoKey, 0},                       // 189
    {"F31", "", Kind::NoKey, 0},                       // 190
    {"F32", "", Kind::NoKey, 0},                       // 191
    {"F33", "", Kind::NoKey, 0},                       // 192
    {"F34", "", Kind::NoKey, 0},                       // 193
    {"F35", "", Kind::NoKey, 0},                       // 194
    {"BrightnessDown", "", Kind::NoKey, 0},            // 195
    {"BrightnessUp", "", Kind::NoKey, 0},              // 196
    {"DisplayToggleIntExt", "", Kind::NoKey, 0},       // 197
    {"KeyboardLayoutSelect", "", Kind::NoKey, 0},      // 198
    {"LaunchAssistant", "", Kind::NoKey, 0},           // 199
    {"LaunchControlPanel", "", Kind::NoKey, 0},        // 200
    {"LaunchScreenSaver", "", Kind::NoKey, 0},         // 201
    {"MailForward", "", Kind::NoKey, 0},               // 202
    {"MailReply", "", Kind::NoKey, 0},                 // 203
    {"MailSend", "", Kind::NoKey, 0},                  // 204
    {"MediaFastForward", "", Kind::NoKey, 0},          // 205
    {"MediaPause", "I209", Kind::Grabbed, 0},          // 206
    {"MediaPlay", "I208", Kind::Grabbed, 0},           // 207
    {"MediaRecord", "", Kind::NoKey, 0},               // 208
    {"MediaRewind", "", Kind::NoKey, 0},               // 209
    {"MicrophoneMuteToggle", "", Kind::NoKey, 0},      // 210
    {"PrivacyScreenToggle", "", Kind::NoKey, 0},       // 211
    {"KeyboardBacklightToggle", "", Kind::NoKey, 0},   // 212
    {"SelectTask", "", Kind::NoKey, 0},                // 213
    {"ShowAllWindows", "", Kind::NoKey, 0},            // 214
    {"ZoomToggle", "", Kind::NoKey, 0},                // 215
}};

// The second spellings of four keys.
struct Alias {
    // Looked at only after `keys`, so an alias spelled like a row there would have no effect.
    std::string_view name;
    // An index into `keys`, used without a range check by `hot_key_from_combo`, so it has to stay
    // below `key_count`.
    std::uint8_t key;
};
// Aliases are understood but not given back: "VolumeUp" becomes 140, and `key_name(140)` answers
// "AudioVolumeUp".
constexpr std::array<Alias, 4> aliases = {{
    {"MediaSelect", 132},
    {"VolumeDown", 138},
    {"VolumeMute", 139},
    {"VolumeUp", 140},
}};

// The keys that type characters, which alone follow the layout.
constexpr std::uint8_t character_key_count = 50;

// The XKB names of rows 0 to 49 in row order, so a position in this array is also a key number.
// `hot_key_for_layout` relies on that when it stores the index its lookup answers as the key.
// Copying the names from `keys` at compile time keeps the two tables in step.
constexpr std::array<std::string_view, character_key_count> character_xkb_names = [] {
    std::array<std::string_view, character_key_count> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = keys[i].xkb_name;
    }
    return names;
}();

}  // namespace

// Through `hot_key_from_combo` this becomes key number 1 with `shift_bit` and `ctrl_bit`. Control
// is what makes it acceptable there, as shift alone is not enough.
KeyCombo default_key_combo() {
    return KeyCombo{
        .key = "Backslash", .command = false, .shift = true, .option = false, .control = true};
}

// The view points into the constant table, so it stays valid for the whole run. A number from
// `key_count` up gives an empty view instead of a read past the end.
std::string_view key_name(std::uint8_t key) noexcept {
    return key < key_count ? keys[key].name : std::string_view();
}

// Scans the rows in order, then the aliases: "Quote" gives 47 and "VolumeMute" 139. None means
// that the text names no key; a refused key such as "CapsLock" still gets its number, 53, and is
// turned away later by `hot_key_from_combo`.
std::optional<std::uint8_t> key_number(std::string_view name) noexcept {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].name == name) {
            // The cast keeps the index intact as long as the table has no more than 256 rows.
            return static_cast<std::uint8_t>(i);
        }
    }
    for (const Alias& alias : aliases) {
        if (alias.name == name) {
            return alias.key;
        }
    }
    return std::nullopt;
}

// None stands both for a number outside the table and for a key that isn't Grabbed, so the answer
// alone doesn't tell them apart: 57 ("Enter") gives "RTRN", 184 ("F25") gives none.
std::optional<std::string_view> xkb_key_name(std::uint8_t key) noexcept {
    // The range test has to come first, as it guards the table read in the second one.
    if (key >= key_count || keys[key].kind != Kind::Grabbed) {
        return std::nullopt;
    }
    return keys[key].xkb_name;
}

// Gives the same array that `hot_key_for_layout` passes to its lookup. The span refers to a
// constant with static storage, so a caller may keep it.
std::span<const std::string_view> character_key_xkb_names() noexcept {
    return character_xkb_names;
}

// Number 184 gives "Unknown VKCode for F25"; a number outside the table has an empty name, so the
// text ends after "for ".
std::string no_key_code_text(std::uint8_t key) {
    return "Unknown VKCode for " + std::string(key_name(key));
}

// The key number found here is the position on a US layout, and a result doesn't promise that the
// key can be grabbed, since NoKey rows are accepted.
std::optional<HotKey> hot_key_from_combo(const KeyCombo& combo) {
    // Shift doesn't count, because shift with a letter is ordinary typing. The rule is the same
    // for keys that type nothing: shift with "F5" is refused, control with "F5" is accepted.
    if (!combo.command && !combo.option && !combo.control) {
        return std::nullopt;
    }
    const auto key = key_number(combo.key);
    // The unknown name is tested first, since `*key` may be read only when there is a number.
    // Control with "ShiftLeft" stops here, as row 60 is Refused; control with "Eject" goes on.
    if (!key || keys[*key].kind == Kind::Refused) {
        return std::nullopt;
    }
    HotKey hot_key;
    hot_key.key = *key;
    // Command becomes `meta_bit` and option `alt_bit`. Shift is recorded here although it couldn't
    // satisfy the test above: control and shift give `shift_bit | ctrl_bit`, the other two terms
    // adding 0.
    hot_key.modifiers = (combo.command ? meta_bit : 0) | (combo.shift ? shift_bit : 0) |
                        (combo.option ? alt_bit : 0) | (combo.control ? ctrl_bit : 0);
    return hot_key;
}

// Tells which character a key stands for, so that it can be searched for on another layout. 35
// ("KeyQ") gives 'q'; 57 ("Enter") gives none because it lies past the character rows, and 17
// ("IntlRo") because its row holds 0.
std::optional<char32_t> layout_character(std::uint8_t key) noexcept {
    if (key >= character_key_count || keys[key].character == 0) {
        return std::nullopt;
    }
    return keys[key].character;
}

// Starts from the US position and asks `typing` which character key types the same character now.
// On a French AZERTY layout the key AC01 types 'q', so control with "KeyQ" starts as 35 and ends
// as 19, the number of "KeyA"; the modifiers stay as they were. When the lookup finds nothing, the
// US position stands, so an accepted combination is never lost here.
std::optional<HotKey> hot_key_for_layout(const KeyCombo& combo, const KeyTypingLookup& typing) {
    auto hot_key = hot_key_from_combo(combo);
    // A refused combination stays refused, and with no lookup to call the US position is the
    // answer.
    if (!hot_key || !typing) {
        return hot_key;
    }
    const auto character = layout_character(hot_key->key);
    // Keys without a character, such as "F5" or "Space", keep their position and never reach the
    // lookup.
    if (!character) {
        return hot_key;
    }
    // The index counts within the names passed along, so one of 50 or more is ignored. Without
    // that bound it could point at a key that types no character, or be cut to 8 bits by the cast
    // and name a wrong key, 256 becoming 0.
    if (const auto index = typing(*character, character_xkb_names);
        index && *index < character_key_count) {
        // The kind needs no second look, since rows 0 to 49 are all Grabbed. The new key may be
        // one without a US character, such as 16 ("IntlBackslash"), if that is where the layout
        // types it.
        hot_key->key = static_cast<std::uint8_t>(*index);
    }
    return hot_key;
}

}  // namespace vorlamen::shell::shortcut
