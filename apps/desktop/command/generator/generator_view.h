#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "command/child_view.h"
#include "command/generator/generator.h"
#include "command/generator/generator_panel.h"
#include "command/generator/password_text.h"
#include "framework/app_context.h"

class QLabel;

namespace vorlamen::design::kit {
class Button;
}

namespace vorlamen::command::generator {

// The generator view ("generator", key context "Generator"): the header with back and pin, the
// password with its strength or "Copied", the options panel and the three footer buttons. It
// owns its controller and reports to the command window through `on_event`.
class GeneratorView final : public QWidget {
    Q_OBJECT

  public:
    GeneratorView(framework::AppContext& context, bool pinned,
                  std::function<void(GeneratorEvent)> on_event, QWidget* parent = nullptr,
                  platform::RandomSource& random = platform::system_random());

    [[nodiscard]] Generator& controller() noexcept { return *controller_; }
    [[nodiscard]] GeneratorPanel* panel() const noexcept { return panel_; }
    [[nodiscard]] PasswordText* password_text() const noexcept { return password_; }
    [[nodiscard]] QLabel* status() const noexcept { return status_; }
    // The strength's colour as last drawn.
    [[nodiscard]] QColor status_colour() const;
    void set_pinned(bool pinned);
    // Redraws from the controller.
    void render();
    // Gives the focus to the length slider.
    void focus_slider();

  private:
    void install_actions();
    void emit_event(GeneratorEvent event);
    void move_focus(int step);
    [[nodiscard]] design::kit::Button* footer_button(const char* id, const QString& label,
                                                     const framework::Action& action);

    framework::AppContext& context_;
    std::unique_ptr<Generator> controller_;
    std::function<void(GeneratorEvent)> on_event_;
    PasswordText* password_ = nullptr;
    QLabel* status_ = nullptr;
    GeneratorPanel* panel_ = nullptr;
    design::kit::Button* pin_ = nullptr;
    design::kit::Button* another_ = nullptr;
};

// The generator as the command window's kind-5 child view.
class GeneratorPage final : public ChildView {
  public:
    explicit GeneratorPage(GeneratorView* view) : view_(view) {}
    ~GeneratorPage() override { delete view_.data(); }
    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::Generator; }
    [[nodiscard]] QWidget* widget() override { return view_; }
    void focus() override;
    [[nodiscard]] GeneratorView* view() const noexcept { return view_; }

  private:
    QPointer<GeneratorView> view_;
};

}  // namespace vorlamen::command::generator
