/*
 * Drives a live details page through its calls, mouse clicks and keystrokes, and checks what it
 * paints, what it reads from its source and which events it sends out. Each test first fills the
 * fake vault's model, then calls open_view, which builds the page over that vault and opens an
 * item. Painted facts come from a row's last_painted, so a test calls grab after a change and
 * before reading them. Time is moved by two separate hands: the scheduler fires the ticks, while
 * the vault's now_ns is the clock the page reads.
 */
#include "command/details/details_view.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "../../design/design_fixture.h"
#include "base/actions/actions.h"
#include "base/actions/bindings.h"
#include "base/i18n/translate.h"
#include "command/details/menu_layer.h"
#include "design/palette.h"
#include "framework/key_context.h"
#include "tests/command/details/fake_details_source.h"
#include "tests/layout/layout_expect.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::command::details {
namespace {

using namespace std::chrono_literals;
using testing::FakeVault;
using testing::make_row;
using F = DetailField;

// Member order matters for teardown. Members go in reverse, so view_ is destroyed first, while its
// Qt parent host_ and the vault and event list its callbacks reach are still alive. Deleting it
// also takes it out of the host's children, so the host does not delete it again.
class DetailsViewTest : public design::testing::DesignTest {
  protected:
    // May be called more than once in a test: a new page replaces the former one, while the
    // vault's counters run on. The clock goes back to 0, so a test that needs another time sets
    // now_ns after this call. A failed ASSERT in here leaves only this helper, not the test that
    // called it.
    void open_view() {
        vault_.now_ns = 0;
        DetailsHooks hooks;
        hooks.item_action_codes = [](const ItemActionFlags&) {
            return std::vector<std::uint8_t>{3, 7};
        };
        view_ = std::make_unique<DetailsView>(
            context_.globals(), scheduler_, vault_.source(), std::move(hooks),
            [this](const DetailsEvent& e) { events_.push_back(e); });
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
        view_->bind_keys(context_.keys(), context_.keymap());
        // The list keys are bound in the window around the page.
        framework::set_key_context(&host_, "CommandWindow");
        view_->setParent(&host_);
        host_.resize(520, 640);
        view_->resize(520, 640);
        host_.show();
        // On a second call the host is already visible, and a child added to a visible parent
        // stays hidden until it is shown itself.
        view_->show();
        view_->setFocus();
        ASSERT_TRUE(view_->open_item(vault::ItemId{}));
    }
    // Renders at once, without waiting for the event loop, so the rows' last_painted is current on
    // return. The tests want that effect and drop the image.
    QImage grab() {
        QImage image(view_->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view_->render(&image);
        return image;
    }

    FakeVault vault_;
    std::vector<DetailsEvent> events_;
    QWidget host_;
    std::unique_ptr<DetailsView> view_;
};

TEST_F(DetailsViewTest, RevealShowsColouredRunsAndHidesAgain) {
    vault_.model = testing::login_model();
    vault_.values[static_cast<std::uint64_t>(F::Password)] = "ab12!?cd";
    open_view();
    ASSERT_EQ(view_->rows().size(), 3u);
    FieldRowWidget* password = view_->rows()[0];
    EXPECT_EQ(password->objectName(), "field:0");
    QWidget* reveal = password->findChild<QWidget*>("reveal-field:0");
    ASSERT_NE(reveal, nullptr);
    EXPECT_TRUE(reveal->isVisible());
    EXPECT_EQ(view_->press(DetailsKey::ToggleReveal), KeyAnswer::Handled);
    grab();
    const auto& painted = password->last_painted();
    // "ab12!?cd" splits where the kind of character changes: ab, 12, !?, cd. The two letter groups
    // stay separate runs because a run joins neighbours only.
    ASSERT_EQ(painted.runs.size(), 4u);
    EXPECT_EQ(painted.runs[0].first, RunClass::Plain);
    EXPECT_EQ(painted.runs[1].first, RunClass::Digit);
    EXPECT_EQ(painted.runs[2].first, RunClass::Symbol);
    EXPECT_EQ(painted.runs[3].first, RunClass::Plain);
    const auto& palette = design::palette::palette(context_.globals());
    EXPECT_EQ(painted.runs[1].second, palette.key);
    EXPECT_EQ(painted.runs[2].second, palette.error);
    EXPECT_EQ(painted.family, "JetBrains Mono");
    EXPECT_EQ(painted.pixel_size, 16);
    EXPECT_EQ(painted.length, 8);
    EXPECT_EQ(view_->footer()[1].label, "Hide");
    {
        // Lives only around the hiding press, so that the count is about the blocks this press
        // releases: at least one must be given back, and zeroed by then.
        vault::testing::ReleasedBlocks blocks;
        EXPECT_EQ(view_->press(DetailsKey::ToggleReveal), KeyAnswer::Handled);
        EXPECT_GE(blocks.count(), 1u);
        EXPECT_TRUE(blocks.all_zeroed());
    }
    grab();
    EXPECT_TRUE(password->last_painted().runs.empty());
    EXPECT_EQ(password->last_painted().length, 8);  // the mask's dots
}

// The rows are placed before the page is laid out: the reveal button follows the row's width,
// and the label and the mask keep the room beside it.
TEST_F(DetailsViewTest, TheRevealButtonFollowsTheRowsWidth) {
    vault_.model = testing::login_model();
    open_view();
    FieldRowWidget* password = view_->rows()[0];
    QWidget* reveal = password->findChild<QWidget*>("reveal-field:0");
    ASSERT_NE(reveal, nullptr);
    ASSERT_TRUE(reveal->isVisible());
    for (const int width : {496, 240, 400}) {
        SCOPED_TRACE(width);
        password->resize(width, password->height());
        grab();
        // QRect::right() is left + width - 1, hence the + 1 for the true edge. At width 496 the
        // button ends at 484, 12 short of the row's edge. The text gets what lies left of the
        // button, less a gap of 8 and a margin of 12.
        EXPECT_EQ(reveal->geometry().right() + 1, width - 12);
        EXPECT_EQ(password->last_painted().width, reveal->x() - 8 - 12);
    }
}

// A note of long lines is wrapped at the row's width and the row is as high as its lines.
TEST_F(DetailsViewTest, ALongNoteIsShownWhole) {
    vault_.model = DetailsModel{};
    FieldRow notes = make_row(F::Notes, "");
    notes.text = vault::SecretString(
        "Your account key is printed on your emergency kit. Keep the kit somewhere safe, away "
        "from this computer.\nYou need the key to sign in on a new device, together with your "
        "password; nobody else can give it back to you.");
    notes.is_notes = true;
    notes.multiline = true;
    vault_.model.rows = {notes};
    open_view();
    // A row's height depends on its wrapped width, so one layout pass can post a further request.
    // Several rounds let the heights settle before the page is painted.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    grab();
    FieldRowWidget* row = view_->rows()[0];
    EXPECT_GT(row->last_painted().width, 300);
    EXPECT_FALSE(row->last_painted().cut) << row->height();
}

TEST_F(DetailsViewTest, CardNumbersRevealInFourGroups) {
    // Stored with or without spaces, the number must come out the same: 16 digits and 3 spaces
    // give length 19, and 4 groups with 3 gaps give 7 runs. Each pass opens a new page, since a
    // second press on the same one would hide the number.
    for (const char* stored : {"4111111111111111", "4111 1111 1111 1111"}) {
        SCOPED_TRACE(stored);
        vault_.model = DetailsModel{};
        vault_.model.rows = {make_row(F::CardNumber, "•••• •••• •••• 1111", true)};
        vault_.values[static_cast<std::uint64_t>(F::CardNumber)] = stored;
        open_view();
        view_->press(DetailsKey::ToggleReveal);
        grab();
        const auto& painted = view_->rows()[0]->last_painted();
        EXPECT_EQ(painted.length, 19);
        // Digits and the three separating spaces.
        EXPECT_EQ(painted.runs.size(), 7u);
    }
}

TEST_F(DetailsViewTest, TickerRepaintsOnlyTheCodeRow) {
    vault_.model = testing::login_model();
    vault_.model.rows.insert(vault_.model.rows.begin() + 1, make_row(F::Totp, "", false));
    vault_.has_code = true;
    open_view();
    EXPECT_EQ(vault_.code_reads, 1);
    // Moves only the ticks. now_ns stays 0, so the code keeps its 7 seconds, and three ticks give
    // three repaints with no new read.
    scheduler_.advance(3s);
    EXPECT_EQ(view_->code_repaints(), 3u);
    EXPECT_EQ(vault_.code_reads, 1);
    // The code read at 0 had 7 seconds left, so at 7 s it has run out and the next tick must read
    // another.
    vault_.now_ns = 7'000'000'000LL;
    scheduler_.advance(1s);
    EXPECT_EQ(vault_.code_reads, 2);

    FakeVault plain;
    plain.model = testing::login_model();
    vault_.model = plain.model;
    vault_.has_code = false;
    open_view();
    // The vault's counter runs on from the first page, so the count just after opening is the
    // baseline.
    const int reads = vault_.code_reads;
    scheduler_.advance(5s);
    EXPECT_EQ(view_->code_repaints(), 0u);
    EXPECT_EQ(vault_.code_reads, reads);
}

TEST_F(DetailsViewTest, TheCodeRowCountsDownBetweenReads) {
    vault_.model = testing::login_model();
    vault_.model.rows.insert(vault_.model.rows.begin() + 1, make_row(F::Totp, "", false));
    vault_.has_code = true;
    vault_.seconds_left = 7;
    open_view();
    FieldRowWidget* code = view_->rows()[1];
    grab();
    EXPECT_EQ(code->last_painted().note, "7 s");
    EXPECT_DOUBLE_EQ(code->last_painted().ring, 7.0 / 30.0);
    EXPECT_EQ(code->last_painted().length, 7);  // "287 082"
    // The remaining time comes from the clock, not from the number of ticks. After a single tick
    // at 3 s, 7 - 3 = 4 seconds are left, and the ring is 4/30 of the fake's 30 second period.
    vault_.now_ns = 3'000'000'000LL;
    scheduler_.advance(1s);
    grab();
    EXPECT_EQ(code->last_painted().note, "4 s");
    EXPECT_DOUBLE_EQ(code->last_painted().ring, 4.0 / 30.0);
    EXPECT_EQ(vault_.code_reads, 1);
}

TEST_F(DetailsViewTest, RowsUpdateInPlaceAndTagsSearch) {
    vault_.model = testing::login_model();
    open_view();
    const std::vector<FieldRowWidget*> before = view_->rows();
    vault_.model.rows[1] = make_row(F::Url, "b.example");
    ASSERT_TRUE(view_->refresh_item());
    // Compares widget pointers, not contents: a changed value in an unchanged set of rows must
    // reuse the widgets. Appending a row below must keep the first widget too.
    EXPECT_EQ(view_->rows(), before);
    vault_.model.rows.push_back(make_row(F::Custom, "x"));
    ASSERT_TRUE(view_->refresh_item());
    ASSERT_EQ(view_->rows().size(), 4u);
    EXPECT_EQ(view_->rows()[0], before[0]);
    QWidget* chip = view_->findChild<QWidget*>("tag:0");
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].tag, DetailsEventTag::SearchTag);
    // The tag's outer spaces reach the event untouched, so a search gets the tag exactly as the
    // model holds it.
    EXPECT_EQ(events_[0].text, " Work Tag ");
    vault_.gone = true;
    EXPECT_FALSE(view_->refresh_item());
}

TEST_F(DetailsViewTest, TheKeepersPortRendersByReadingTheItemAgain) {
    vault_.model = testing::login_model();
    open_view();
    backup::DetailsPort& port = view_->keepers_port();
    EXPECT_EQ(port.item(), vault::ItemId{});
    EXPECT_FALSE(port.shows_invitations());
    view_->controller().state().keep_sheet.emplace();
    EXPECT_TRUE(port.shows_invitations());
    // The page holds its own copy of the model, so the new title in the vault shows only after
    // another build. Rendering through the port must cause exactly one and then update the label.
    const int builds = vault_.model_builds;
    vault_.model.title = vault::SecretString("Renamed");
    port.render();
    EXPECT_EQ(vault_.model_builds, builds + 1);
    EXPECT_EQ(view_->controller().state().model.title.view(), "Renamed");
    EXPECT_EQ(view_->findChild<QLabel*>("details-title")->text(), "Renamed");
}

TEST_F(DetailsViewTest, APressBesideASheetClosesIt) {
    vault_.model = testing::login_model();
    open_view();
    auto* share = view_->findChild<QWidget*>("share-sheet");
    auto* keep = view_->findChild<QWidget*>("keep-sheet");
    ASSERT_NE(share, nullptr);
    ASSERT_NE(keep, nullptr);
    EXPECT_FALSE(share->isVisible());
    view_->controller().state().share_sheet.emplace();
    view_->render();
    ASSERT_TRUE(share->isVisible());
    EXPECT_EQ(share->geometry(), view_->rect());
    // Without a position the click lands on the centre of the widget it is sent to. The right
    // button leaves the state as it was; the left one clears it and hides the sheet.
    QTest::mouseClick(share, Qt::RightButton);
    EXPECT_TRUE(view_->controller().state().share_sheet.has_value());
    QTest::mouseClick(share, Qt::LeftButton);
    EXPECT_FALSE(view_->controller().state().share_sheet.has_value());
    EXPECT_FALSE(share->isVisible());

    int closed = 0;
    // The keep sheet closes through this hook, so the hook has to reset the state. If it only
    // counted, the state would still ask for the sheet.
    view_->controller().hooks().close_keep_sheet = [&] {
        ++closed;
        view_->controller().state().keep_sheet.reset();
    };
    view_->controller().state().keep_sheet.emplace();
    view_->render();
    ASSERT_TRUE(keep->isVisible());
    QTest::mouseClick(keep, Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(keep->isVisible());

    // The slots later parts fill: hidden layers over the page, above the backdrops.
    EXPECT_EQ(view_->slot(DetailsSlot::Header)->objectName(), "details-header");
    QWidget* sheets = view_->slot(DetailsSlot::Sheets);
    EXPECT_FALSE(sheets->isVisible());
    view_->controller().state().share_sheet.emplace();
    view_->render();
    sheets->show();
    // Qt keeps child widgets in stacking order, and raising one moves it to the end of the list. A
    // higher index therefore means the layer lies above.
    const QList<QObject*> order = view_->children();
    EXPECT_GT(order.indexOf(sheets), order.indexOf(share));
    EXPECT_GT(order.indexOf(view_->slot(DetailsSlot::KeepDialog)),
              order.indexOf(view_->slot(DetailsSlot::Menu)));
    EXPECT_EQ(sheets->geometry(), view_->rect());
}

// Cancel closes its card from inside the button's own click: the button must outlive the click.
TEST_F(DetailsViewTest, CancelOnAConfirmationCardClosesIt) {
    const struct {
        const char* card;
        const char* cancel;
        std::function<void(Details&)> open;
        std::function<bool(const Details&)> is_open;
    } cases[] = {
        {"trash-card", "trash-cancel", [](Details& d) { d.confirm_trash = true; },
         [](const Details& d) { return d.confirm_trash; }},
        {"remove-field-card", "remove-field-cancel",
         [](Details& d) { d.removing_field = RemovalTarget{}; },
         [](const Details& d) { return d.removing_field.has_value(); }},
    };
    vault_.model = testing::login_model();
    open_view();
    install_menu_layer(*view_, context_);
    // With accessibility on, as under a desktop that reads it: hiding and focus then reach it.
    QAccessible::setActive(true);
    // A scope guard: the deleter turns accessibility off again even when an ASSERT returns early.
    // The pointer itself is not used but must not be null, as unique_ptr skips the deleter for
    // null.
    const std::unique_ptr<void, void (*)(void*)> inactive_after(
        &events_, [](void*) { QAccessible::setActive(false); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        for (int round = 0; round < 2; ++round) {  // and again, on a card made afresh
            c.open(view_->controller().state());
            view_->render();
            QPointer<QWidget> card = view_->findChild<QWidget*>(c.card);
            ASSERT_FALSE(card.isNull());
            ASSERT_TRUE(card->isVisible());
            auto* cancel = card->findChild<QAbstractButton*>(c.cancel);
            ASSERT_NE(cancel, nullptr);
            // On the button's label, as a pointer meets it.
            auto* label = cancel->findChild<QWidget*>();
            ASSERT_NE(label, nullptr);
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
            EXPECT_FALSE(c.is_open(view_->controller().state()));
            // Right after the click the card may be hidden but still waiting for its deletion.
            // Delivering the deferred deletes must then destroy it, which turns the QPointer null.
            EXPECT_TRUE(card.isNull() || !card->isVisible());
            EXPECT_FALSE(view_->slot(DetailsSlot::Menu)->isVisible());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(card.isNull());
        }
    }
}

// Each confirmation card of the page fits the command window, in both languages.
TEST_F(DetailsViewTest, EveryConfirmationCardFits) {
    const struct {
        const char* name;
        std::function<void(Details&)> open;
    } cases[] = {
        {"move to the trash", [](Details& d) { d.confirm_trash = true; }},
        {"remove a field", [](Details& d) { d.removing_field = RemovalTarget{}; }},
    };
    vault_.model = testing::login_model();
    open_view();
    install_menu_layer(*view_, context_);
    // The command window's content, where the page is shown.
    host_.resize(800, 540);
    view_->resize(800, 540);
    for (const char* language : {"en", "pt-BR"}) {
        // A card is made afresh each time it opens, in the language of the moment.
        i18n::set_current_locale(language);
        for (const auto& c : cases) {
            c.open(view_->controller().state());
            view_->render();
            layout_testing::expect_layout_fits(host_, std::string(language) + ", " + c.name);
            // Both states are cleared and rendered so that this card closes and the next case
            // opens its own alone.
            view_->controller().state().confirm_trash = false;
            view_->controller().state().removing_field.reset();
            view_->render();
        }
    }
    // The locale belongs to the whole process, so it goes back for the tests that follow.
    i18n::set_current_locale("en");
}

TEST_F(DetailsViewTest, KeysReachTheController) {
    vault_.model = testing::login_model();
    open_view();
    QTest::keyClick(view_.get(), Qt::Key_Down);
    EXPECT_EQ(view_->controller().state().selected_row, 1u);
    // The url row: open and fill on Enter, copying the site on the keymap's ctrl-c.
    ASSERT_GE(view_->footer().size(), 2u);
    EXPECT_EQ(view_->footer()[0].id, "copy");
    EXPECT_EQ(view_->footer()[0].label, "Open and fill");
    EXPECT_EQ(view_->footer()[0].keys, "\u21B5");
    EXPECT_EQ(view_->footer()[1].id, "copy-site");
    EXPECT_EQ(view_->footer()[1].keys, "ctrl+c");
    QTest::keyClick(view_.get(), Qt::Key_Up);
    QTest::keyClick(view_.get(), Qt::Key_Up);
    // Up twice from row 1 goes to 0 and then wraps round to 2, the last of the three rows.
    EXPECT_EQ(view_->controller().state().selected_row, 2u);
    QTest::keyClick(view_.get(), Qt::Key_Escape);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].tag, DetailsEventTag::GoBack);
    // The footer shows the keymap's keystroke.
    EXPECT_EQ(view_->footer().back().id, "actions");
    EXPECT_EQ(view_->footer().back().keys, "ctrl+k");
    EXPECT_EQ(framework::key_context_of(view_.get()), "ItemDetails");

    // A key whose hook is empty declines and goes on outwards.
    int outward = 0;
    framework::Subscription app_edit =
        context_.keys().on_app_action<item_details::Edit>([&outward](const item_details::Edit&) {
            ++outward;
            return framework::Handling::Handled;
        });
    view_->controller().state().model.access = 0;
    QTest::keyClick(view_.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(outward, 1);

    // A sheet moves the page to "ItemShare", where the details' own keys are not bound.
    view_->controller().state().share_sheet.emplace();
    view_->render();
    EXPECT_EQ(framework::key_context_of(view_.get()), "ItemShare");
    const std::size_t selected = view_->controller().state().selected_row;
    const std::size_t revealed = view_->controller().state().revealed.size();
    QTest::keyClick(view_.get(), Qt::Key_Space);
    EXPECT_EQ(view_->controller().state().revealed.size(), revealed);
    EXPECT_EQ(view_->controller().state().selected_row, selected);
}

}  // namespace
}  // namespace vorlamen::command::details
