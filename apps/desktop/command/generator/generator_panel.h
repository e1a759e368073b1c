#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "command/generator/rules/panel_state.h"
#include "framework/app_globals.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vorlamen::design {
class CheckboxView;
class SegmentedView;
class SliderView;
}  // namespace vorlamen::design
namespace vorlamen::design::kit {
class TextInput;
}

namespace vorlamen::command::generator {

// The options panel ("generator-panel") over a state its owner keeps: the style segments, the
// length slider and its number, the class and look-alike checkboxes, the excluded-characters
// input and the notes. Every edit goes to the owner's `set_recipe`; the owner calls `render`
// after each change. The same widget serves the generator and the item form.
class GeneratorPanel final : public QWidget {
    Q_OBJECT

  public:
    GeneratorPanel(const framework::AppGlobals& globals, GeneratorPanelState& state,
                   RecipeOwner& owner, QWidget* parent = nullptr);

    // Brings every control in line with the state.
    void render();

    [[nodiscard]] design::SliderView* slider() const noexcept { return slider_; }
    [[nodiscard]] design::kit::TextInput* excluded_input() const noexcept { return excluded_; }
    [[nodiscard]] QWidget* excluded_frame() const noexcept { return excluded_frame_; }
    // The focusable controls in tab order: segments, slider, checkboxes shown, then the
    // look-alikes checkbox and the excluded input in the random style.
    [[nodiscard]] std::vector<QWidget*> focus_chain() const;
    // The notes shown, as their texts.
    [[nodiscard]] std::vector<QString> note_texts() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild_style();
    void rebuild_checkboxes();
    void rebuild_notes();
    void paint_excluded_frame();

    const framework::AppGlobals& globals_;
    GeneratorPanelState& state_;
    RecipeOwner& owner_;
    QHBoxLayout* style_row_ = nullptr;
    QPointer<design::SegmentedView> segments_;
    std::optional<vault::PasswordStyle> shown_style_;
    design::SliderView* slider_ = nullptr;
    QLabel* length_ = nullptr;
    // The checkbox cells, wrapping after `checkbox_columns`.
    QGridLayout* checks_grid_ = nullptr;
    std::vector<QPointer<design::CheckboxView>> checkboxes_;
    QWidget* excluded_row_ = nullptr;
    QWidget* excluded_frame_ = nullptr;
    design::kit::TextInput* excluded_ = nullptr;
    std::string shown_excluded_;
    QVBoxLayout* notes_ = nullptr;
    std::vector<QLabel*> note_labels_;
};

}  // namespace vorlamen::command::generator
