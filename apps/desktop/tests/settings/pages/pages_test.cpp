// The Devices, AutoFill and Spaces pages and the shortcut row, offscreen, over stores and
// invitations set by hand.
#include "settings/pages/pages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/ui_language.h"
#include "base/store_page/store_page.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/menu.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/executable_path.h"
#include "platform/testing/fake_hot_keys.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/stub_programs.h"
#include "session/session.h"
#include "settings/core/extension_rows.h"
#include "settings/elements/person_rows.h"
#include "settings/pages/row_texts.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "shared/shortcut/shortcuts.h"
#include "sync/spaces/space_invites.h"
#include "tests/layout/layout_expect.h"

namespace vorlamen::settings {
namespace {

// The cast is unchecked: the test program has to create a framework::Application as its
// application object before any of these tests run.
framework::Application& app() {
    return *static_cast<framework::Application*>(QCoreApplication::instance());
}

// 2026-03-09 12:00:00 UTC.
constexpr std::int64_t march_9_noon_ms = 1773057600000;

// Builds an id that is zero except for its last byte. Element names carry that number, so id_of(2)
// is the row whose button is "device-more:2".
vault::IdBytes id_of(std::uint8_t last) {
    vault::IdBytes id{};
    id[15] = last;
    return id;
}

// Gives each test its own temporary folder, context, fixed clock and recording hooks. Tests put
// values into the stores by hand and read the page right after, so no server takes part.
class PagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/settings-pages-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Set before the context and the session are created, so that what they read and write
        // lands in the temporary folder. TZ fixes the local day used in texts such as "Seen March
        // 5".
        environment_.set("VORLAMEN_APP_DATA_DIR", dir_.string())
            .set("XDG_CONFIG_HOME", (dir_ / "config").string())
            .set("TZ", "UTC");
        i18n::apply_ui_language("en");
        // The globals and the pages are installed into this context, so it has to exist before any
        // of the install calls below.
        context_ = std::make_unique<framework::AppContext>(app());
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        design::start_design(*context_);
        install_start_up_globals(*context_);
        install_session(*context_);
        install_settings_pages(*context_);
        SettingsPagesHooks hooks;
        hooks.clock = &clock_;
        // Both hooks only record their arguments, which lets a test check what a click asked for
        // without opening the real dialog or space page.
        hooks.remove_device = [this](SettingsWindow&, const vault::IdBytes& id,
                                     const std::string& name) {
            removed_devices_.emplace_back(id, name);
        };
        hooks.show_space_page = [this](SettingsWindow&, const vault::IdBytes& id) {
            shown_spaces_.push_back(id);
        };
        context_->globals().set(std::move(hooks));
    }

    // Windows go first because they were opened on the context. The folder is removed last, when
    // nothing that might still write to it is left.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<SettingsWindow*>(widget)) {
                delete window;
            }
        }
        context_.reset();
        i18n::apply_ui_language("en");
        std::filesystem::remove_all(dir_);
    }

    // The reference is to the window held by the OpenSettingsView global; it must not be used
    // after the window is deleted.
    SettingsWindow& open(std::string_view page) {
        open_settings_page(*context_, nullptr, page);
        return *context_->globals().find<OpenSettingsView>()->view;
    }

    // Finds by type and object name and skips hidden widgets. Asking for a class such as MenuView
    // also gives null when the name exists but belongs to another class.
    template <class T = QWidget>
    T* element(SettingsWindow& window, const QString& id) {
        for (T* found : window.findChildren<T*>(id)) {
            if (found->isVisibleTo(&window)) {
                return found;
            }
        }
        return nullptr;
    }

    // The texts of the one-line labels named `id` inside `within`, in order.
    std::vector<std::string> lines(QWidget* within, const char* id) {
        std::vector<std::string> found;
        // A missing parent gives an empty list, so the comparison in the test fails with a
        // readable message instead of a crash.
        if (within == nullptr) {
            return found;
        }
        for (auto* line : within->findChildren<person_rows::OneLine*>(QString::fromUtf8(id))) {
            found.push_back(line->text().toStdString());
        }
        return found;
    }

    // Clicks the middle of the widget. The assertion returns from this helper only, so after a
    // null widget the test goes on, already marked as failed.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // Copies the store, replaces its value and sets it again, which keeps the other fields and
    // goes through globals().set. Changing the stored object in place would bypass that call, and
    // the page is expected to follow it at once.
    void set_devices(std::vector<Device> devices) {
        DevicesStore store = *context_->globals().find<DevicesStore>();
        store.value = std::move(devices);
        context_->globals().set(std::move(store));
    }

    std::filesystem::path dir_;
    platform::testing::ScopedEnvironment environment_;
    // The hooks in the context hold a pointer to this clock. It is declared before context_, so it
    // is destroyed after it.
    platform::testing::FixedClock clock_{march_9_noon_ms};
    std::unique_ptr<framework::AppContext> context_;
    // Filled by the recording hooks: id and name of each device asked to be removed, and the id of
    // each space asked to be shown.
    std::vector<std::pair<vault::IdBytes, std::string>> removed_devices_;
    std::vector<vault::IdBytes> shown_spaces_;
};

// seen_ms is in milliseconds since the epoch; nullopt stands for a device whose last use is
// unknown and leaves its activity line empty.
Device device(std::uint8_t id, std::string name, std::string platform,
              std::optional<std::int64_t> seen_ms, bool current = false) {
    Device made;
    made.id = id_of(id);
    made.name = std::move(name);
    made.platform = std::move(platform);
    made.last_seen = seen_ms;
    made.current = current;
    return made;
}

// Every page of the window, as it shows with no account data loaded and the devices page with
// its rows, fits in both languages, at the size the window opens at and at its least size.
TEST_F(PagesTest, EachPageFits) {
    // Two languages, two sizes and seven pages make 28 layouts. The name passed to the check holds
    // all three, so a failure says which one it was.
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        QCoreApplication::processEvents();
        for (const bool least : {false, true}) {
            for (const char* page :
                 {"general", "autofill", "security", "account", "spaces", "devices", "about"}) {
                SettingsWindow& window = open(page);
                ASSERT_TRUE(window.isVisible()) << page;
                if (least) {
                    // The least size is pinned as well: if the window's minimum changes, this
                    // fails before the layout is judged at a size nobody chose.
                    window.resize(window.minimumSize());
                    ASSERT_EQ(window.size(), QSize(640, 420));
                }
                if (std::string_view(page) == "devices") {
                    // The devices page gets rows, one with a long name, because an empty store
                    // would only test the placeholders.
                    set_devices({device(1, "Work laptop", "linux", march_9_noon_ms, true),
                                 device(2, "Phone of a very long name indeed", "android",
                                        march_9_noon_ms - 86400000LL)});
                }
                layout_testing::expect_layout_fits(
                    window, std::string(language) + ", " + page + (least ? ", least size" : ""));
                window.close();
                QCoreApplication::processEvents();
            }
        }
    }
}

TEST_F(PagesTest, DevicesShowLoadingThenRowsInPlace) {
    SettingsWindow& window = open("devices");
    QWidget* loading = element(window, QStringLiteral("devices-loading"));
    ASSERT_NE(loading, nullptr);
    // The loading state shows three placeholder rows as direct children.
    EXPECT_EQ(loading->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 3U);

    constexpr std::int64_t march_5_ms = march_9_noon_ms - 4 * 86400000LL;
    // The second and fourth devices lie on either side of the five-minute limit: 299000 ms ago is
    // still "Active now", 300000 ms ago is already "Seen March 9".
    set_devices({device(1, "Work laptop", "linux", march_9_noon_ms, true),
                 device(2, "iPad Air", "ios", march_9_noon_ms - 299000),
                 device(3, "Mac mini", "macos", march_5_ms),
                 device(4, "Desktop", "Windows", march_9_noon_ms - 300000)});
    EXPECT_EQ(element(window, QStringLiteral("devices-loading")), nullptr);
    QWidget* page = window.page_view();
    EXPECT_EQ(
        lines(page, "device-activity"),
        (std::vector<std::string>{"Active now", "Active now", "Seen March 5", "Seen March 9"}));
    // The system names are made from the stored platform: "ios" becomes "iOS" and "macos" becomes
    // "macOS", while "Windows" comes out unchanged.
    EXPECT_EQ(lines(page, "device-system"),
              (std::vector<std::string>{"Linux", "iOS", "macOS", "Windows"}));
    EXPECT_NE(element(window, QStringLiteral("this-device")), nullptr);
    // The row of the current device has no menu button, so the device in use cannot be removed
    // from here.
    EXPECT_EQ(element(window, QStringLiteral("device-more:1")), nullptr);
    EXPECT_NE(element(window, QStringLiteral("device-more:2")), nullptr);
    // Collects the icon paths of one row in child order; the first one is the device's own
    // picture.
    const auto icons = [&](const char* row) {
        std::vector<std::string> paths;
        for (auto* icon :
             element(window, QString::fromUtf8(row))->findChildren<design::IconView*>()) {
            paths.push_back(icon->path().toStdString());
        }
        return paths;
    };
    EXPECT_EQ(icons("device:2").front(), "icons/tablet.svg");
    EXPECT_EQ(icons("device:3").front(), "icons/monitor.svg");

    // Counts how often the rows were built. If it is unchanged after the second set_devices, the
    // existing widgets were updated, which is also why the page pointer taken above can still be
    // used.
    const std::size_t builds = devices_row_builds(*window.page_view());
    // One hour later the iPad was last seen 3600 + 299 = 3899 seconds ago, well past the limit, so
    // its line changes from active to a date although its own data stays the same.
    clock_.set_millis(march_9_noon_ms + 3600000);
    set_devices({device(1, "Work laptop", "linux", march_9_noon_ms, true),
                 device(2, "iPad Air", "ios", march_9_noon_ms - 299000),
                 device(3, "Mac mini", "macos", march_5_ms),
                 device(4, "Desktop renamed", "Windows", march_9_noon_ms - 300000)});
    EXPECT_EQ(devices_row_builds(*window.page_view()), builds);  // refreshed in place
    EXPECT_EQ(lines(page, "device-activity")[1], "Seen March 9");
    EXPECT_EQ(lines(page, "device-name")[3], "Desktop renamed");

    i18n::apply_ui_language("pt-BR");
    // The language change alone is not relied on to update the rows; the refresh makes their texts
    // again.
    window.refresh();
    EXPECT_EQ(lines(page, "device-activity")[2], "Visto em 5 de março");
}

TEST_F(PagesTest, DeviceMenuOpensTheRemoveSlot) {
    SettingsWindow& window = open("devices");
    set_devices({device(1, "This one", "linux", std::nullopt, true),
                 device(2, "Phone", "android", std::nullopt),
                 device(3, "Tablet", "android", std::nullopt)});
    // No last-seen time and not the current device: the line is empty instead of claiming a date.
    EXPECT_EQ(lines(window.page_view(), "device-activity")[1], "");
    click(element(window, QStringLiteral("device-more:2")));
    ASSERT_NE(element(window, QStringLiteral("device-menu")), nullptr);
    click(element(window, QStringLiteral("device-more:3")));  // moves the menu
    // One click on another row's button moves the menu. The state holds a single open menu, made
    // of its kind and the row's id, so two can never be open together.
    EXPECT_EQ(window.state().open_menu, (OpenMenu{MenuKind::DeviceRow, MenuId(id_of(3))}));
    auto* menu = element<design::menu::MenuView>(window, QStringLiteral("device-menu"));
    ASSERT_NE(menu, nullptr);
    // Menu items are numbered from 0 in the element name; the device menu's first item asks for
    // removal.
    click(element(window, QStringLiteral("device-menu:0")));
    ASSERT_EQ(removed_devices_.size(), 1U);
    // The id and name have to come from the row the menu moved to, not from the row where it was
    // first opened.
    EXPECT_EQ(removed_devices_[0].first, id_of(3));
    EXPECT_EQ(removed_devices_[0].second, "Tablet");
    EXPECT_FALSE(window.state().open_menu);
}

TEST_F(PagesTest, DevicesFailedShowsTryAgainWhichReloads) {
    SettingsWindow& window = open("devices");
    DevicesStore store = *context_->globals().find<DevicesStore>();
    // Failure is put into the store directly, so the test does not depend on a request going
    // wrong.
    store.value = StoreFailed{};
    context_->globals().set(std::move(store));
    QWidget* failed = element(window, QStringLiteral("devices-failed"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(lines(failed, "load-failed"),
              std::vector<std::string>{"Couldn't load. Check your connection and try again."});
    click(element(window, QStringLiteral("try-again")));
    // The click puts the store back to loading at once, and the page shows its placeholders again
    // in place of the error.
    EXPECT_TRUE(
        std::holds_alternative<StoreLoading>(context_->globals().find<DevicesStore>()->value));
    EXPECT_NE(element(window, QStringLiteral("devices-loading")), nullptr);
}

// The AutoFill page over a bridge double: its pairings and the results of its removals.
class AutofillTest : public PagesTest {
  protected:
    void SetUp() override {
        // The base SetUp has to run first, as the bridge hooks are set on the context it creates.
        PagesTest::SetUp();
        SettingsBridgeHooks hooks;
        // Returns the current list each time it is called, so a pairing erased by the hook below
        // is gone the next time the page asks.
        hooks.pairings = [this] { return pairings_; };
        hooks.revoke_pairing = [this](std::string_view id) -> std::error_code {
            // Recorded before the outcome is decided, so failed attempts are in revoked_ too. The
            // list changes only on success, as with a bridge that could not save.
            revoked_.emplace_back(id);
            if (fail_) {
                return std::make_error_code(std::errc::is_a_directory);
            }
            std::erase_if(pairings_, [id](const PairingRow& row) { return row.id == id; });
            return {};
        };
        hooks.set_submit_after_fill = [this](bool value) { submit_values_.push_back(value); };
        context_->globals().set(std::move(hooks));
    }

    std::vector<PairingRow> pairings_;
    std::vector<std::string> revoked_;
    std::vector<bool> submit_values_;
    // While true, each removal fails with is_a_directory, an error whose message is easy to
    // recognise in the log.
    bool fail_ = false;
};

constexpr std::int64_t march_5_ms = march_9_noon_ms - 4 * 86400000LL;

TEST_F(AutofillTest, RowsNameTheBrowserNeverTheClient) {
    // The client names differ from the expected labels on purpose: extra words are dropped, letter
    // case does not matter, and a name that merely contains "Chrome" is shown as Google Chrome.
    pairings_ = {{"p1", "Brave Browser", march_5_ms},
                 {"p2", "Some Chrome fork", march_5_ms},
                 {"p3", "microsoft edge", march_5_ms}};
    SettingsWindow& window = open("autofill");
    EXPECT_EQ(lines(window.page_view(), "extension-name"),
              (std::vector<std::string>{"Brave", "Google Chrome", "Microsoft Edge"}));
    EXPECT_EQ(
        lines(window.page_view(), "extension-date"),
        (std::vector<std::string>{"Connected March 5", "Connected March 5", "Connected March 5"}));
    EXPECT_NE(element(window, QStringLiteral("install-extension")), nullptr);
    // Rows are numbered by position from 0, so 2 is the last of the three.
    EXPECT_NE(element(window, QStringLiteral("extension-more:2")), nullptr);
}

TEST_F(AutofillTest, RemovingMovesTheRowsUpAndAFailedSaveKeepsTheRow) {
    pairings_ = {
        {"p1", "Brave", march_5_ms}, {"p2", "Edge", march_5_ms}, {"p3", "Arc", march_5_ms}};
    SettingsWindow& window = open("autofill");
    click(element(window, QStringLiteral("extension-more:0")));
    ASSERT_NE(element(window, QStringLiteral("extension-menu")), nullptr);
    click(element(window, QStringLiteral("extension-menu:0")));
    EXPECT_EQ(revoked_, std::vector<std::string>{"p1"});
    EXPECT_FALSE(window.state().open_menu);
    // After "p1" has gone, the other rows move up: Edge is now row 0 and Arc row 1, so
    // "extension-more:2" no longer exists.
    EXPECT_EQ(lines(window.page_view(), "extension-name"),
              (std::vector<std::string>{"Microsoft Edge", "Arc"}));
    EXPECT_EQ(element(window, QStringLiteral("extension-more:2")), nullptr);

    fail_ = true;
    // Position 1 is now Arc, which was at position 2 before the first removal.
    click(element(window, QStringLiteral("extension-more:1")));
    ::testing::internal::CaptureStderr();
    click(element(window, QStringLiteral("extension-menu:0")));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The technical reason goes to the error stream, while the row itself shows only the plain
    // message checked below.
    EXPECT_EQ(log, "vorlamen: could not remove the extension: Is a directory\n");
    EXPECT_FALSE(window.state().open_menu);
    // The failure text takes the place of the date in the affected row; the other row keeps its
    // own.
    EXPECT_EQ(lines(window.page_view(), "extension-date"),
              (std::vector<std::string>{"Connected March 5", "Couldn't remove it. Try again."}));
    // Until the next removal or reload.
    window.reload();
    // The failure is kept by the window, not by the pairing, so a reload brings the date back
    // although the pairing is the same.
    EXPECT_EQ(lines(window.page_view(), "extension-date")[1], "Connected March 5");
}

TEST_F(AutofillTest, SubmitAfterFillSavesThenTellsTheBridge) {
    SettingsWindow& window = open("autofill");
    EXPECT_EQ(lines(window.page_view(), "extension-name").size(), 0U);
    QWidget* toggle = element(window, QStringLiteral("submit-after-fill"));
    ASSERT_NE(toggle, nullptr);
    // Toggles away from whatever the default is, so the test holds if that default changes.
    const bool before = window.state().submit_after_fill;
    window.toggle_setting(SwitchSetting::SubmitAfterFill, !before);
    EXPECT_EQ(window.state().submit_after_fill, !before);
    // A single entry shows that the bridge is told once and with the new value.
    EXPECT_EQ(submit_values_, std::vector<bool>{!before});
}

// "Install" goes through the store page's opener: with no extension id in this build, the
// opener's refusal is logged; with one, `xdg-open` (a recorder first on PATH) gets the address.
TEST_F(AutofillTest, InstallOpensTheStorePage) {
    platform::testing::StubFolder stubs;
    // The stub writes its arguments to a temporary name and then renames the file. The loop below
    // waits for the final name, so it cannot read a half-written file.
    stubs.file("xdg-open",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\n"
               "mv \"$0.args.tmp\" \"$0.args\"\n",
               0755);
    // The stub folder comes first, so its xdg-open is found before a real one; the rest of PATH
    // stays, as the script needs mv.
    environment_.set("PATH", stubs.path().string() + ":" + std::string(::getenv("PATH")));
    SettingsWindow& window = open("autofill");
    const shell::store_page::StorePage page = shell::store_page::built_in_store_page();
    ::testing::internal::CaptureStderr();
    click(element(window, QStringLiteral("install-extension")));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // What to expect depends on how the build was configured. Without an extension id only the
    // logged refusal can be checked, and the test ends here.
    if (page.extension_id.empty()) {
        EXPECT_EQ(log,
                  "vorlamen: could not open the Chrome Web Store: no extension id is set for "
                  "this build\n");
        return;
    }
    const std::filesystem::path args = stubs.path() / "xdg-open.args";
    // The opener runs as a separate process, so its file may appear after the click returns. The
    // wait is at most 500 × 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(args); ++i) {
        QTest::qWait(10);
    }
    std::ifstream in(args);
    std::string address;
    // The stub prints one argument per line, so the first line is the first argument, the address.
    std::getline(in, address);
    EXPECT_EQ(address, *shell::store_page::store_page_address(page));
}

// The owner is optional: without one the row has no owner line, as the third space in the rows
// test shows.
Space space(std::uint8_t id, std::string name, std::uint32_t members, vault::SpaceRole role,
            bool family, std::optional<sync::SpaceOwner> owner = std::nullopt) {
    Space made;
    made.id = id_of(id);
    made.name = std::move(name);
    made.members = members;
    made.role = role;
    made.family = family;
    made.owner = std::move(owner);
    return made;
}

sync::SpaceInvitation invitation(std::uint8_t id, std::string space, std::string expiry) {
    sync::SpaceInvitation made;
    made.invitation_id = id_of(id);
    made.space_name = std::move(space);
    made.invited_by = "ana@example.test";
    made.expiry_text = std::move(expiry);
    made.role = vault::SpaceRole::Admin;
    return made;
}

class SpacesTest : public PagesTest {
  protected:
    // Takes any state of the store, so a test can pass a list of spaces or StoreFailed{} through
    // the same call.
    void set_spaces(StoreValue<std::vector<Space>> value) {
        SpacesStore store = *context_->globals().find<SpacesStore>();
        store.value = std::move(value);
        context_->globals().set(std::move(store));
    }
    void set_invitations(std::vector<sync::SpaceInvitation> invitations) {
        context_->globals().set(sync::Invites{std::move(invitations), true, false, false});
    }
    // Lists the labels of the open space menu and skips entries that are not items. With no menu
    // open the result is empty.
    std::vector<std::string> menu_labels(SettingsWindow& window) {
        std::vector<std::string> labels;
        auto* menu = element<design::menu::MenuView>(window, QStringLiteral("space-menu"));
        if (menu != nullptr) {
            for (const auto& entry : menu->menu().entries) {
                if (const auto* item = std::get_if<design::menu::MenuItem>(&entry)) {
                    labels.push_back(item->label.toStdString());
                }
            }
        }
        return labels;
    }
};

TEST_F(SpacesTest, LoadingFailedEmptyAndInvitationsOnly) {
    // The invitation is there from the start, so its absence in the next two states comes from the
    // state of the spaces and not from an empty list.
    set_invitations({invitation(9, "Acme", "2026-04-01T00:00:00Z")});
    SettingsWindow& window = open("spaces");
    QWidget* loading = element(window, QStringLiteral("spaces-loading"));
    ASSERT_NE(loading, nullptr);
    EXPECT_NE(element(window, QStringLiteral("spaces-header")), nullptr);
    EXPECT_EQ(element(window, QStringLiteral("join-space:9")), nullptr);  // not while loading

    // An invitation cannot be answered while the spaces are unknown, whether they are still
    // loading or failed to load.
    set_spaces(StoreFailed{});
    EXPECT_NE(element(window, QStringLiteral("spaces-failed")), nullptr);
    EXPECT_NE(element(window, QStringLiteral("try-again")), nullptr);
    EXPECT_EQ(element(window, QStringLiteral("join-space:9")), nullptr);

    set_spaces(std::vector<Space>{});
    EXPECT_NE(element(window, QStringLiteral("join-space:9")), nullptr);
    // Being invited is enough to replace the empty page: neither its text nor its create button
    // shows while an invitation waits.
    EXPECT_EQ(element(window, QStringLiteral("no-space")), nullptr);
    EXPECT_EQ(element(window, QStringLiteral("create-space")), nullptr);
    // The expiry is a full timestamp, midnight UTC on 1 April, and TZ is UTC here; a zone west of
    // that would give March 31.
    EXPECT_EQ(lines(window.page_view(), "invitation-line"),
              std::vector<std::string>{
                  "ana@example.test invited you as Admin · open until April 1, 2026"});

    set_invitations({invitation(9, "Acme", "2026-04-01")});  // a date only: no date shown
    EXPECT_EQ(lines(window.page_view(), "invitation-line"),
              std::vector<std::string>{"ana@example.test invited you as Admin · open until "});

    // With neither spaces nor invitations left, the empty page finally appears.
    set_invitations({});
    EXPECT_NE(element(window, QStringLiteral("no-space")), nullptr);
    EXPECT_NE(element(window, QStringLiteral("create-space")), nullptr);
}

// With no space and no invitation the page says what a space is, in both languages, every text
// whole in its column.
TEST_F(SpacesTest, TheNoSpacePageFits) {
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        QCoreApplication::processEvents();
        set_invitations({});
        SettingsWindow& window = open("spaces");
        set_spaces(std::vector<Space>{});
        ASSERT_NE(element(window, QStringLiteral("no-space")), nullptr);
        layout_testing::expect_layout_fits(window, std::string(language) + ", no space");
        window.close();
        QCoreApplication::processEvents();
    }
}

TEST_F(SpacesTest, RowsCountMembersNameOwnersAndOfferTabsByRole) {
    // One owner has a name and the other only an address, to cover the fallback from name to
    // address.
    const sync::SpaceOwner owner{id_of(40), "olga@example.test", {"Olga Lima", std::nullopt}};
    const sync::SpaceOwner unnamed{id_of(41), "rui@example.test", {}};
    SettingsWindow& window = open("spaces");
    // The three spaces combine role and kind: a member, an admin of an ordinary space, and the
    // owner of a family space.
    set_spaces(std::vector<Space>{space(1, "Solo", 1, vault::SpaceRole::Member, false, owner),
                                  space(2, "Acme", 12, vault::SpaceRole::Admin, false, unnamed),
                                  space(3, "Home", 0, vault::SpaceRole::Owner, true)});
    // Only 1 takes the singular; 0 is worded like 12, as "0 members".
    EXPECT_EQ(lines(window.page_view(), "space-members"),
              (std::vector<std::string>{"1 member", "12 members", "0 members"}));
    // Two lines for three rows: the family space was given no owner, so it adds none.
    EXPECT_EQ(lines(window.page_view(), "space-owner"),
              (std::vector<std::string>{"Olga Lima", "rui@example.test"}));

    click(element(window, QStringLiteral("space-more:1")));
    EXPECT_EQ(menu_labels(window), (std::vector<std::string>{"People", "Groups"}));
    click(element(window, QStringLiteral("space-more:2")));
    // Activity and Rules are offered to the admin of an ordinary space. Being owner is not enough
    // in a family space, whose menu below has just People and Groups.
    EXPECT_EQ(menu_labels(window),
              (std::vector<std::string>{"People", "Groups", "Activity", "Rules"}));
    click(element(window, QStringLiteral("space-more:3")));
    EXPECT_EQ(menu_labels(window), (std::vector<std::string>{"People", "Groups"}));
    click(element(window, QStringLiteral("space-more:3")));
    // A second click on the same button closes the menu instead of opening it again.
    EXPECT_FALSE(window.state().open_menu);

    click(element(window, QStringLiteral("space-open:2")));
    EXPECT_EQ(shown_spaces_, std::vector<vault::IdBytes>{id_of(2)});
}

// A space page shown over the list, as the space area opens one.
struct ShownSpace final : OpenSpace {
    std::string name() const override { return "Home"; }
    bool family() const override { return true; }
    std::uint8_t role() const override { return 0; }
    bool details_loaded() const override { return false; }
    std::size_t attention_count() const override { return 0; }
    std::vector<SpaceTab> tabs() const override { return {SpaceTab::People}; }
    QWidget* body() override { return &body_; }
    // A value member, so the widget lives exactly as long as the space page. Resetting open_space
    // destroys it, and a QWidget being destroyed removes itself from its parent.
    QWidget body_;
};

TEST_F(SpacesTest, TheHeaderOffersANewSpaceOnlyOverAListOfSpaces) {
    int created = 0;
    // Starts from a copy of the hooks already set, so the fixed clock and the recorders stay in
    // place and only the window opener is added.
    SettingsPagesHooks hooks = *context_->globals().find<SettingsPagesHooks>();
    hooks.open_create_space_window = [&created](SettingsWindow&) { ++created; };
    context_->globals().set(std::move(hooks));
    SettingsWindow& window = open("spaces");
    const QString id = QStringLiteral("create-space-title");
    EXPECT_EQ(element(window, id), nullptr) << "not while loading";
    set_spaces(StoreFailed{});
    EXPECT_EQ(element(window, id), nullptr);
    set_spaces(std::vector<Space>{});
    EXPECT_EQ(element(window, id), nullptr) << "the empty page offers its own button";

    set_spaces(std::vector<Space>{space(1, "Home", 2, vault::SpaceRole::Owner, true)});
    // Looked up as a QAbstractButton so that its text can be read; the checks for absence need
    // only a plain widget.
    auto* create = element<QAbstractButton>(window, id);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->text(), QStringLiteral("Create a space"));
    click(create);
    EXPECT_EQ(created, 1);

    // The list store still holds its space here, so it is the open space page alone that hides the
    // button.
    window.update_state(
        [](SettingsWindowState& state) { state.open_space = std::make_unique<ShownSpace>(); });
    EXPECT_EQ(element(window, id), nullptr) << "a space page has its breadcrumbs only";
    window.update_state([](SettingsWindowState& state) { state.open_space.reset(); });
    // Closing the space page brings the button back without the store being set again.
    EXPECT_NE(element(window, id), nullptr);
}

TEST_F(SpacesTest, AnAnswerNeedsAnAccountServiceAndAnIdleWindow) {
    SettingsWindow& window = open("spaces");
    set_spaces(std::vector<Space>{});
    set_invitations({invitation(9, "Acme", ""), invitation(10, "Beta", "")});
    click(element(window, QStringLiteral("join-space:9")));
    // The click itself is handled at once, so a busy window would already show here.
    EXPECT_FALSE(window.state().busy);  // no account service: nothing happens

    // A busy window (another answer, or a dialog's task) disables every answer.
    window.update_state([](SettingsWindowState& state) {
        state.busy = true;
        // Names the invitation being answered and, with true, that it is being accepted. The page
        // uses it to choose the one button that shows progress; busy alone disables the rest,
        // those of the other invitation included.
        state.answering = Answering{MenuId(id_of(9)), true};
    });
    auto* join = element<design::kit::Button>(window, QStringLiteral("join-space:9"));
    ASSERT_NE(join, nullptr);
    EXPECT_TRUE(join->loading());
    EXPECT_FALSE(element(window, QStringLiteral("decline-space:9"))->isEnabled());
    EXPECT_FALSE(element(window, QStringLiteral("join-space:10"))->isEnabled());
    EXPECT_FALSE(element(window, QStringLiteral("decline-space:10"))->isEnabled());
}

// The Keyboard card over a hot-key service double, in a window the tests make active.
class ShortcutRowTest : public PagesTest {
  protected:
    // The shortcut set up from `shortcut.json` (none: the default) on a desktop that does or
    // does not offer global shortcuts.
    void start(bool supported) {
        // Lies in the test's own folder and does not exist yet, so the shortcut starts from its
        // default.
        file_ = dir_ / "shortcut.json";
        shell::shortcut::set_up_shortcut(
            *context_, file_, supported,
            [this](platform::HotKeyHandler handler)
                -> std::expected<std::unique_ptr<platform::HotKeyService>, platform::HotKeyError> {
                auto service = std::make_unique<platform::testing::FakeHotKeys>(std::move(handler));
                // The pointer is taken before ownership passes to the shortcut code, so the test
                // can read the grabs without owning the service.
                hot_keys_ = service.get();
                return service;
            });
    }

    // Recording reads key events, and press() sends them to whatever has the focus, so the window
    // must be active before a combination is pressed.
    SettingsWindow& open_active() {
        SettingsWindow& window = open("general");
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    // Returns "(hidden)" when the label is not showing, which keeps that case apart from a visible
    // label with empty text.
    std::string line(SettingsWindow& window, const char* id) {
        auto* label = element<design::TextLabel>(window, QString::fromUtf8(id));
        return label != nullptr ? label->text().toStdString() : std::string("(hidden)");
    }

    // With no widget given, QTest sends the key to the focused widget or the active window, as
    // real typing would go. The cast picks the QWidget overload, since a bare nullptr would also
    // fit the QWindow one.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::sendKeyEvent(QTest::Press, static_cast<QWidget*>(nullptr), key, QString(),
                            modifiers);
        QTest::sendKeyEvent(QTest::Release, static_cast<QWidget*>(nullptr), key, QString(),
                            modifiers);
    }

    std::filesystem::path file_;
    // Not owned. Null until the shortcut code calls the factory passed in start(), so tests that
    // read grabs call start(true) first.
    platform::testing::FakeHotKeys* hot_keys_ = nullptr;
};

TEST_F(ShortcutRowTest, WithoutAServiceTheDefaultShowsAndChangeIsOff) {
    // start() is not called, so no shortcut service is set in the context; the card still has to
    // show without one.
    SettingsWindow& window = open("general");
    EXPECT_EQ(line(window, "shortcut-first-line"), "Opens Vorlamen from any app.");
    EXPECT_EQ(element(window, QStringLiteral("reset-shortcut")), nullptr);
    QWidget* change = element(window, QStringLiteral("change-shortcut"));
    ASSERT_NE(change, nullptr);
    EXPECT_FALSE(change->isEnabled());
}

TEST_F(ShortcutRowTest, WithoutGlobalShortcutsTheHintNamesTheToggleCommand) {
    start(false);
    SettingsWindow& window = open("general");
    EXPECT_EQ(line(window, "shortcut-first-line"),
              "Wayland gives apps no shortcut of their own. In your desktop's keyboard settings, "
              "add one that runs “" +
                  shortcut_toggle_command(platform::executable_path()) + "”.");
    EXPECT_FALSE(element(window, QStringLiteral("change-shortcut"))->isEnabled());
    EXPECT_EQ(element(window, QStringLiteral("reset-shortcut")), nullptr);
}

TEST_F(ShortcutRowTest, RecordingTakesACombinationAndEscapeCancels) {
    start(true);
    SettingsWindow& window = open_active();
    EXPECT_NE(element(window, QStringLiteral("shortcut")), nullptr);
    // Reset is offered only when the shortcut differs from the default, and nothing has been saved
    // yet.
    EXPECT_EQ(element(window, QStringLiteral("reset-shortcut")), nullptr);
    click(element(window, QStringLiteral("change-shortcut")));
    ASSERT_NE(element(window, QStringLiteral("shortcut-recording")), nullptr);
    EXPECT_EQ(line(window, "shortcut-second-line"),
              "Use Ctrl, Alt or Super with another key. Esc cancels.");

    press(Qt::Key_K, Qt::ShiftModifier);  // Shift alone is not enough
    EXPECT_NE(element(window, QStringLiteral("shortcut-recording")), nullptr);
    // A result of 0 from rfind with start position 0 means the text begins with this sentence;
    // what follows it is left open.
    EXPECT_EQ(line(window, "shortcut-second-line").rfind("That shortcut can't be used.", 0), 0U);

    press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    // An accepted combination ends the recording by itself: the shortcut shows again and the hint
    // line goes away.
    ASSERT_NE(element(window, QStringLiteral("shortcut")), nullptr);
    EXPECT_EQ(line(window, "shortcut-second-line"), "(hidden)");
    std::ifstream in(file_);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Ctrl+Shift+K is stored as a key name and four flags, with those for the modifiers not held
    // written as false. Comparing parsed JSON ignores the order of the fields.
    EXPECT_EQ(nlohmann::json::parse(saved)["shortcut"],
              nlohmann::json::parse(R"({"key":"KeyK","command":false,"shift":true,"option":false,)"
                                    R"("control":true})"));
    EXPECT_NE(element(window, QStringLiteral("reset-shortcut")), nullptr);

    // Taken after Ctrl+Shift+K was saved, so "old combination" below means that one and not the
    // default.
    const auto grabs = hot_keys_->grabs();
    click(element(window, QStringLiteral("change-shortcut")));
    // The grab is released while recording. A combination still grabbed would go to the hot-key
    // service instead of the window, so it could not be pressed again.
    EXPECT_TRUE(hot_keys_->grabs().empty());
    press(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_NE(element(window, QStringLiteral("shortcut")), nullptr);
    EXPECT_EQ(hot_keys_->grabs(), grabs);  // the old combination grabbed again
}

TEST_F(ShortcutRowTest, ClosingWhileRecordingGrabsTheOldCombinationAgain) {
    start(true);
    SettingsWindow& window = open_active();
    const auto grabs = hot_keys_->grabs();
    // Without this, an empty list before and after would let the last comparison pass without
    // proving anything.
    ASSERT_FALSE(grabs.empty());
    click(element(window, QStringLiteral("change-shortcut")));
    EXPECT_TRUE(hot_keys_->grabs().empty());
    // Deleted directly, with no Escape and no accepted key, so destroying the window has to end
    // the recording and restore the grab. The service belongs to the shortcut set-up, not to the
    // window, so hot_keys_ can still be read.
    delete &window;
    EXPECT_EQ(hot_keys_->grabs(), grabs);
}

}  // namespace
}  // namespace vorlamen::settings
