/*
 * Tests a window's item details page against a real vault file in a temporary directory, a fake
 * window system and, for one-time codes, a fixed clock. Each test starts locked with an open
 * command window, and most call unlock() to create a store with a login and a note and hand it to
 * the session. From then on tests change items through the session's vault lock and look at the
 * result through the window's record or the page's controller state. Closing a page is deferred to
 * the event loop, so tests that leave a page run posted events before they look at the window
 * again.
 */
#include "command/details/details_page.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/ui_language.h"
#include "command/details/details_source.h"
#include "command/list/list_globals.h"
#include "command/window/command_window_view.h"
#include "platform/testing/fixed_clock.h"
#include "session/session.h"
#include "tests/command/details/fields/fixture_items.h"
#include "tests/layout/layout_expect.h"
#include "vault/base/item_id.h"
#include "vault/item/totp_record.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::command::details {
namespace {

// Owns the window and the two saved items that the tests share. login_ and note_ hold usable ids
// only after unlock().
class DetailsPageTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The fake window system and the animation setting go into the globals before
        // CommandWindow::open, so the window is created with them in place.
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        view_.reset(CommandWindow::open(context_, nullptr));
        view_->show();
    }
    // Destroys the window while the fixture's other members and context_ are still alive.
    void TearDown() override { view_.reset(); }
    // Call once per test, since it creates the vault file anew. The store is moved into the
    // session at the end, so later writes must go through session->vault->lock() rather than
    // through a store of the test's own.
    void unlock() {
        vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
        login_ = vault::testing::login_item("Bank", "correct horse battery staple 9!");
        EXPECT_TRUE(vault::save_item(store, login_).has_value());
        note_ = vault::testing::note_item("Mail");
        EXPECT_TRUE(vault::save_item(store, note_).has_value());
        open_session(context_, std::move(store));
    }
    // Gives null both when no child view is shown and when the shown one is not a DetailsPage.
    // Fetch it again after each open, reload or close, because the earlier page may have been
    // replaced.
    DetailsView* shown() {
        ChildView* child = shown_child_view(view_->record());
        auto* page = dynamic_cast<DetailsPage*>(child);
        return page != nullptr ? page->view() : nullptr;
    }

    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    vault::Item login_;
    vault::Item note_;
    std::unique_ptr<CommandWindowView> view_;
};

TEST_F(DetailsPageTest, LockedOpensNothingSilently) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(open_details_page(*view_, context_, vault::ItemId{}));
    // npos means that no line with the program's log prefix was written: being locked is an
    // ordinary refusal, unlike a missing item, which is logged.
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("vorlamen:"), std::string::npos);
    EXPECT_EQ(shown_child_view(view_->record()), nullptr);
}

TEST_F(DetailsPageTest, OpensAsTheDetailsPageAndGoesBack) {
    unlock();
    ASSERT_TRUE(open_details_page(*view_, context_, login_.id));
    DetailsView* page = shown();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shown_child_view(view_->record())->kind(), ChildViewKind::Details);
    const Details& state = page->controller().state();
    // Stops the test before the index below could run past the rows.
    ASSERT_LT(state.selected_row, state.model.rows.size());
    EXPECT_EQ(state.model.rows[state.selected_row].field, DetailField::Password);
    EXPECT_TRUE(page->isVisible());

    // Another item replaces the page.
    ASSERT_TRUE(open_details_page(*view_, context_, note_.id));
    // Opening over an open page must not stack: there is still one child view, now showing the
    // note. The earlier page and state belong to the replaced page, so shown() is asked again.
    EXPECT_EQ(view_->record().child_views.size(), 1u);
    EXPECT_EQ(shown()->controller().state().model.title.view(), "Mail");

    // The key is answered at once but the page goes away later: it is still shown right after
    // press() and gone once the posted events have run. This keeps the view alive while its own
    // key handler is returning.
    EXPECT_EQ(shown()->press(DetailsKey::Dismiss), KeyAnswer::Handled);
    EXPECT_NE(shown_child_view(view_->record()), nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shown_child_view(view_->record()), nullptr);
}

TEST_F(DetailsPageTest, TheWindowsKeysReachThePage) {
    // Real key events are matched through the keymap, so the bindings must be installed first. The
    // other tests call press() directly and do without them.
    ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
    unlock();
    ASSERT_TRUE(open_details_page(*view_, context_, login_.id));
    DetailsView* page = shown();
    ASSERT_NE(page, nullptr);
    const std::size_t selected = page->controller().state().selected_row;
    // "down" is bound in the window's context, which encloses the page's.
    QTest::keyClick(page, Qt::Key_Down);
    // The modulo covers a selection on the last row: with 4 rows and row 3 selected, the next is
    // (3 + 1) % 4 = 0.
    EXPECT_EQ(page->controller().state().selected_row,
              (selected + 1) % page->controller().state().model.rows.size());
    QTest::keyClick(page, Qt::Key_Left);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shown_child_view(view_->record()), nullptr);
}

// A stored tile of one colour, as the fetcher keeps it on a login.
vault::SiteIcon tile_of(const std::string& site, const QColor& color) {
    // PNG is lossless, so a single fill colour comes back exactly and can be compared pixel by
    // pixel after drawing.
    QImage image(32, 32, QImage::Format_RGBA8888);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {site,         "image/png",       vault::Bytes(png.begin(), png.end()),
            std::nullopt, 1'750'000'000'000, 2};
}

TEST_F(DetailsPageTest, TheEntrysIconAndThePinnedFlag) {
    const QColor red(220, 20, 30);
    const QColor blue(20, 40, 210);
    unlock();
    // Saves the login again with a tile of the given colour. The guard lives only inside the
    // lambda, so the vault is unlocked again before the caller reloads the view.
    const auto store_icon = [&](const QColor& color) {
        const Session* session = context_.globals().find<Session>();
        auto guard = session->vault->lock();
        ASSERT_TRUE(guard.has_value());
        login_.content.login()->urls = {vault::SecretString("https://bank.example/")};
        login_.site_icon = tile_of("bank.example", color);
        ASSERT_TRUE(vault::save_item(guard->store(), login_).has_value());
    };
    const auto header_shows = [&](const QColor& color) {
        auto* kind = shown()->findChild<QWidget*>("details-kind-icon");
        if (kind == nullptr) {
            return false;
        }
        const QImage image = kind->grab().toImage();
        // Samples the centre, away from edges that rounding or smoothing could blend with the
        // background.
        return image.pixelColor(image.width() / 2, image.height() / 2).rgb() == color.rgb();
    };
    store_icon(red);
    view_->reload_vault_view();
    const std::optional<std::size_t> at = view_->record().entries->index_of(login_.id);
    ASSERT_TRUE(at.has_value());
    // Takes the image the list has already decoded, so that the page can be checked for sharing
    // that very object and not just an equal picture.
    const std::shared_ptr<const IconImage> icon = (*view_->record().entries)[*at].icon;
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(open_details_page(*view_, context_, login_.id, icon));
    EXPECT_EQ(shown()->controller().state().icon, icon);
    EXPECT_TRUE(header_shows(red)) << "drawn as the page opens";
    EXPECT_FALSE(shown()->controller().state().pinned);
    view_->reload_vault_view();
    ASSERT_NE(shown(), nullptr);
    // Pointer equality: a reload with an unchanged stored icon keeps the same image object. After
    // the blue tile is stored, the pointer must differ.
    EXPECT_EQ(shown()->controller().state().icon, icon);
    // A new icon stored for the open item (a fetch landed) reaches the header on the reload.
    store_icon(blue);
    view_->reload_vault_view();
    ASSERT_NE(shown(), nullptr);
    EXPECT_NE(shown()->controller().state().icon, icon);
    EXPECT_TRUE(header_shows(blue));
    // The page mirrors the app-wide pinned flag as it opens.
    context_.globals().set(Pinned{true});
    // The flag is read on opening, so a new page is needed to see the change. The note serves as
    // well as the login here.
    ASSERT_TRUE(open_details_page(*view_, context_, note_.id));
    EXPECT_TRUE(shown()->controller().state().pinned);
}

TEST_F(DetailsPageTest, ADeletedItemClosesThePageOnTheNextReload) {
    unlock();
    ASSERT_TRUE(open_details_page(*view_, context_, login_.id));
    {
        // The inner block releases the vault guard before the reload below. The open page is not
        // told of the deletion and learns of it from that reload.
        const Session* session = context_.globals().find<Session>();
        auto guard = session->vault->lock();
        ASSERT_TRUE(guard.has_value());
        ASSERT_TRUE(vault::delete_item_everywhere(guard->store(), login_.id).has_value());
    }
    ::testing::internal::CaptureStderr();
    view_->reload_vault_view();
    // The page closes quietly: an item deleted while open is an expected case, not a read error to
    // log.
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("vorlamen:"), std::string::npos);
    EXPECT_EQ(shown_child_view(view_->record()), nullptr);
}

TEST_F(DetailsPageTest, ActionFlagsThroughTheSession) {
    ActionFlagsCache cache;
    // While locked there is no answer. The size of 1 checked after the first unlocked lookup also
    // shows that this failed lookup left no entry of its own behind.
    EXPECT_FALSE(item_action_flags(context_, cache, vault::ItemId{}).has_value());
    unlock();
    const auto flags = item_action_flags(context_, cache, login_.id);
    ASSERT_TRUE(flags.has_value());
    EXPECT_EQ(flags->access, 2);
    EXPECT_EQ(flags->kind, 0);
    EXPECT_EQ(cache.size(), 1u);
    // The second lookup gives equal flags and adds no second entry for the same id.
    EXPECT_EQ(item_action_flags(context_, cache, login_.id), flags);
    EXPECT_EQ(cache.size(), 1u);
}

// The session's code reader against Debian's oathtool, an independent RFC 6238 implementation,
// at a fixed time 7 s before the end of a 30 s period.
TEST_F(DetailsPageTest, TheCurrentCodeAgreesWithOathtool) {
    constexpr const char* oathtool = "/usr/bin/oathtool";
    if (!std::filesystem::exists(oathtool)) {
        GTEST_SKIP() << "oathtool is not installed";
    }
    // 1'111'111'103 = 30 * 37'037'036 + 23, which leaves 30 - 23 = 7 seconds.
    constexpr std::int64_t seconds = 1'111'111'103;  // 23 s into its period
    // The clock takes milliseconds. The extra 400 ms put it inside a second, where 6.6 s really
    // remain, and the reader is still expected to report 7.
    platform::testing::FixedClock clock(seconds * 1000 + 400);
    // Made while locked and used again after unlock(), so the reader has to look up the session on
    // each call instead of keeping what it found when it was created.
    const ReadCurrentCode reader = session_code_reader(context_, clock);
    EXPECT_FALSE(reader(login_.id).has_value());  // locked

    unlock();
    // RFC 6238's SHA-1 key, "12345678901234567890".
    std::vector<std::uint8_t> key(20);
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Builds the ASCII digits in order: i = 0 gives '1', i = 8 gives '9', i = 9 gives '0', and
        // the second ten repeat them.
        key[i] = static_cast<std::uint8_t>('0' + (i + 1) % 10);
    }
    login_.content.login()->totp =
        *vault::TotpRecord::make(vault::SecretBytes(key), vault::TotpAlgorithm::SHA1, 6, 30);
    vault::Item trashed = vault::testing::login_item("Old", "a password 1!");
    // The trashed login gets the same valid code record, so an empty answer for it can only come
    // from its being in the trash.
    trashed.content.login()->totp = login_.content.login()->totp;
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard.has_value());
        ASSERT_TRUE(vault::save_item(guard->store(), login_).has_value());
        ASSERT_TRUE(vault::save_item(guard->store(), trashed).has_value());
        ASSERT_TRUE(vault::trash_item(guard->store(), trashed.id, 5).has_value());
    }
    // The arguments match the record above: 6 digits, a 30 s step and the same key, which -b makes
    // oathtool read as Base32 text. -N fixes the time, so both sides compute for the same moment.
    const std::string command = std::string(oathtool) + " --totp -b -d 6 -s 30s -N @" +
                                std::to_string(seconds) + " GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[32] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // The pipe is closed before the read result is asserted, so a failed read does not leave it
    // open. pclose also gives the exit status, and 0 means that oathtool succeeded.
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_TRUE(read);
    std::string expected(line);
    // fgets keeps the line end, which would break the comparison. If the text held nothing but
    // line ends, find_last_not_of would give npos, npos + 1 wraps to 0, and the whole string would
    // be erased.
    expected.erase(expected.find_last_not_of("\r\n") + 1);

    const std::optional<CurrentCode> code = reader(login_.id);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->code.view(), expected);
    EXPECT_EQ(code->seconds_left, 7u);
    EXPECT_EQ(code->period, 30u);
    // Three ways to have no code: an item in the trash, a note without a code record, and an id
    // that was never saved.
    EXPECT_FALSE(reader(trashed.id).has_value());
    EXPECT_FALSE(reader(note_.id).has_value());
    EXPECT_FALSE(reader(vault::testing::note_item("missing").id).has_value());
}

// The home list of more items than the window shows ends above the notices and the bar, in
// both languages; the page opened from it and left again gives the same list back.
TEST_F(DetailsPageTest, TheHomeListFits) {
    unlock();
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard.has_value());
        // With the login and the note from unlock() this makes 16 entries.
        for (int i = 0; i < 14; ++i) {
            vault::Item item = vault::testing::login_item("Site " + std::to_string(i), "pw 9!");
            ASSERT_TRUE(vault::save_item(guard->store(), item).has_value());
        }
    }
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        // Rebuilds the open window in the new language, and the events below are processed so that
        // the layout has settled before it is measured.
        view_->refresh();
        QCoreApplication::processEvents();
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", home");
        ASSERT_TRUE(open_details_page(*view_, context_, login_.id));
        ASSERT_EQ(shown()->press(DetailsKey::GoBack), KeyAnswer::Handled);
        // Lets the deferred close finish; before that the page would still cover the list being
        // measured.
        QCoreApplication::processEvents();
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", home again");
    }
    // The language is set for the whole process, so English is put back for the tests that run
    // after this one.
    i18n::apply_ui_language("en");
}

// The page of each kind, its header and its rows, fits the window in both languages.
TEST_F(DetailsPageTest, ThePageOfEachKindFits) {
    unlock();
    struct Case {
        const char* name;
        vault::Item item;
    };
    std::vector<Case> cases;
    cases.push_back({"login with a code", testing::sample_login()});
    cases.push_back({"card", testing::card_item("4111 1111 1111 1111")});
    cases.push_back({"person", testing::identity_item(vault::IdentityEntity::Person)});
    cases.push_back({"company", testing::identity_item(vault::IdentityEntity::Company)});
    cases.push_back({"note", testing::note_item()});
    cases.push_back({"wifi", testing::wifi_item(vault::WifiSecurity::Wpa2)});
    cases.push_back({"plain login", login_});
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard.has_value());
        for (Case& c : cases) {
            // Sample items that come without an id get a fresh one, as otherwise they would
            // overwrite each other when saved, and the case name becomes their title. login_
            // already has its id and is just saved again. The loop takes c by reference so that
            // the new ids are there when the pages are opened below.
            if (c.item.id == vault::ItemId{}) {
                c.item.id = vault::new_item_id();
                c.item.title = vault::SecretString(c.name);
            }
            ASSERT_TRUE(vault::save_item(guard->store(), c.item).has_value());
        }
    }
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        for (const Case& c : cases) {
            // Each open replaces the page before it, so there is no need to go back between cases.
            // A page opened after the language change is built in that language.
            ASSERT_TRUE(open_details_page(*view_, context_, c.item.id));
            layout_testing::expect_layout_fits(*view_, std::string(language) + ", " + c.name);
        }
    }
    i18n::apply_ui_language("en");
}

TEST_F(DetailsPageTest, MissingItemLogsAndOpensNothing) {
    unlock();
    ::testing::internal::CaptureStderr();
    // The item is built but never saved, so its id is well formed yet unknown to the store.
    EXPECT_FALSE(open_details_page(*view_, context_, vault::testing::note_item("x").id));
    // starts_with also requires that nothing was written to stderr ahead of this message. The
    // reason after the colon is left open.
    EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with(
        "vorlamen: could not read the item: "));
    EXPECT_EQ(shown_child_view(view_->record()), nullptr);
}

}  // namespace
}  // namespace vorlamen::command::details
