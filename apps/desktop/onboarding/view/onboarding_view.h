#pragma once

// The onboarding window's content: the welcome page and the step pages, drawn from the
// controller's plain drawings. A page's widgets are built when the step changes; any other
// notice updates them in place, so the e-mail inputs keep their text, caret and focus.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/app_context.h"
#include "framework/scheduler.h"
#include "framework/subscription.h"
#include "onboarding/core/onboarding_start.h"
#include "onboarding/drawings.h"
#include "onboarding/onboarding.h"

namespace vorlamen::design::kit {
class Button;
class TextInput;
}  // namespace vorlamen::design::kit

namespace vorlamen::onboarding {

// Rasterises the envelope label's document; `rasterise_envelope_label` in the program.
using LabelRasteriser = std::function<QImage(std::string_view svg)>;

class OnboardingView final : public QWidget {
    Q_OBJECT

  public:
    // Makes the view over `state` with `ports` (their `choose_file`, `focus_view` and `changed`
    // are the view's own and replaced). `recorder`, when given, serves the Shortcut step and
    // lives as long as the view. The envelope label is made with `rasterise`, at most once.
    OnboardingView(framework::AppContext& context, Onboarding state, OnboardingPorts ports,
                   framework::Scheduler& scheduler, std::unique_ptr<RecorderPort> recorder,
                   LabelRasteriser rasterise, QWidget* parent = nullptr);
    ~OnboardingView() override;

    [[nodiscard]] OnboardingController& controller() noexcept { return *controller_; }

    // Draws the controller's state again: a new page when the step changed, else in place.
    void refresh();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A view made before its window shows gives the page's way on the focus then.
    void showEvent(QShowEvent* event) override;

  private:
    struct Page;
    struct KeeperRow;

    void build_page(const PageDrawing& drawing);
    // Focuses the page's Start or Continue button, when one is shown and enabled.
    void focus_way_on();
    void update_page(const StepPageDrawing& drawing);
    [[nodiscard]] QWidget* build_welcome(const WelcomeDrawing& drawing);
    [[nodiscard]] QWidget* build_step(const StepPageDrawing& drawing);
    [[nodiscard]] QWidget* build_body(const StepBody& body);
    [[nodiscard]] QWidget* build_import(const ImportBody& body);
    [[nodiscard]] QWidget* build_extension(const ExtensionBody& body);
    [[nodiscard]] QWidget* build_shortcut(const ShortcutBody& body);
    [[nodiscard]] QWidget* build_keeper(const KeeperStepDrawing& drawing);
    void update_keeper(const KeeperStepDrawing& drawing);
    void ensure_envelope_label();
    void choose_file_dialog(std::shared_ptr<void> answer);
    [[nodiscard]] bool inside(QObject* watched) const;

    framework::AppContext& context_;
    LabelRasteriser rasterise_;
    std::unique_ptr<RecorderPort> recorder_;
    std::unique_ptr<EmailInput> account_key_port_;
    std::unique_ptr<EmailInput> recovery_code_port_;
    design::kit::TextInput* account_key_email_ = nullptr;
    design::kit::TextInput* recovery_code_email_ = nullptr;
    std::unique_ptr<OnboardingController> controller_;
    std::unique_ptr<Page> page_;
    QWidget* title_bar_ = nullptr;
    bool refreshing_ = false;
    framework::Subscription modifier_presses_;
};

// The view the program's onboarding window holds, for `start`: its steps (Import only while an
// `ImportFileOpener` is installed), the program's ports, the shortcut recorder and the browser
// detection started at once. `finished` is called once, when the user completes it.
[[nodiscard]] QWidget* make_onboarding_view(framework::AppContext& context,
                                            const shell::OnboardingStart& start,
                                            std::function<void()> finished);

}  // namespace vorlamen::onboarding
