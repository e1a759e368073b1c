// The recovery screen's widgets, offscreen: what each step draws from the controller, how the
// inputs drive it, and the wait in a given zone.

#include "auth/recover/recover_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "design/code_field.h"
#include "design/field.h"
#include "design/progress_bar.h"
#include "design/start_up.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/fixed_clock.h"
#include "sync/account/quick_unlock.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::auth::recover {
namespace {

// 2026-12-27T11:45:06Z, 08:45 in São Paulo.
constexpr std::int64_t now_ms = 1798371906000;
constexpr std::int64_t minute = 60'000;

// Returns a function from an instant to the zone's offset from UTC in seconds, positive to the
// east, so São Paulo at now_ms gives -10800. The offset is looked up for each instant instead of
// once, so a zone that changes its clocks gets the right value on either side of the change. The
// zone is captured by value because the function outlives this call.
UtcOffset zone_offset(const char* name) {
    const QTimeZone zone{QByteArray(name)};
    return [zone](std::int64_t unix_ms) {
        return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(unix_ms, QTimeZone::utc()));
    };
}

// Drives one real RecoverView in its own window with time under the test's control: clock_ says
// what time it is, scheduler_ runs the timed work, and the server records what was sent. SetUp
// builds no view, so a test must call open before using any of the helpers.
class RecoverViewTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would go on with a half-made client.
        if (HasFatalFailure()) {
            return;
        }
        design::start_design(context_);
        sync::AccountServiceParts parts{*api_, dir_.path(),
                                        std::make_shared<sync::testing::MemorySealer>(),
                                        std::make_shared<sync::UnsupportedProtector>()};
        auto made = sync::AccountService::create(std::move(parts));
        ASSERT_TRUE(made);
        // ScreenSetup carries no account service, so it is put in the context's globals, and this
        // must happen before open builds the view.
        context_.globals().set(Accounts{std::move(*made)});
        // Forgets whatever setting up has sent, so that an empty request list later means the view
        // itself sent nothing.
        server_->clear_requests();
    }

    void TearDown() override {
        // The view goes before the window: the window is its Qt parent and would delete it too,
        // leaving view_ to delete it a second time.
        view_.reset();
        window_.reset();
        // The language outlives the test, and the tests look for English texts, so one that
        // switched it must not leave it changed for the next.
        i18n::apply_ui_language("en");
        DevServerClientTest::TearDown();
    }

    // Builds the view from the same inputs the screen gets: an e-mail, whether it comes from an
    // account, and a recovery already under way. It may be called again in a test; the old view is
    // dropped first, for the reason given in TearDown.
    void open(std::optional<std::string> email, bool from_account,
              std::optional<StoredRecovery> pending, const char* zone = "UTC") {
        view_.reset();
        window_ = std::make_unique<QWidget>();
        window_->resize(380, 600);
        ScreenSetup setup{
            context_,           clock_,
            std::move(email),   from_account,
            std::move(pending), [this](ScreenEvent event) { reports_.push_back(event); }};
        view_ = std::make_unique<RecoverView>(std::move(setup), zone_offset(zone), window_.get());
        view_->resize(380, 600);
        window_->show();
        window_->activateWindow();
        // QApplication::focusWidget is null unless one of the application's windows is active, so
        // the focus checks need this wait. A failure here returns from open only, and the test's
        // body goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Finds a descendant by object name and class, so a right name with the wrong T gives null as
    // well. The null is recorded as a failure but still returned, and a caller that dereferences
    // it crashes.
    template <class T = QWidget>
    T* element(const char* id) const {
        T* found = view_->findChild<T*>(QString::fromLatin1(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    // The id names the element around the input, and the QLineEdit is looked up inside it.
    QLineEdit* edit(const char* id) const { return element(id)->findChild<QLineEdit*>(); }
    design::field::FieldView* frame(const char* id) const {
        return element<design::field::FieldView>(id);
    }
    bool submit_enabled() const { return element("submit")->isEnabled(); }
    QString submit_label() const {
        return element("submit")->findChild<design::TrackedText*>()->text();
    }
    // Every plain text shown by visible labels of the view.
    std::vector<QString> shown_texts() const {
        std::vector<QString> texts;
        for (const auto* label : view_->findChildren<design::TextLabel*>()) {
            // isVisibleTo asks about the widgets up to the view, so labels on pages that are not
            // the current one are left out.
            if (label->isVisibleTo(view_.get()) && !label->text().isEmpty()) {
                texts.push_back(label->text());
            }
        }
        for (const auto* label : view_->findChildren<QLabel*>()) {
            if (label->isVisibleTo(view_.get()) && !label->text().isEmpty()) {
                texts.push_back(label->text());
            }
        }
        for (const auto* label : view_->findChildren<design::TrackedText*>()) {
            if (label->isVisibleTo(view_.get())) {
                texts.push_back(label->text());
            }
        }
        return texts;
    }
    // Compares whole texts, so a sentence must be given complete with its punctuation.
    bool shows(const QString& text) const {
        const std::vector<QString> texts = shown_texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Moving the focus is part of the test, since leaving a field can change what is shown. The
    // keys add to the text already there: "ab" and then "c" make "abc".
    void type(QWidget* widget, const char* text) {
        widget->setFocus();
        QTest::keyClicks(widget, QString::fromUtf8(text));
    }

    // A recovery begun at now_ms and ready left_ms later. A negative value gives one whose wait is
    // already over.
    StoredRecovery waiting_for(std::int64_t left_ms) const {
        return {"bia@b.co", now_ms, now_ms + left_ms};
    }

    vault::testing::TempDir dir_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    platform::testing::FixedClock clock_{now_ms};
    // Events the view has reported, oldest first. open does not empty it.
    std::vector<ScreenEvent> reports_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<RecoverView> view_;
};

TEST_F(RecoverViewTest, TheCodesStepFollowsItsInputs) {
    open(std::string("<b>x@y.z</b>"), false, std::nullopt);
    view_->controller().go_to_step(RecoverStep::Codes);
    EXPECT_TRUE(shows("Step 2 of 3"));
    // The e-mail is shown as typed, never as markup.
    EXPECT_TRUE(shows("Enter the code we sent to <b>x@y.z</b> and your recovery code."));
    EXPECT_TRUE(shows("It starts with R1-. You saved it when you created the account."));
    EXPECT_EQ(submit_label(), "Start recovery");

    auto* code = element("code");
    type(code, "12345");
    EXPECT_FALSE(submit_enabled());
    // The sixth digit with an empty recovery code asks for it and sends nothing.
    type(code, "6");
    EXPECT_EQ(QApplication::focusWidget(), edit("recovery-code"));
    EXPECT_TRUE(server_->requests().empty());
    // A blank recovery code counts as empty.
    type(edit("recovery-code"), " ");
    EXPECT_FALSE(submit_enabled());
    type(edit("recovery-code"), "R1-x");
    EXPECT_TRUE(submit_enabled());
    // Digits past six are not taken.
    type(code, "7");
    EXPECT_TRUE(submit_enabled());
    // With both inputs filled, this shows that the extra digit does not set off a submit either.
    EXPECT_TRUE(server_->requests().empty());

    // Back keeps the e-mail and clears the error.
    view_->controller().error.emplace(ErrorSpot::Code, "Wrong or expired code.");
    view_->refresh();
    EXPECT_TRUE(shows("Wrong or expired code."));
    QTest::mouseClick(element("back"), Qt::LeftButton);
    EXPECT_EQ(view_->controller().step, RecoverStep::Email);
    EXPECT_EQ(edit("email")->text(), "<b>x@y.z</b>");
    EXPECT_FALSE(shows("Wrong or expired code."));
    EXPECT_TRUE(shows("Step 1 of 3"));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(RecoverViewTest, ErrorsMarkTheirFieldAndTypingClearsThem) {
    open(std::string("ana@b.co"), false, std::nullopt);
    view_->controller().go_to_step(RecoverStep::Codes);
    view_->controller().error.emplace(ErrorSpot::RecoveryCode, "Wrong e-mail or recovery code.");
    view_->refresh();
    EXPECT_EQ(frame("recovery-code")->border(), design::field::FieldBorder::Error);
    EXPECT_TRUE(shows("Wrong e-mail or recovery code."));
    // The error takes the place of the hint.
    EXPECT_FALSE(shows("It starts with R1-. You saved it when you created the account."));
    // The code input leaves a recovery code error alone; its own input clears it.
    type(element("code"), "1");
    EXPECT_TRUE(shows("Wrong e-mail or recovery code."));
    type(edit("recovery-code"), "R");
    EXPECT_FALSE(shows("Wrong e-mail or recovery code."));
    EXPECT_NE(frame("recovery-code")->border(), design::field::FieldBorder::Error);
}

TEST_F(RecoverViewTest, TheNewPasswordStepShowsMismatchAndTheMetersError) {
    // The view gets its pending recovery from open's argument; the file is here so that the end of
    // the test can see whether it was kept.
    std::ofstream(dir_.path() / "recovery.json") << "{}";
    // Ready at now_ms - 60,000, a minute ago, so the screen opens past the wait.
    open(std::nullopt, false, waiting_for(-minute));
    EXPECT_EQ(view_->controller().step, RecoverStep::NewPassword);
    EXPECT_EQ(QApplication::focusWidget(), edit("recovery-code"));
    EXPECT_TRUE(shows("Step 3 of 3"));
    EXPECT_TRUE(shows("Create a new master password"));
    EXPECT_FALSE(shows("It starts with R1-. You saved it when you created the account."));
    EXPECT_EQ(submit_label(), "Recover the account");

    type(edit("password"), "abc");
    // While the password still has the focus, its being too weak is not yet marked.
    EXPECT_NE(frame("password")->border(), design::field::FieldBorder::Error);
    // Leaving the password holding text turns its problem into an error.
    edit("recovery-code")->setFocus();
    EXPECT_TRUE(view_->controller().password_left_filled);
    EXPECT_EQ(frame("password")->border(), design::field::FieldBorder::Error);

    EXPECT_FALSE(shows("The passwords don't match."));
    type(edit("confirmation"), "ab");
    EXPECT_TRUE(shows("The passwords don't match."));
    EXPECT_EQ(frame("confirmation")->border(), design::field::FieldBorder::Error);
    type(edit("confirmation"), "c");
    EXPECT_FALSE(shows("The passwords don't match."));
    // The passwords now match, but the recovery code is still empty and "abc" still has its error.
    EXPECT_FALSE(submit_enabled());

    // Back leaves the screen and keeps the pending recovery.
    QTest::mouseClick(element("back"), Qt::LeftButton);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].kind, ScreenEvent::Kind::RecoveryBack);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "recovery.json"));
}

TEST_F(RecoverViewTest, TheAccountsEmailIsFixedAndTheSubmitHasTheFocus) {
    open(std::string("ana@b.co"), true, std::nullopt);
    EXPECT_EQ(edit("email")->text(), "ana@b.co");
    EXPECT_FALSE(edit("email")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), element("submit"));
    EXPECT_TRUE(submit_enabled());
    EXPECT_EQ(submit_label(), "Send code");
}

TEST_F(RecoverViewTest, TheWaitShowsTimeLeftTheDateAndProgressInTheComputersZone) {
    std::ofstream(dir_.path() / "recovery.json") << "{}";
    // 61 minutes and 1 ms are left. Minutes round up, so 62 of them show as "1h 2min"; rounding
    // down would give "1h 1min". The end falls at 12:46:06 UTC, 9:46 in São Paulo.
    open(std::nullopt, false, waiting_for(61 * minute + 1), "America/Sao_Paulo");
    EXPECT_EQ(view_->controller().step, RecoverStep::Waiting);
    EXPECT_FALSE(element("submit")->isVisible());
    EXPECT_FALSE(element("back")->isVisible());
    EXPECT_TRUE(shows("TIME LEFT"));
    EXPECT_TRUE(shows("1h 2min"));
    EXPECT_TRUE(shows("today, Dec 27, 9:46 AM"));
    EXPECT_TRUE(
        shows("For your safety, it takes 24 hours. You finish it on this computer when the wait "
              "is over."));
    auto* wait = element<design::ProgressBarView>("wait");
    EXPECT_DOUBLE_EQ(wait->percentage(), 0.0);

    // Half-way, a tick later.
    clock_.advance(std::chrono::milliseconds((61 * minute + 1) / 2));
    // Moving the clock redraws nothing by itself; the view reads it again when the scheduler runs
    // its tick.
    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_TRUE(shows("31min"));
    EXPECT_NEAR(wait->percentage(), 50.0, 0.01);

    i18n::apply_ui_language("pt-BR");
    // The change, then the replaced labels' showing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("TEMPO RESTANTE"));
    EXPECT_TRUE(shows("hoje, 27 de dez., 09:46"));
    EXPECT_TRUE(shows("Desistir da recuperação"));
    EXPECT_FALSE(shows("TIME LEFT"));

    // Giving up deletes the stored recovery, while Back on the last step keeps it. Both report
    // RecoveryBack, so the file is what tells them apart.
    QTest::mouseClick(element("give-up"), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "recovery.json"));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].kind, ScreenEvent::Kind::RecoveryBack);
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(RecoverViewTest, StepsArePagesBuiltOnce) {
    open(std::string("ana@b.co"), false, std::nullopt);
    auto* pages = view_->findChild<QStackedLayout*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->count(), 4);
    QLineEdit* recovery_code = edit("recovery-code");
    const auto children = view_->findChildren<QWidget*>().size();
    // Codes comes twice so that a page is also shown again after others. The same input pointer
    // and an unchanged widget count together rule out pages being rebuilt or piling up.
    for (const RecoverStep step :
         {RecoverStep::Codes, RecoverStep::NewPassword, RecoverStep::Email, RecoverStep::Codes}) {
        view_->controller().go_to_step(step);
        view_->refresh();
    }
    EXPECT_EQ(edit("recovery-code"), recovery_code);
    EXPECT_EQ(view_->findChildren<QWidget*>().size(), children);
}

}  // namespace
}  // namespace vorlamen::auth::recover
