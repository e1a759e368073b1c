/*
 * Drives the onboarding view with clicks, key events and direct controller calls, then reads back
 * its visible texts, its focus and its controller's state. The fixture builds the view over ports
 * that count, record or give fixed answers, and copies given to others stay pending until a test
 * resolves their promise. Widgets are looked up by object name among the visible ones, so a page
 * change has to settle before the next lookup. What a port or the label maker will answer must be
 * set up before the view is made.
 */
#include "onboarding/view/onboarding_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "design/icon_pixmap.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "onboarding/onboarding.h"
#include "session/backup/backup_state.h"
#include "tests/layout/layout_expect.h"
#include "tests/onboarding/own_code_items.h"
#include "window/frameless_window.h"
#include "window/testing/fake_window_system.h"

namespace vorlamen::onboarding {
namespace {

// A list without Import, which is why the counters in these tests run to 4.
const shell::OnboardingStart four_steps{
    {shell::OnboardingStep::Extension, shell::OnboardingStep::Shortcut,
     shell::OnboardingStep::SecretKey, shell::OnboardingStep::Recovery},
    {}};

class OnboardingViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        design::start_design(context_);
        install_start_up_globals(context_);
    }
    // The view goes first: its ports write to this fixture, and the members declared after `view_`
    // would otherwise be destroyed before it. The language outlives a test, so it is put back for
    // the later ones that compare English texts.
    void TearDown() override {
        view_.reset();
        if (i18n::current_locale() != "en") {
            i18n::apply_ui_language("en");
        }
        settle();
    }
    // Deferred deletes are sent explicitly because `processEvents` alone leaves them queued
    // outside a running event loop. Handling one event may post another, such as a layout request
    // after a page change, so the pair runs three times.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // The view over `start` (Import when `with_import`), its label made by a counting stand-in.
    OnboardingView& make(const shell::OnboardingStart& start = four_steps,
                         bool with_import = false) {
        OnboardingPorts ports;
        ports.finished = [this](OnboardingFinished) { ++finished_; };
        ports.open_import = [this](const std::filesystem::path& path) { opened_.push_back(path); };
        ports.current_shortcut = [] {
            return std::optional(StoredShortcut{shell::shortcut::default_key_combo(), true, true});
        };
        // Read once, here: `backup_` must be set before `make`, or the view gets none of these
        // three ports.
        if (backup_) {
            // Hands out the address of the fixture's own state, which therefore has to outlive the
            // view.
            ports.backup_state = [this]() -> const backup::State* { return &*backup_; };
            ports.own_email = [] { return std::string("me@example.com"); };
            ports.give_copy = [this](const vault::ItemId&, std::string) {
                auto [promise, future] = framework::make_promise<InviteResult>();
                // Keeping the promise leaves the request open until the test calls `set_value`, so
                // the pending and the answered state can be told apart.
                give_copies_.push_back(std::move(promise));
                // `future` is a structured binding, which a return statement does not move by
                // itself.
                return std::move(future);
            };
        }
        // On a second call the new view is built before the assignment deletes the old one, so a
        // reference returned earlier is dangling afterwards.
        view_ = std::make_unique<OnboardingView>(context_, initial_onboarding(start, with_import),
                                                 std::move(ports), scheduler_, nullptr,
                                                 [this](std::string_view svg) {
                                                     ++labels_built_;
                                                     // Copied, so that the document can be read after the
                                                     // call has returned.
                                                     last_label_svg_ = std::string(svg);
                                                     return label_;
                                                 });
        view_->resize(600, 644);
        view_->show();
        settle();
        return *view_;
    }

    // Gives the first visible widget with this object name and type, or nullptr. Hidden ones are
    // passed over, so a nullptr also serves as proof that something is not shown.
    template <class Widget = QWidget>
    Widget* element(const char* id) const {
        for (auto* widget : view_->findChildren<Widget*>(QString::fromUtf8(id))) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // Reads only TrackedText widgets; text drawn by any other kind of widget is not found here.
    std::vector<std::string> texts() const {
        std::vector<std::string> found;
        for (auto* text : view_->findChildren<design::TrackedText*>()) {
            if (text->isVisible()) {
                found.push_back(text->text().toStdString());
            }
        }
        return found;
    }

    // The whole text must match: "Get started" is not found by "Get".
    bool shows(const std::string& text) const {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // A missing button ends only this helper, not the test that called it. On return the page
    // change caused by the click has settled.
    void click(const char* id) {
        auto* button = element<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Declared before `context_`, which is constructed from it, and both before `view_`, which
    // uses them.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    // With a backup state, the keeper steps can give copies, answered through `give_copies_`.
    std::optional<backup::State> backup_;
    std::vector<framework::Promise<InviteResult>> give_copies_;
    std::unique_ptr<OnboardingView> view_;
    int finished_ = 0;
    std::vector<std::filesystem::path> opened_;
    int labels_built_ = 0;
    std::string last_label_svg_;
    // Has the size of the real raster and is not null, so by default the label counts as made.
    QImage label_{1136, 596, QImage::Format_ARGB32_Premultiplied};
};

TEST_F(OnboardingViewTest, WelcomeShowsItsCardAndElements) {
    make();
    EXPECT_EQ(view_->objectName(), "onboarding");
    ASSERT_NE(element("title-bar"), nullptr);
    EXPECT_EQ(element("title-bar")->height(), 32);
    EXPECT_EQ(element("title-bar")->width(), 600);
    EXPECT_NE(element("start"), nullptr);
    EXPECT_NE(element("go-to-vault"), nullptr);
    EXPECT_TRUE(shows("Your keyring is ready"));
    EXPECT_TRUE(shows("Get started"));
    EXPECT_TRUE(shows("Open my keyring"));
    // Welcome is not one of the counted steps, so it shows no progress.
    EXPECT_EQ(element("progress"), nullptr);
}

// The page's way on holds the focus from the start, with its mark, before any key is pressed;
// the next page's does as well.
// In its window over a compositor the view leaves the rounded outline's corners clear: past them
// only the window's shadow shows, not a square of the background.
TEST_F(OnboardingViewTest, TheWindowsCornersStayClear) {
    // Has to be in the globals before the frame is made; the Composited surface asserted below
    // depends on a window system with a compositor.
    context_.globals().set(
        window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
    OnboardingView& view = make();
    QWidget frame;
    window::WindowChrome* chrome = window::make_window_frameless(frame, context_);
    ASSERT_NE(chrome, nullptr);
    ASSERT_EQ(chrome->surface(), window::ChromeSurface::Composited);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&view);
    window::set_window_size(&frame, 600, 644);
    frame.show();
    settle();
    const QImage shot = frame.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect content = chrome->content_rect();
    const QPainterPath outline = chrome->outline_path();
    // The points lie 2 px inside the content rectangle. QRect's right and bottom are inclusive:
    // content from 0 with width 600 has right 599, so the sample is at 597.
    for (const QPoint corner : {QPoint(content.left() + 2, content.top() + 2),
                                QPoint(content.right() - 2, content.top() + 2),
                                QPoint(content.left() + 2, content.bottom() - 2),
                                QPoint(content.right() - 2, content.bottom() - 2)}) {
        // Proves that the sample lies in the part cut off by the rounding; a smaller radius would
        // fail here instead of giving a misleading result below.
        ASSERT_FALSE(outline.contains(QPointF(corner)));
        // The shadow may paint here, so the limit is half opacity and not zero. An opaque
        // background would read 255.
        EXPECT_LT(qAlpha(shot.pixel(corner)), 0x80) << "at " << corner.x() << "," << corner.y();
    }
    shot.save(QStringLiteral("/tmp/wt-rows-onboarding.png"));
    // The view is the fixture's to delete.
    view.hide();
    // `frame` deletes its children when it goes out of scope, and `view_` would then delete the
    // view a second time.
    view.setParent(nullptr);
}

TEST_F(OnboardingViewTest, TheWayOnHoldsTheFocusWithItsMarkFromTheStart) {
    // The window that opens the onboarding still holds the focus while the view is made.
    QLineEdit opener;
    opener.show();
    opener.activateWindow();
    opener.setFocus(Qt::OtherFocusReason);
    make();
    view_->activateWindow();
    settle();
    QWidget* start = element("start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(view_->focusWidget(), start);
    // The button's picture with the focus is the reference: it must change when the focus leaves
    // and come back exactly. The focus returns with a reason other than the keyboard, so the mark
    // must not depend on Tab.
    const QImage marked = start->grab().toImage();
    element("go-to-vault")->setFocus(Qt::MouseFocusReason);
    EXPECT_NE(start->grab().toImage(), marked) << "no focus mark on start";
    start->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(start->grab().toImage(), marked);
    click("start");
    EXPECT_EQ(view_->focusWidget(), element("next"));

    // As the program does it: the view made first, then laid into its window and shown.
    view_.reset();
    make();
    // `make` shows the view on its own, so it is hidden to start the laying out from a view not
    // yet on screen.
    view_->hide();
    QWidget window;
    auto* fill = new QVBoxLayout(&window);
    fill->addWidget(view_.get());
    window.show();
    window.activateWindow();
    settle();
    // Asks the window for its own focus widget, which holds even if another window is active.
    EXPECT_EQ(window.focusWidget(), element("start"));
    // Takes the view back from the window, which is destroyed at the end of the test and would
    // delete it.
    fill->removeWidget(view_.get());
    view_->setParent(nullptr);
}

TEST_F(OnboardingViewTest, OpenMyKeyringFinishesOnce) {
    make();
    click("go-to-vault");
    EXPECT_EQ(finished_, 1);
}

TEST_F(OnboardingViewTest, GetStartedWalksTheStepsToFinish) {
    make();
    click("start");
    struct Row {
        const char* counter;
        const char* title;
        const char* next;
    };
    const Row rows[] = {
        {"1 of 4", "Install the extension", "Continue"},
        {"2 of 4", "Open Vorlamen from anywhere", "Continue"},
        {"3 of 4", "Leave a copy of your account key", "Continue"},
        {"4 of 4", "Get back in if you forget the password", "Finish"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.counter);
        EXPECT_TRUE(shows(row.counter));
        EXPECT_TRUE(shows(row.title));
        EXPECT_TRUE(shows(row.next));
        EXPECT_NE(element("art"), nullptr);
        EXPECT_NE(element("skip"), nullptr);
        // Three clicks for four rows: the loop ends on the last page without pressing Finish.
        if (std::string(row.next) != "Finish") {
            click("next");
        }
    }
    EXPECT_EQ(finished_, 0);
    // Skip on the last page must finish as well, and only once; walking through the pages has not.
    click("skip");
    EXPECT_EQ(finished_, 1);
}

TEST_F(OnboardingViewTest, TheAccountKeyStepFocusesItsInput) {
    make();
    view_->activateWindow();
    // "start" opens Extension, the first "next" opens Shortcut and the second the account key
    // step.
    for (int i = 0; i < 3; ++i) {
        click(i == 0 ? "start" : "next");
    }
    ASSERT_NE(element("secret-key-field"), nullptr);
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    // The focus sits on the line edit inside the named field, not on the field itself.
    EXPECT_TRUE(element("secret-key-field")->isAncestorOf(focused));
}

// The mark of a given copy: the check, then 6 px, then its text.
TEST_F(OnboardingViewTest, TheSentMarkKeepsItsTextBesideTheCheck) {
    // Set before `make`, so that the view gets the port that gives copies.
    backup_ = testing::backup_with_own_items({SpareKeyKind::AccountKey});
    make();
    view_->activateWindow();
    for (int i = 0; i < 3; ++i) {
        click(i == 0 ? "start" : "next");
    }
    ASSERT_NE(element("secret-key-field"), nullptr);
    auto* input = element("secret-key-field")->findChild<QLineEdit*>();
    ASSERT_NE(input, nullptr);
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("friend@example.com"));
    settle();
    click("secret-key-invite");
    // One click must ask for exactly one copy. It stays unanswered until the promise is resolved
    // below, and the mark is looked up after that.
    ASSERT_EQ(give_copies_.size(), 1u);
    give_copies_[0].set_value(
        InviteResult(sync::BackupCopyOutcome{sync::BackupCopyOutcome::Shared{sync::ItemAccess{}}}));
    settle();
    QWidget* mark = element("secret-key-invited");
    ASSERT_NE(mark, nullptr);
    auto* check = mark->findChild<design::IconView*>();
    auto* words = mark->findChild<design::TrackedText*>();
    ASSERT_NE(check, nullptr);
    ASSERT_NE(words, nullptr);
    // The gap runs from the check's right edge to the text's left edge: a check at 0 and 16 wide
    // would put the text at 22.
    EXPECT_EQ(words->x() - (check->x() + check->width()), 6);
}

// The welcome page and the page of every step fit the window in both languages, the keeper
// steps with their invitation rows.
TEST_F(OnboardingViewTest, EveryPageFits) {
    backup_ =
        testing::backup_with_own_items({SpareKeyKind::AccountKey, SpareKeyKind::RecoveryCode});
    const shell::OnboardingStart five{
        {shell::OnboardingStep::Import, shell::OnboardingStep::Extension,
         shell::OnboardingStep::Shortcut, shell::OnboardingStep::SecretKey,
         shell::OnboardingStep::Recovery},
        {}};
    // Names for the failure messages, in the same order as the steps in `five`; the two lists have
    // to change together.
    const char* const steps[] = {"import", "extension", "shortcut", "account key", "recovery code"};
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        settle();
        make(five, true);
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", welcome");
        // The controller is moved directly, because pressing the button on the Import page would
        // open a file chooser instead of going on.
        view_->controller().start();
        settle();
        for (std::size_t step = 0; step < std::size(steps); ++step) {
            layout_testing::expect_layout_fits(*view_, std::string(language) + ", " + steps[step]);
            // No advance from the last page, as there is no further page to measure.
            if (step + 1 < std::size(steps)) {
                view_->controller().advance();
                settle();
            }
        }
    }
}

TEST_F(OnboardingViewTest, ARefreshUpdatesThePageInPlace) {
    make();
    click("start");
    click("next");
    click("next");
    // The page and the input are remembered by address. A refresh that rebuilt them would give
    // other widgets and lose the half typed address.
    QWidget* page = element("art")->parentWidget();
    auto* input = element("secret-key-field")->findChild<QLineEdit*>();
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, "ana@example");
    settle();
    view_->refresh();
    settle();
    EXPECT_EQ(element("art")->parentWidget(), page);
    EXPECT_EQ(element("secret-key-field")->findChild<QLineEdit*>(), input);
    EXPECT_EQ(input->text(), "ana@example");
}

TEST_F(OnboardingViewTest, TheEnvelopeLabelIsBuiltOncePerView) {
    i18n::apply_ui_language("pt-BR");
    settle();
    make();
    // The loop ends only because `four_steps` contains the recovery step; the controller changes
    // its step at once, without events in between.
    while (view_->controller().state().step != OnboardingStep::RecoveryCode) {
        view_->controller().advance();
    }
    settle();
    view_->refresh();
    view_->refresh();
    // The page is drawn when it settles and again by each refresh, yet the label may be built just
    // once.
    EXPECT_EQ(labels_built_, 1);
    // The label's text follows the language set before the view was made, and is put into the
    // document in capitals.
    EXPECT_NE(last_label_svg_.find(">SE EU ESQUECER</text>"), std::string::npos);
    ASSERT_TRUE(view_->controller().state().envelope_label);
}

TEST_F(OnboardingViewTest, AFailedLabelIsNeverTriedAgain) {
    // Replaced before `make`, so the one attempt gives a null image.
    label_ = QImage();
    make();
    while (view_->controller().state().step != OnboardingStep::RecoveryCode) {
        view_->controller().advance();
    }
    view_->refresh();
    view_->refresh();
    EXPECT_EQ(labels_built_, 1);
    ASSERT_TRUE(view_->controller().state().envelope_label);
    // A null image inside a set optional means tried and failed; an empty optional would mean not
    // tried yet. That difference is what stops another attempt.
    EXPECT_TRUE(view_->controller().state().envelope_label->isNull());
}

TEST_F(OnboardingViewTest, HeldModifiersFollowTheKeyEvents) {
    make();
    view_->setFocus();
    settle();
    // The application has no focus widget while the window is inactive; the view itself then takes
    // the events.
    QWidget* target =
        QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : view_.get();
    const auto key = [&](QEvent::Type type, int code, Qt::KeyboardModifiers flags) {
        QKeyEvent event(type, code, flags);
        QApplication::sendEvent(target, &event);
    };
    // The flags of a press don't include the key being pressed, so the view has to add it: Control
    // arrives with no modifier, then Alt with only Control, and both must be held.
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier);
    EXPECT_EQ(view_->controller().state().held, (HeldModifiers{true, true, false, false}));
    // A release removes its key, whatever flags the event carries.
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(view_->controller().state().held, (HeldModifiers{true, false, false, false}));

    // A recording takes every press before the widgets see it; the held keys still show.
    framework::Subscription taken =
        context_.keys().add_key_interceptor(view_->window(), [](const QKeyEvent&) { return true; });
    // The interceptor returns true for each event it is given, so Shift can show up as held only
    // if it is tracked apart from the normal delivery to widgets.
    key(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
    EXPECT_EQ(view_->controller().state().held, (HeldModifiers{true, false, true, false}));
    // The flags still name Control as it is released. Taking it out of Control and Shift leaves
    // Shift alone.
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view_->controller().state().held, (HeldModifiers{false, false, true, false}));
}

TEST_F(OnboardingViewTest, ImportShowsItsChipsAndOpensTheChooser) {
    const shell::OnboardingStart five{
        {shell::OnboardingStep::Import, shell::OnboardingStep::Extension,
         shell::OnboardingStep::Shortcut, shell::OnboardingStep::SecretKey,
         shell::OnboardingStep::Recovery},
        {}};
    // Import needs both: its entry in the list and the `with_import` flag.
    make(five, true);
    click("start");
    EXPECT_TRUE(shows("1 of 5"));
    EXPECT_TRUE(shows("WORKS WITH"));
    for (const char* chip :
         {"1Password", "Bitwarden", "Chrome", "Safari", "Firefox", "Vorlamen backup"}) {
        EXPECT_TRUE(shows(chip)) << chip;
    }
    EXPECT_TRUE(shows("Choose file…"));

    // Cancelled: the step stays.
    click("next");
    // The chooser is searched for under the view's window, not under the view.
    auto* chooser = view_->window()->findChild<QFileDialog*>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(chooser->windowTitle(), "Choose file…");
    static_cast<QDialog*>(chooser)->reject();
    settle();
    // Cancelling must neither call the opener nor move on, so the same button can open a chooser
    // again.
    EXPECT_EQ(view_->controller().state().step, OnboardingStep::Import);
    EXPECT_TRUE(opened_.empty());

    // Chosen: the file reaches the opener once, then Extension shows.
    click("next");
    chooser = nullptr;
    // The cancelled dialog may still be among the window's children, so the visible one is picked.
    for (auto* dialog : view_->window()->findChildren<QFileDialog*>()) {
        if (dialog->isVisible())
            chooser = dialog;
    }
    ASSERT_NE(chooser, nullptr);
    // The chooser accepts only an existing file, and the running test program is sure to be one.
    const QString file = QCoreApplication::applicationFilePath();
    // The object name that Qt's own widget dialog gives its file name input.
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(file);
    // `accept` is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs and checks the name.
    static_cast<QDialog*>(chooser)->accept();
    settle();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_.front(), std::filesystem::path(file.toStdString()));
    EXPECT_EQ(view_->controller().state().step, OnboardingStep::Extension);
    // Import counts as the first of the five, so Extension is now the second.
    EXPECT_TRUE(shows("2 of 5"));
}

TEST_F(OnboardingViewTest, ExtensionRowsHaveTheirInstallButtons) {
    make();
    click("start");
    // The rows are numbered from 0, so the names run from "install:0" to "install:3".
    for (int row = 0; row < 4; ++row) {
        EXPECT_NE(element(("install:" + std::to_string(row)).c_str()), nullptr) << row;
    }
    EXPECT_TRUE(shows("Google Chrome"));
    EXPECT_TRUE(shows("From the Chrome Web Store"));
}

}  // namespace
}  // namespace vorlamen::onboarding
