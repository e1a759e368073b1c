/*
 * Lets a test play both the user and the world around one onboarding controller. `make` gives the
 * controller pointers to the fixture's inputs and recorder, and ports that read and write the
 * fixture's fields, so a test steers by setting a field and checks by reading one. An answer that
 * takes time needs two moves: fulfil the promise the port stored, then call `drain` so that its
 * continuation runs. The logs and counters belong to the fixture and go on over several calls of
 * `make`.
 */
#pragma once

// Fake ports of the onboarding controller and a fixture that owns a controller over them: every
// call the controller makes is recorded, and the chooser's and give-copy's answers are promises
// the test fulfils.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/i18n/translate.h"
#include "framework/future.h"
#include "framework/testing/fake_scheduler.h"
#include "onboarding/onboarding.h"
#include "session/backup/backup_state.h"
#include "tests/onboarding/own_code_items.h"

namespace vorlamen::onboarding::testing {

// `focus` raises a count and sets a flag. Nothing here clears the flag, so a test that needs an
// input without focus sets `has_focus_` itself.
class FakeEmail final : public EmailInput {
  public:
    [[nodiscard]] std::string text() const override { return text_; }
    [[nodiscard]] bool has_focus() const override { return has_focus_; }
    void focus() override {
        ++focused_;
        has_focus_ = true;
    }

    std::string text_;
    bool has_focus_ = false;
    int focused_ = 0;
};

// Writes into a log it doesn't own, which the fixture's `focus_view` port writes to as well. That
// way one list shows the order of calls across both. The log has to outlive the recorder.
class FakeRecorder final : public RecorderPort {
  public:
    explicit FakeRecorder(std::vector<std::string>& log) : log_(log) {}
    [[nodiscard]] bool recording() const override { return recording_; }
    [[nodiscard]] shell::shortcut::SetShortcutOutcome status() const override { return status_; }
    void start_recording() override {
        log_.push_back("start recording");
        recording_ = true;
        // A new recording begins without the error of an earlier try.
        status_ = shell::shortcut::SetShortcutOutcome::Saved;
    }
    void cancel_recording() override {
        log_.push_back("cancel recording");
        recording_ = false;
    }
    void reset_shortcut() override {
        log_.push_back("reset shortcut");
        recording_ = false;
    }

    bool recording_ = false;
    shell::shortcut::SetShortcutOutcome status_ = shell::shortcut::SetShortcutOutcome::Saved;

  private:
    std::vector<std::string>& log_;
};

// Runs the main thread's queued events, so that continuations of fulfilled futures run.
inline void drain() {
    // A continuation may queue further events, so one pass might not reach the end of a chain.
    // Five passes keep the wait bounded.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The leading `::` picks GoogleTest's namespace, since a bare `testing` here would name the
// enclosing onboarding one.
class ControllerFixture : public ::testing::Test {
  protected:
    // The locale isn't part of the fixture and outlasts a test. It is set before and after, so a
    // test that switches to Portuguese doesn't change the texts of the next.
    ControllerFixture() { i18n::set_current_locale("en"); }
    ~ControllerFixture() override { i18n::set_current_locale("en"); }

    // A new controller on `steps` (replacing any earlier one), at Welcome.
    OnboardingController& make(std::vector<OnboardingStep> steps) {
        // The old controller goes before the owner it was given, and both are gone before the new
        // one is built.
        view_.reset();
        owner_ = std::make_unique<QObject>();
        Onboarding state;
        state.steps = std::move(steps);
        state.browsers = placeholder_browsers();
        state.account_key_email = &key_email_;
        state.recovery_code_email = &code_email_;
        state.recorder = &recorder_;
        view_ = std::make_unique<OnboardingController>(std::move(state), ports(), scheduler_,
                                                       owner_.get());
        return *view_;
    }

    // The lambdas capture `this` and write to the fixture's fields, so the ports must not be
    // called after the fixture is gone.
    OnboardingPorts ports() {
        OnboardingPorts ports;
        ports.choose_file = [this] {
            auto [promise, future] = framework::make_promise<std::vector<std::filesystem::path>>();
            choosers_.push_back(std::move(promise));
            // A structured binding isn't moved implicitly on return, so the move has to be written
            // out.
            return std::move(future);
        };
        ports.open_import = [this](const std::filesystem::path& path) { opened_.push_back(path); };
        ports.give_copy = [this](const vault::ItemId& item, std::string email) {
            give_copy_calls_.emplace_back(item, std::move(email));
            auto [promise, future] = framework::make_promise<InviteResult>();
            give_copies_.push_back(std::move(promise));
            return std::move(future);
        };
        ports.own_email = [this] { return own_email_; };
        ports.backup_state = [this]() -> const backup::State* {
            // Points into the optional itself: edits to `backup_` show at once, and resetting it
            // leaves earlier pointers dangling.
            return backup_ ? &*backup_ : nullptr;
        };
        ports.paired_kinds = [this] {
            ++paired_reads_;
            return paired_;
        };
        ports.current_shortcut = [this] { return shortcut_; };
        ports.install = [this](shell::BrowserKind kind, std::span<const BrowserEntry> browsers) {
            // A span only refers to the caller's list, so the entries are copied to be there when
            // the test looks.
            installs_.emplace_back(kind,
                                   std::vector<BrowserEntry>(browsers.begin(), browsers.end()));
        };
        ports.focus_view = [this] { log_.push_back("focus view"); };
        ports.changed = [this] { ++changed_; };
        ports.finished = [this](OnboardingFinished) { ++finished_; };
        return ports;
    }

    // A backup state with the account's own code items of both kinds.
    void give_own_items() {
        backup_ = backup_with_own_items({SpareKeyKind::AccountKey, SpareKeyKind::RecoveryCode});
    }

    // The current step's page.
    StepPageDrawing page() {
        PageDrawing drawn = render_page(*view_);
        EXPECT_TRUE(std::holds_alternative<StepPageDrawing>(drawn));
        // `EXPECT_TRUE` notes the failure but doesn't leave the function. On Welcome an empty
        // drawing is returned, where `std::get` would throw.
        return std::holds_alternative<StepPageDrawing>(drawn) ? std::get<StepPageDrawing>(drawn)
                                                              : StepPageDrawing{};
    }

    // The view goes, as when its window closes: its owner first, then the controller.
    void drop_view() {
        owner_.reset();
        view_.reset();
    }

    // The qualified name calls the free function; a bare `drain()` would call this one again
    // without end.
    static void drain() { testing::drain(); }

    // Members are destroyed in reverse order. `view_` and `owner_` stand last, so they go before
    // the scheduler, the inputs, the recorder and the fields that the ports use. Keep them at the
    // end.
    framework::testing::FakeScheduler scheduler_;
    std::vector<std::string> log_;
    FakeEmail key_email_;
    FakeEmail code_email_;
    FakeRecorder recorder_{log_};
    std::vector<framework::Promise<std::vector<std::filesystem::path>>> choosers_;
    std::vector<std::filesystem::path> opened_;
    std::vector<std::pair<vault::ItemId, std::string>> give_copy_calls_;
    std::vector<framework::Promise<InviteResult>> give_copies_;
    std::string own_email_;
    std::optional<backup::State> backup_;
    std::vector<shell::BrowserKind> paired_;
    int paired_reads_ = 0;
    std::optional<StoredShortcut> shortcut_;
    std::vector<std::pair<shell::BrowserKind, std::vector<BrowserEntry>>> installs_;
    int changed_ = 0;
    int finished_ = 0;
    std::unique_ptr<QObject> owner_;
    std::unique_ptr<OnboardingController> view_;
};

}  // namespace vorlamen::onboarding::testing
