#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

#include "onboarding/onboarding.h"
#include "onboarding/view/envelope_label_image.h"
#include "onboarding/view/onboarding_view.h"
#include "shared/shortcut/recorder.h"

namespace vorlamen::onboarding {

namespace {

// The controller's recorder over the shell's focusable `Recorder`, a child of the view.
class ShellRecorder final : public RecorderPort {
  public:
    explicit ShellRecorder(framework::AppContext& context)
        : recorder_(new shell::shortcut::Recorder(context)) {}
    // Ends a recording and drops the recorder before the view it redraws goes.
    ~ShellRecorder() override {
        if (!recorder_.isNull()) {
            QObject::disconnect(recorder_.data(), nullptr, nullptr, nullptr);
            delete recorder_.data();
        }
    }

    // Puts the recorder in `view`, so the keys typed while it records reach the view's filter,
    // and redraws the view at each of its changes.
    void attach(OnboardingView& view) {
        recorder_->setParent(&view);
        recorder_->setFixedSize(1, 1);
        recorder_->move(-1, -1);
        recorder_->show();
        QObject::connect(recorder_.data(), &shell::shortcut::Recorder::changed, &view,
                         [&view] { view.refresh(); });
    }

    [[nodiscard]] bool recording() const override {
        return !recorder_.isNull() && recorder_->recording();
    }
    [[nodiscard]] shell::shortcut::SetShortcutOutcome status() const override {
        return recorder_.isNull() ? shell::shortcut::SetShortcutOutcome::Saved
                                  : recorder_->status();
    }
    void start_recording() override {
        if (!recorder_.isNull())
            recorder_->start_recording();
    }
    void cancel_recording() override {
        if (!recorder_.isNull())
            recorder_->cancel_recording();
    }
    void reset_shortcut() override {
        if (!recorder_.isNull())
            recorder_->reset_shortcut();
    }

  private:
    QPointer<shell::shortcut::Recorder> recorder_;
};

}  // namespace

QWidget* make_onboarding_view(framework::AppContext& context, const shell::OnboardingStart& start,
                              std::function<void()> finished) {
    OnboardingPorts ports = program_ports(context);
    ports.finished = [finished = std::move(finished)](OnboardingFinished) mutable {
        if (finished) {
            std::exchange(finished, nullptr)();
        }
    };
    auto recorder = std::make_unique<ShellRecorder>(context);
    ShellRecorder* shell_recorder = recorder.get();
    auto* view =
        new OnboardingView(context, initial_onboarding(context, start), std::move(ports),
                           context.scheduler(), std::move(recorder), &rasterise_envelope_label);
    shell_recorder->attach(*view);

    // Browser detection runs once per window, off the main thread; a result for a view that is
    // gone is dropped.
    const QPointer<OnboardingView> guarded(view);
    std::move(context.pool().run([] { return detect_browsers(); }))
        .then(view,
              [guarded](framework::TaskResult<std::vector<BrowserEntry>> found) {
                  if (!guarded.isNull() && found) {
                      guarded->controller().set_browsers(std::move(*found));
                  }
              })
        .detach();
    return view;
}

}  // namespace vorlamen::onboarding
