// The spare-keys card and invite part on screen, offscreen: what the widgets show for the
// panel's state, that an unchanged card is left alone, and that clicks and keys reach the panel.

#include "command/spare_keys/spare_keys_panel_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "command/entries/testing/plain_entries.h"
#include "command/list/list_selection.h"
#include "command/list/list_view.h"
#include "command/window/command_window_view.h"
#include "design/tracked_text.h"
#include "tests/command/shown_command_window.h"
#include "tests/layout/layout_expect.h"
#include "window/frameless_window.h"
#include "window/testing/fake_window_system.h"

namespace vorlamen::command::spare_keys {
namespace {

using backup::AccountResult;
using Kind = backup::CodeKind;
using Outcome = sync::BackupCopyOutcome;

// Fills every byte with n, so ids made from different numbers differ: id_of(1) and id_of(2) stand
// for two separate items.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id.fill(n);
    return id;
}

QString text_of(const QWidget* root, const char* id) {
    const auto* label = root->findChild<design::TextLabel*>(QString::fromLatin1(id));
    if (label != nullptr) {
        return label->text();
    }
    const auto* plain = root->findChild<QLabel*>(QString::fromLatin1(id));
    return plain != nullptr ? plain->text() : QStringLiteral("<none>");
}

// Joins a real panel and its view to services that answer from memory. Tests change status_ and
// render again, so the panel has to read that member as it stands at the time, not as it was in
// SetUp.
class SpareKeysPanelViewTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        i18n::set_current_locale("en");
        area_.resize(800, 480);
        SpareKeysServices services;
        // Each kind has an item of its own, 1 for the recovery code and 2 for the account key, so
        // no invitation stops for want of an item.
        services.item_for_kind = [](Kind kind) {
            return std::optional(vault::ItemId(id_of(kind == Kind::RecoveryCode ? 1 : 2)));
        };
        services.keepers = [](const vault::ItemId&) { return backup::ItemKeepers{}; };
        // Notes the address and leaves the call unanswered: the promise is kept in answers_ and no
        // test fulfils it, so an invitation once sent stays in its sending state for as long as
        // the test looks at it.
        services.give_copy = [this](const vault::ItemId&, std::string email) {
            sent_.push_back(std::move(email));
            auto [promise, future] = framework::make_promise<AccountResult<Outcome>>();
            answers_.push_back(std::move(promise));
            // The move must be spelled out, since a name from a structured binding is not moved
            // implicitly on return.
            return std::move(future);
        };
        services.own_email = [] { return std::string("owner@example.com"); };
        panel_ = std::make_shared<SpareKeysPanel>(status_, std::move(services), &area_);
        view_ = new SpareKeysPanelView(context_.globals(), panel_, &area_, false);
        // The hooks call through view_, so they are set after the view is made, and the view in
        // turn needs the finished panel. That fixes the order: panel, view, hooks.
        SpareKeysViewHooks hooks;
        // A redraw that the panel asks for always passes false, the value for no banner at the
        // foot.
        hooks.render = [this] { view_->render(false); };
        hooks.focus_email = [this] { view_->email()->setFocus(); };
        hooks.email_text = [this] { return view_->email()->text().toStdString(); };
        panel_->set_view_hooks(std::move(hooks));
        area_.show();
    }

    QWidget area_;
    // Declared before panel_ and so destroyed after it, because the panel goes on reading it.
    std::optional<SpareKeyStatus> status_;
    std::shared_ptr<SpareKeysPanel> panel_;
    SpareKeysPanelView* view_ = nullptr;
    std::vector<std::string> sent_;
    // Holds the open ends of the calls made through give_copy, one for each address in sent_.
    std::vector<framework::Promise<AccountResult<Outcome>>> answers_;
};

// The cases run on one view in turn, so each also checks the change from the state before it: the
// "1 of 2" badge of the second case has to be gone in the third.
TEST_F(SpareKeysPanelViewTest, CardShowsTheStatusAndIsRebuiltOnlyWhenItChanges) {
    view_->render(false);
    // status_ is still empty here, and a panel with no status shows no card at all.
    EXPECT_TRUE(view_->isHidden());
    struct Case {
        const char* name;
        SpareKeyStatus status;
        QString title;
        QString badge;
        QString action;
    };
    const SpareKeeper waiting{"e@x.example", std::nullopt, SpareKeeper::Progress::NoAccount};
    const SpareKeeper agreed{"ana@example.com", "Ana", SpareKeeper::Progress::Agreed};
    // The expected parts follow from the status. With 2 and no keeper the button offers to leave
    // the keys; with 1 and a waiting keeper there is a "1 of 2" badge and a resend button; with 0
    // and a keeper who agreed there is neither badge nor button.
    const std::vector<Case> cases = {
        {"nobody keeps either",
         {2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt},
         "Your spare keys",
         "<none>",
         "spare-keys-leave"},
        {"one of two waits",
         {1, {Kind::RecoveryCode}, waiting},
         "Recovery code",
         "1 of 2",
         "spare-keys-resend"},
        {"accepted", {0, {Kind::AccountKey}, agreed}, "Account key", "<none>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status_ = c.status;
        view_->render(false);
        ASSERT_FALSE(view_->isHidden());
        EXPECT_EQ(text_of(view_, "spare-keys-title"), c.title);
        EXPECT_EQ(text_of(view_, "spare-keys-of"), c.badge);
        // With no button action_button() is null, and the empty QString used in its place matches
        // the empty action of the accepted case.
        EXPECT_EQ(view_->action_button() ? view_->action_button()->objectName() : QString(),
                  c.action);
        EXPECT_EQ(view_->card()->objectName(), "spare-keys");
        // Placed over the list's foot, clear of the strip.
        EXPECT_EQ(view_->geometry().bottom() + 1, area_.height() - 50);
        // Read after the first render of this status, which may build the card. The two renders
        // that follow have the same status and must leave the count as it is.
        const std::size_t builds = view_->card_builds();
        view_->render(false);
        view_->render(false);
        EXPECT_EQ(view_->card_builds(), builds);
    }
    // status_ still holds the accepted case, so only the flag can hide the view here. The next
    // check turns that round: the flag is false and the status is gone.
    view_->render(true);  // the banner takes the foot
    EXPECT_TRUE(view_->isHidden());
    status_.reset();
    view_->render(false);
    EXPECT_TRUE(view_->isHidden());
}

// A live switch of the display language draws the card again in the new language.
TEST_F(SpareKeysPanelViewTest, TheCardFollowsALanguageSwitch) {
    status_ = SpareKeyStatus{2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt};
    view_->render(false);
    ASSERT_EQ(text_of(view_, "spare-keys-title"), "Your spare keys");
    // No render() follows the switch. The card has to change through the events run by the next
    // two lines, so without them the old title would still be read.
    i18n::apply_ui_language("pt-BR");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(text_of(view_, "spare-keys-title"), "Suas chaves reserva");
    // The way back is checked as well, and it leaves English set when the test ends.
    i18n::apply_ui_language("en");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(text_of(view_, "spare-keys-title"), "Your spare keys");
}

// The card of each status and its invitation part fit the list's area, in both languages.
TEST_F(SpareKeysPanelViewTest, EveryStateFitsTheArea) {
    // The long address and the long name below put the width of the card under strain, where short
    // ones would fit almost any layout.
    const SpareKeeper waiting{"a.long.address.of.a.keeper@example.org", std::nullopt,
                              SpareKeeper::Progress::NoAccount};
    const SpareKeeper agreed{"ana@example.com", "Ana Souza of a long family name",
                             SpareKeeper::Progress::Agreed};
    const std::pair<const char*, SpareKeyStatus> cases[] = {
        {"nobody keeps either", {2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt}},
        {"one of two waits", {1, {Kind::RecoveryCode}, waiting}},
        {"accepted", {0, {Kind::AccountKey}, agreed}},
    };
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (const auto& [name, status] : cases) {
            status_ = status;
            view_->render(false);
            layout_testing::expect_layout_fits(area_, std::string(language) + ", " + name);
        }
        // Back to the first status, because the loop ends on the accepted one, which has no button
        // to click.
        status_ = cases[0].second;
        view_->render(false);
        QTest::mouseClick(view_->action_button(), Qt::LeftButton);
        ASSERT_TRUE(panel_->invite_state().has_value());
        // The address is typed before measuring, so the part is checked with a filled field.
        QTest::keyClicks(view_->email(), "ana@example.com");
        layout_testing::expect_layout_fits(area_, std::string(language) + ", inviting");
        // A press near the layer's corner, away from the menu, closes the part, so the next
        // language starts again from the card alone.
        QTest::mouseClick(view_->invite_layer(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    i18n::apply_ui_language("en");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST_F(SpareKeysPanelViewTest, AnOpaqueWindowDrawsNoWrapperAndNoShadow) {
    status_ = SpareKeyStatus{2, {Kind::RecoveryCode}, std::nullopt};
    QWidget opaque_area;
    opaque_area.resize(800, 480);
    // A second view on the same panel, differing only in its last argument. The panel's hooks
    // still lead to view_, so both views are rendered by hand below.
    auto* opaque = new SpareKeysPanelView(context_.globals(), panel_, &opaque_area, true);
    for (SpareKeysPanelView* view : {view_, opaque}) {
        view->render(false);
        const bool translucent = view == view_;
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        const QImage band = view->grab().toImage();
        // The point lies at the left edge, one row above the last. The translucent form paints its
        // own wrapper there, giving alpha 255, while the opaque form paints nothing and leaves 0.
        EXPECT_EQ(qAlpha(band.pixel(1, band.height() - 2)), translucent ? 255 : 0);
        // The shadow is a graphics effect on the card, so its absence is what shows that the
        // opaque form has none.
        EXPECT_EQ(view->card()->graphicsEffect() != nullptr, translucent);
    }
}

// Follows one invitation from the card's button to the send, checking after each step that the
// widgets and the panel's invite state agree.
TEST_F(SpareKeysPanelViewTest, InvitePartTakesTheAddressAndTheTickedKeys) {
    status_ = SpareKeyStatus{2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt};
    view_->render(false);
    QTest::mouseClick(view_->action_button(), Qt::LeftButton);
    ASSERT_TRUE(panel_->invite_state().has_value());
    ASSERT_FALSE(view_->invite_layer()->isHidden());
    // The layer covers the whole area, not just the menu, which is what lets a press beside the
    // menu close the part.
    EXPECT_EQ(view_->invite_layer()->geometry(), area_.rect());
    auto* recovery = view_->invite_menu()->findChild<QAbstractButton*>("spare-keys-recovery");
    ASSERT_NE(recovery, nullptr);
    EXPECT_TRUE(recovery->isChecked());
    // Both keys start ticked, so a click takes the tick away, and the panel's state has to follow
    // at once.
    QTest::mouseClick(recovery, Qt::LeftButton);
    EXPECT_FALSE(panel_->invite_state()->recovery);
    auto* key = view_->invite_menu()->findChild<QAbstractButton*>("spare-keys-key");
    ASSERT_NE(key, nullptr);
    QTest::mouseClick(key, Qt::LeftButton);
    EXPECT_FALSE(panel_->invite_state()->key);
    QTest::keyClicks(view_->email(), "ana@example.com");
    QTest::keyClick(view_->email(), Qt::Key_Return);
    // An address alone is not enough: with both keys unticked, Return sends nothing and the reason
    // appears on the error line.
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(text_of(view_->invite_menu(), "spare-keys-error"), "Choose at least one key");
    EXPECT_FALSE(view_->invite_menu()->findChild<QWidget*>("spare-keys-error")->isHidden());
    // Fetched again by name, so the step does not depend on the earlier pointer outliving the
    // renders in between.
    key = view_->invite_menu()->findChild<QAbstractButton*>("spare-keys-key");
    QTest::mouseClick(key, Qt::LeftButton);
    // Ticking a key clears the error without another Return. The line stays in the menu as a
    // hidden widget, so findChild still finds it.
    EXPECT_TRUE(view_->invite_menu()->findChild<QWidget*>("spare-keys-error")->isHidden());
    QTest::keyClick(view_->email(), Qt::Key_Return);
    // One entry, because only the account key is ticked again; with both ticked there would be a
    // copy to give for each.
    EXPECT_EQ(sent_, (std::vector<std::string>{"ana@example.com"}));
    EXPECT_TRUE(panel_->invite_state()->sending);
    // A press on the backdrop closes the part and its typed address goes with it.
    QTest::mouseClick(view_->invite_layer(), Qt::LeftButton, {}, QPoint(5, 5));
    // The send is still unanswered at this point, so closing has to work while a call is under
    // way.
    EXPECT_FALSE(panel_->invite_state().has_value());
    EXPECT_TRUE(view_->invite_layer()->isHidden());
    EXPECT_TRUE(view_->email()->text().isEmpty());
}

// The card over the foot of a shown command window's list, on the opaque window and the
// translucent one.
class CardInWindowTest : public design::testing::DesignTest {
  protected:
    // Opens the window afresh in the form asked for, so a test can call it once for each form. The
    // members then belong to the latest window, and a pointer taken before the call must not be
    // used after it.
    void open(bool translucent) {
        window_ = command::testing::open_shown_command_window(context_);
        if (translucent) {
            // The window system is chosen as the window opens: open it again over one that blurs.
            window_.reset();
            auto system = std::make_shared<window::testing::FakeWindowSystem>();
            system->blur = true;
            // Has to be set before CommandWindow::open(), since a window that is already open
            // keeps the system it started with.
            context_.globals().set(window::WindowSystemChoice{system});
            window_.reset(CommandWindow::open(context_, nullptr));
            window_->show();
            ASSERT_TRUE(window::WindowChrome::of(window_.get())->translucent());
        }
        status_ = SpareKeyStatus{2, {Kind::RecoveryCode, Kind::AccountKey}, std::nullopt};
        CommandWindow& record = window_->record();
        // The window reads the status from its record and the panel reads status_, so both are
        // given the same value.
        record.spare_key_status = status_;
        std::vector<command::testing::PlainEntry> plain;
        for (int i = 0; i < 30; ++i) {
            plain.push_back(command::testing::plain_entry("item " + std::to_string(i)));
        }
        record.entries = command::testing::entry_list_of(plain);
        window_->rebuild_list();
        // The services are left empty, as these tests only draw and move the selection and never
        // press the card's button.
        panel_ = std::make_shared<SpareKeysPanel>(status_, SpareKeysServices{}, window_.get());
        card_ =
            new SpareKeysPanelView(context_.globals(), panel_, window_->list_area(), !translucent);
        card_->render(false);
        window_->refresh();
        ASSERT_FALSE(card_->isHidden());
    }

    std::optional<SpareKeyStatus> status_;
    std::unique_ptr<CommandWindowView> window_;
    std::shared_ptr<SpareKeysPanel> panel_;
    SpareKeysPanelView* card_ = nullptr;
};

// Moving down to the last row keeps each selected row wholly above the card, not under it.
TEST_F(CardInWindowTest, TheSelectedRowStaysAboveTheCard) {
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        open(translucent);
        CommandWindow& record = window_->record();
        CommandListView* list = window_->list_view();
        const std::size_t rows = window_rows(record).size();
        // Guards the test itself: with a short list the selection might never come near the card,
        // and the loop would prove nothing.
        ASSERT_GT(rows, 20U);
        // Makes rows - 1 moves, so with 30 rows it makes 29 and goes from index 0 to index 29.
        for (std::size_t n = 0; n + 1 < rows; ++n) {
            move_selection(record, *window_, 1);
            window_->refresh();
            // row_rect() counts from the list's viewport and the card's geometry from the list
            // area, so the row is mapped into the area before the two are compared.
            const QRect row =
                list->row_rect(record.selected_index)
                    .translated(list->viewport()->mapTo(window_->list_area(), QPoint(0, 0)));
            ASSERT_LE(row.bottom(), card_->geometry().top())
                << "row " << record.selected_index << " of " << rows;
        }
        // Shows that the walk did reach the last row, the one nearest the card.
        EXPECT_EQ(record.selected_index, rows - 1);
    }
}

// On the translucent window the card's band and the bar below it are cut to the window's rounded
// outline: past its bottom corners only the shadow shows, never the window's background.
TEST_F(CardInWindowTest, NothingIsDrawnPastTheRoundedCorners) {
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        open(translucent);
        window_->record().selected_index = 3;
        window_->refresh();
        // Converted to a format with an alpha channel, since the check below reads nothing but
        // alpha.
        const QImage shot = window_->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const window::WindowChrome* chrome = window::WindowChrome::of(window_.get());
        ASSERT_NE(chrome, nullptr);
        const QRect content = chrome->content_rect();
        const QPainterPath outline = chrome->outline_path();
        // Two pixels in from each bottom corner: inside the content rectangle but outside the
        // rounded outline, which the first check in the loop confirms.
        for (const QPoint corner : {QPoint(content.left() + 2, content.bottom() - 2),
                                    QPoint(content.right() - 2, content.bottom() - 2)}) {
            ASSERT_FALSE(outline.contains(QPointF(corner)));
            // 0x80 is about half opaque. A soft shadow stays under it, while a filled background
            // would be well above.
            EXPECT_LT(qAlpha(shot.pixel(corner)), 0x80) << "at " << corner.x() << "," << corner.y();
        }
        shot.save(QStringLiteral("/tmp/wt-rows-card-%1.png").arg(translucent ? "t" : "o"));
    }
}

}  // namespace
}  // namespace vorlamen::command::spare_keys
