/*
 * Drives the global shortcut from its stored file to the key grab, using a hot key service whose
 * grabs the tests can list, refuse and press. Each fixture test calls start first, which reads the
 * file and may open the service; most then change the shortcut through set_shortcut,
 * unregister_shortcut or resume_shortcut. Results are compared in the shared state of the
 * context's globals, in the grabs the service holds and in the text of the file. Standard error is
 * captured around calls whose log output matters. The last test checks the platform rule without
 * the fixture.
 */
#include "shared/shortcut/shortcuts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "shortcut_fixture.h"

namespace vorlamen::shell::shortcut {
namespace {

namespace fs = std::filesystem;
using platform::HotKeyGrab;
using testing::ShortcutTest;

// The exact text a save of this combination must produce, so field order and the lack of spaces
// count. Tests use it as input for start and as expected output.
constexpr std::string_view ctrl_shift_k_file =
    R"({"shortcut":{"key":"KeyK","command":false,"shift":true,"option":false,"control":true}})";

// What start-up makes of each kind of file: the combination, what is grabbed, and never a log
// line or a change of the file.
TEST_F(ShortcutTest, StartUpReadsTheFileOrFallsBackSilently) {
    // combination and grabbed_key are separate because a combination can be read and kept without
    // being grabbed: "keya" stays as it stands in the file, but no grab follows.
    struct Row {
        const char* name;
        std::optional<std::string_view> file;
        std::optional<KeyCombo> combination;
        std::optional<std::string_view> grabbed_key;  // XKB name, with the combination's modifiers
    };
    // The arguments follow the order of the file's fields: key, command, shift, option, control.
    const KeyCombo ctrl_shift_k = combo("KeyK", false, true, false, true);
    // Two outcomes must stay apart. A file that parses but names no shortcut, as null or {}, means
    // switched off; one that doesn't parse, through a repeated field, a missing option or a number
    // for shift, gives the default combination. An object may also be written as the array of its
    // values in field order, so both array rows give Ctrl+Shift+K.
    const Row rows[] = {
        {"no file", std::nullopt, default_key_combo(), "BKSL"},
        {"switched off", R"({"shortcut":null})", std::nullopt, std::nullopt},
        {"an empty object", "{}", std::nullopt, std::nullopt},
        {"not JSON", "Ctrl+Shift+K", default_key_combo(), "BKSL"},
        {"the top-level array",
         R"([{"key":"KeyK","command":false,"shift":true,"option":false,)"
         R"("control":true}])",
         ctrl_shift_k, "AC08"},
        {"the combination array", R"({"shortcut":["KeyK",false,true,false,true]})", ctrl_shift_k,
         "AC08"},
        {"a repeated shift",
         R"({"shortcut":{"key":"KeyK","command":false,"shift":true,)"
         R"("shift":true,"option":false,"control":true}})",
         default_key_combo(), "BKSL"},
        {"a missing option",
         R"({"shortcut":{"key":"KeyK","command":false,"shift":true,)"
         R"("control":true}})",
         default_key_combo(), "BKSL"},
        {"shift a number",
         R"({"shortcut":{"key":"KeyK","command":false,"shift":1,)"
         R"("option":false,"control":true}})",
         default_key_combo(), "BKSL"},
        {"text after the value", std::string_view(R"({"shortcut":null} {})"), default_key_combo(),
         "BKSL"},
        {"an unknown key name",
         R"({"shortcut":{"key":"keya","command":false,"shift":false,)"
         R"("option":false,"control":true}})",
         combo("keya", false, false, false, true), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows use the same path, so the file of the row before is removed; what a row finds
        // then doesn't depend on its place in the table.
        fs::remove(file_);
        ::testing::internal::CaptureStderr();
        start(row.file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const auto current = current_shortcut(context_.globals());
        // An ASSERT, because the checks below dereference current.
        ASSERT_TRUE(current);
        EXPECT_EQ(current->combination, row.combination);
        // supported tells whether the platform can have shortcuts, registered whether one is
        // grabbed now. A switched-off shortcut is therefore supported but not registered.
        EXPECT_TRUE(current->supported);
        EXPECT_EQ(current->registered, row.grabbed_key.has_value());
        if (row.grabbed_key) {
            // Both optionals are dereferenced unchecked, which holds because a row with a grabbed
            // key also names a combination that has a hot key. A new row must keep to that.
            const auto modifiers = hot_key_from_combo(*row.combination)->modifiers;
            EXPECT_EQ(hot_keys_->grabs(),
                      std::vector<HotKeyGrab>{grab(*row.grabbed_key, modifiers)});
        } else {
            EXPECT_TRUE(hot_keys_->grabs().empty());
        }
        // A missing file is expected to stay missing, not to be created with the default in it.
        EXPECT_EQ(file_text(), row.file ? std::optional<std::string>(*row.file) : std::nullopt);
    }
}

// Looks at one key in three ways: the id of the hot key, its key code on the US map and the grab
// made from its XKB name.
TEST_F(ShortcutTest, TheDefaultGrabsBackslashByItsKeyCode) {
    start();
    ASSERT_TRUE(shortcuts().hot_key);
    EXPECT_EQ(shortcuts().hot_key->id(), 0x2080001U);
    // The US map from xkb-data, as Xvfb's default keymap has it.
    EXPECT_EQ(shortcuts().hot_key->key_code, 51U);
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("BKSL", ctrl_shift)});
}

// Where the modifiers would do but the key can't be found, the reason is logged. Combinations that
// can't be a hot key at all, with shift alone, no modifier or a modifier as the key, stay silent.
// The state afterwards is the same in each row.
TEST_F(ShortcutTest, KeysThatCannotBeGrabbedLogOneLine) {
    struct Row {
        const char* name;
        std::string_view file;
        std::string log;
    };
    const Row rows[] = {
        {"a key without a key of its own",
         R"({"shortcut":{"key":"F25","command":false,"shift":false,"option":true,"control":true}})",
         "vorlamen: could not register the shortcut: Unknown VKCode for F25\n"},
        {"a key this keyboard lacks",
         R"({"shortcut":{"key":"NumpadClear","command":false,"shift":false,"option":false,)"
         R"("control":true}})",
         "vorlamen: could not register the shortcut: this keyboard has no such key\n"},
        {"shift alone", R"({"shortcut":["KeyA",false,true,false,false]})", ""},
        {"no modifier", R"({"shortcut":["KeyA",false,false,false,false]})", ""},
        {"a modifier key", R"({"shortcut":["ControlLeft",false,false,false,true]})", ""},
        {"an older name", R"({"shortcut":["OSLeft",false,false,false,true]})", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::testing::internal::CaptureStderr();
        start(row.file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.log);
        EXPECT_FALSE(current_shortcut(context_.globals())->registered);
        EXPECT_FALSE(shortcuts().hot_key);
        EXPECT_TRUE(hot_keys_->grabs().empty());
    }
}

TEST_F(ShortcutTest, SetShortcutGrabsAndWritesThePythonForm) {
    start();
    // start without a file has grabbed the default, so this call must also give that grab up: the
    // list below holds the new one alone.
    EXPECT_EQ(set_shortcut(context_, combo("KeyK", false, true, false, true)),
              SetShortcutOutcome::Saved);
    EXPECT_EQ(file_text(), std::string(ctrl_shift_k_file));
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AC08", ctrl_shift)});
    // The values are the combination, registered and supported, in that order.
    EXPECT_EQ(current_shortcut(context_.globals()),
              (CurrentShortcut{combo("KeyK", false, true, false, true), true, true}));
    struct stat status {};
    ASSERT_EQ(::stat(file_.c_str(), &status), 0);
    // The mask drops the file type from st_mode and leaves the permission bits; 0600 lets the user
    // alone read and write.
    EXPECT_EQ(status.st_mode & 0777, 0600U);

    // Switching off writes null and doesn't remove the file, because a missing file would bring
    // the default back at the next start.
    EXPECT_EQ(set_shortcut(context_, std::nullopt), SetShortcutOutcome::Saved);
    EXPECT_EQ(file_text(), R"({"shortcut":null})");
    EXPECT_TRUE(hot_keys_->grabs().empty());
    EXPECT_EQ(current_shortcut(context_.globals()), (CurrentShortcut{std::nullopt, false, true}));

    // Switched off, resuming grabs nothing.
    resume_shortcut(context_);
    EXPECT_TRUE(hot_keys_->grabs().empty());
}

TEST_F(ShortcutTest, CombinationsWithoutAHotKeyKeepTheOldOneGrabbed) {
    start();
    // The default grab taken by start, which each refusal has to leave as it is.
    const auto before = hot_keys_->grabs();
    // One combination of each refused kind: shift as the only modifier, an unknown key name, and a
    // modifier as the key.
    for (const KeyCombo& refused :
         {combo("KeyK", false, true, false, false), combo("keya", false, false, false, true),
          combo("ShiftLeft", false, false, false, true)}) {
        SCOPED_TRACE(refused.key);
        ::testing::internal::CaptureStderr();
        // NotRegistered comes without a log line here, whereas a grab held by another program is
        // logged.
        EXPECT_EQ(set_shortcut(context_, refused), SetShortcutOutcome::NotRegistered);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(hot_keys_->grabs(), before);
        EXPECT_EQ(shortcuts().combination, default_key_combo());
        EXPECT_TRUE(shortcuts().registered);
        // There was no file before, and a refused combination must not create one.
        EXPECT_EQ(file_text(), std::nullopt);
    }
}

TEST_F(ShortcutTest, AGrabAnotherProgramHoldsKeepsTheOldShortcutAndFile) {
    start(ctrl_shift_k_file);
    // Makes the service turn down Ctrl+Alt with AB02, the XKB name of the X key, which is the very
    // grab set_shortcut asks for below.
    hot_keys_->refuse(grab("AB02", ctrl_alt));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(set_shortcut(context_, combo("KeyX", false, false, true, true)),
              SetShortcutOutcome::NotRegistered);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorlamen: could not register the shortcut: another program already uses this key "
              "combination\n");
    // A shortcut that can't be replaced must not be lost, so grab, state and file all have to say
    // Ctrl+Shift+K still.
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AC08", ctrl_shift)});
    EXPECT_EQ(shortcuts().combination, combo("KeyK", false, true, false, true));
    EXPECT_TRUE(shortcuts().registered);
    EXPECT_EQ(file_text(), std::string(ctrl_shift_k_file));
}

TEST_F(ShortcutTest, AnUnwritableTemporaryNameKeepsTheOldFileForTheNextStart) {
    start(ctrl_shift_k_file);
    // A folder in the place of the temporary file makes the save fail before the real file is
    // touched. It works for root too, who could write to a file without write permission.
    fs::create_directory(folder_ / "shortcut.tmp");
    ::testing::internal::CaptureStderr();
    // NotSaved means the grab succeeded and only the write failed, so the caller must not take it
    // for a refused shortcut.
    EXPECT_EQ(set_shortcut(context_, combo("KeyJ", false, false, false, true)),
              SetShortcutOutcome::NotSaved);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("vorlamen: could not save the shortcut: ")) << log;
    // Counting line ends checks for a single line without fixing the system's error text after the
    // prefix.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    // In force for this run, while the next start reads the old file.
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AC07", ctrl)});
    EXPECT_EQ(shortcuts().combination, combo("KeyJ", false, false, false, true));
    EXPECT_EQ(file_text(), std::string(ctrl_shift_k_file));
    EXPECT_EQ(load_preferences(file_).shortcut, combo("KeyK", false, true, false, true));
}

TEST_F(ShortcutTest, AReadOnlyFileOrAMissingFolderDoesNotStopASave) {
    start(ctrl_shift_k_file);
    // The save still works because it goes through a temporary name: putting a new file in place
    // of the old one needs write permission on the folder, not on the file.
    fs::permissions(file_, fs::perms::owner_read);
    EXPECT_EQ(set_shortcut(context_, combo("KeyJ", false, false, false, true)),
              SetShortcutOutcome::Saved);
    EXPECT_EQ(load_preferences(file_).shortcut, combo("KeyJ", false, false, false, true));

    // A data folder not made yet is made, the user's alone.
    file_ = folder_ / "new" / "app" / "shortcut.json";
    // This part is about the folder and needs no grab. Switching off can be saved even where
    // shortcuts aren't supported.
    start(std::nullopt, /*supported=*/false);
    EXPECT_EQ(set_shortcut(context_, std::nullopt), SetShortcutOutcome::Saved);
    // Preferences{} has no shortcut, as a file with null gives. Had nothing been written, the
    // default combination would be loaded instead.
    EXPECT_EQ(load_preferences(file_), Preferences{});
    // "new" is the outermost folder the save had to make, so this shows that parents get the
    // narrow permissions too, not just the folder that holds the file.
    EXPECT_EQ(fs::status(folder_ / "new").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ShortcutTest, UnregisterAndResumeTakeTheGrabAndGiveItBack) {
    start();
    // Unregistering lets go of the grab and the hot key while the combination is kept, which is
    // how resume_shortcut can take the same grab again.
    unregister_shortcut(context_);
    EXPECT_TRUE(hot_keys_->grabs().empty());
    EXPECT_FALSE(shortcuts().registered);
    EXPECT_FALSE(shortcuts().hot_key);
    unregister_shortcut(context_);  // nothing registered: nothing happens

    resume_shortcut(context_);
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("BKSL", ctrl_shift)});
    EXPECT_TRUE(shortcuts().registered);
    // The count of attempts shows what the list of grabs may hide: grabbing the same key a second
    // time could leave the list looking the same.
    const std::size_t attempts = hot_keys_->grab_attempts();
    resume_shortcut(context_);  // registered: nothing happens
    EXPECT_EQ(hot_keys_->grab_attempts(), attempts);
}

TEST_F(ShortcutTest, EachPressCallsTheApplicationUpAndReleasesDoNothing) {
    start();
    const HotKeyGrab grabbed = grab("BKSL", ctrl_shift);
    hot_keys_->press(grabbed, 1000);
    hot_keys_->release(grabbed, 1010);
    // The events reach the application through deliver, so opened_ is read only after it.
    deliver();
    // Without a window, calling the application up opens the first window.
    EXPECT_EQ(opened_, 1);
    // Two presses without a release between them are two calls, so 1 from before becomes 3.
    hot_keys_->press(grabbed, 2000);
    hot_keys_->press(grabbed, 3000);
    deliver();
    EXPECT_EQ(opened_, 3);
}

TEST_F(ShortcutTest, WithoutX11ThereIsNoServiceAndNothingIsLogged) {
    ::testing::internal::CaptureStderr();
    start(ctrl_shift_k_file, /*supported=*/false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Where shortcuts aren't supported, opening the service isn't even tried.
    EXPECT_EQ(opened_services_, 0);
    EXPECT_EQ(current_shortcut(context_.globals()),
              (CurrentShortcut{combo("KeyK", false, true, false, true), false, false}));
    // A new combination that can't be grabbed isn't saved either, unlike switching off, which
    // needs no grab.
    EXPECT_EQ(set_shortcut(context_, combo("KeyJ", false, false, false, true)),
              SetShortcutOutcome::NotRegistered);
    EXPECT_EQ(file_text(), std::string(ctrl_shift_k_file));

    // The program's start-up, offscreen as these tests run: no service, nothing logged.
    platform::testing::ScopedEnvironment environment;
    // The session says x11, so the offscreen platform alone has to rule the service out. The
    // folder variable leads start-up to this test's file.
    environment.set("VORLAMEN_APP_DATA_DIR", folder_.string()).set("XDG_SESSION_TYPE", "x11");
    ::testing::internal::CaptureStderr();
    set_up_shortcut(context_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(current_shortcut(context_.globals()),
              (CurrentShortcut{combo("KeyK", false, true, false, true), false, false}));
    EXPECT_FALSE(shortcuts().service);
}

TEST_F(ShortcutTest, AServiceThatDoesNotOpenIsOneLogLine) {
    ::testing::internal::CaptureStderr();
    // The last argument makes opening the service fail although the platform is supported.
    start(std::nullopt, true, "us", platform::HotKeyError::NoDisplay);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorlamen: no global shortcuts: " +
                  std::string(describe(platform::HotKeyError::NoDisplay)) + "\n");
    // supported stays true here, which tells a service that failed to open from a platform without
    // shortcuts.
    EXPECT_EQ(current_shortcut(context_.globals()),
              (CurrentShortcut{default_key_combo(), false, true}));
}

TEST(GlobalShortcutsSupported, OnlyXcbOutsideWayland) {
    struct Row {
        const char* platform;
        std::optional<std::string_view> session;
        bool supported;
    };
    // Both values must allow it: the platform has to be xcb, and the session may be anything but
    // wayland, even missing. A session of wayland rules xcb out because such a program runs
    // through XWayland.
    const Row rows[] = {
        {"xcb", "x11", true},        {"xcb", std::nullopt, true},      {"xcb", "tty", true},
        {"xcb", "wayland", false},   {"wayland", "wayland", false},    {"wayland", "x11", false},
        {"offscreen", "x11", false}, {"minimal", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.platform) + " " + std::string(row.session.value_or("-")));
        EXPECT_EQ(global_shortcuts_supported(row.platform, row.session), row.supported);
    }
    // These tests run offscreen.
    EXPECT_FALSE(global_shortcuts_supported());
}

}  // namespace
}  // namespace vorlamen::shell::shortcut
