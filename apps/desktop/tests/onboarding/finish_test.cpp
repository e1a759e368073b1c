// Finishing through the shell's onboarding window: the controller's finish reaches the window's
// opener once, which counts "onboarding_finished", clears "onboardingPending" and opens the
// command window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/usage_events.h"
#include "app/first_window.h"
#include "app/shell.h"
#include "base/globals/window_globals.h"
#include "base/prefs/prefs.h"
#include "design/start_up.h"
#include "framework/testing/fake_scheduler.h"
#include "onboarding/onboarding.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::onboarding {
namespace {

// A widget holding a controller, as the view does.
class HeldController : public QWidget {
  public:
    // Moves the window's callback into the controller's ports, so a finish in the controller goes
    // straight to whoever opened the window. The controller is a member and ends with this widget.
    HeldController(framework::AppContext& context, const shell::OnboardingStart& start,
                   std::function<void()> finished)
        : controller_(initial_onboarding(context, start), ports(std::move(finished)),
                      context.scheduler(), this) {}
    OnboardingController& controller() { return controller_; }

  private:
    // Static, because it runs in the initialiser list before controller_ exists. It fills the
    // finished port alone and drops the OnboardingFinished value, as the window's callback takes
    // no argument.
    static OnboardingPorts ports(std::function<void()> finished) {
        OnboardingPorts ports;
        ports.finished = [finished = std::move(finished)](OnboardingFinished) { finished(); };
        return ports;
    }
    OnboardingController controller_;
};

class FinishTest : public ::testing::Test {
  protected:
    FinishTest() {
        // Set first, so that all the steps after it already run with the temporary data folder.
        environment_.set("VORLAMEN_APP_DATA_DIR", data_.path().string());
        design::start_design(context_);
        install_session(context_);
        shell::ShellHooks hooks;
        // The hook keeps a pointer to the view it hands to the shell, which is how the test
        // reaches the controller inside the window. The fixture does not delete view_ itself.
        hooks.onboarding_view = [this](framework::AppContext& context,
                                       const shell::OnboardingStart& start,
                                       std::function<void()> finished) -> QWidget* {
            view_ = new HeldController(context, start, std::move(finished));
            return view_;
        };
        context_.globals().set(std::move(hooks));
    }
    // Deletes the windows in the destructor's body, while context_ and scheduler_ still exist;
    // members are destroyed after it.
    ~FinishTest() override {
        for (QWidget* window : shell::app_windows(context_.globals())) {
            delete window;
        }
    }

    Prefs prefs() const { return load_prefs(settings_path(data_.path())); }

    vault::testing::TempDir data_;
    platform::testing::ScopedEnvironment environment_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    HeldController* view_ = nullptr;
};

TEST_F(FinishTest, OpenMyKeyringCountsOnceSavesAndOpensTheCommandWindow) {
    std::vector<std::string> events;
    // The sink keeps the event's name alone and writes to a local vector by reference, so usage
    // events are switched off again before the test ends.
    ASSERT_TRUE(install_usage_sink(
        UsageSink{[&](nlohmann::ordered_json event) { events.push_back(event["event"]); },
                  "00000000-0000-4000-8000-000000000000"}));
    set_usage_events_enabled(true);
    // Saved as true beforehand, so that a false read later must come from finishing and not from a
    // default or a missing file.
    Prefs pending;
    pending.onboarding_pending = true;
    ASSERT_TRUE(save_prefs(pending, settings_path(data_.path())));

    shell::open_onboarding_window(context_);
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(shell::onboarding_window_open(context_.globals()));
    // Without an import opener the list starts at Extension.
    EXPECT_EQ(view_->controller().state().steps.front(), OnboardingStep::Extension);

    // Finishing twice in a row must still leave a single event in the list.
    view_->controller().go_to_vault();
    view_->controller().go_to_vault();
    set_usage_events_enabled(false);
    EXPECT_EQ(events, std::vector<std::string>{"onboarding_finished"});
    EXPECT_FALSE(prefs().onboarding_pending);
    EXPECT_NE(shell::command_window(context_.globals()), nullptr);
    // A deferred deletion needs an event loop to take effect and none runs here, so it is
    // delivered by hand before asking whether the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shell::onboarding_window_open(context_.globals()));
}

}  // namespace
}  // namespace vorlamen::onboarding
