#pragma once

// Parts of the authentication screens that change in place on a refresh: a labelled field whose
// label, invalid look and line below follow the state, and a text line that may be hidden.

#include <QString>
#include <QWidget>

#include <optional>

#include "design/field.h"
#include "design/kit/button.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"

namespace vorlamen::auth {

// The kind of the line under a field.
enum class LineKind { Muted, Error };

// A line of 14 px text in the muted or the error colour, hidden while it has no text.
class TextLine final : public QWidget {
    Q_OBJECT

  public:
    explicit TextLine(framework::AppContext& context, QWidget* parent = nullptr);
    // Shows `text` in `kind`'s colour, or hides the line; nothing is redone when unchanged.
    void show_text(const std::optional<QString>& text, LineKind kind);
    [[nodiscard]] const QString& text() const;
    [[nodiscard]] LineKind kind() const noexcept { return kind_; }

  private:
    framework::AppContext& context_;
    design::TextLabel* label_ = nullptr;
    LineKind kind_ = LineKind::Muted;
};

// `labelled_field` kept for refreshes: the label's text and colour, the field's invalid look and
// the line under it change in place.
class LabelledField final {
  public:
    LabelledField(framework::AppContext& context, const QString& label, design::field::Field field,
                  bool with_line);
    [[nodiscard]] QWidget* widget() const noexcept { return box_; }
    [[nodiscard]] design::field::FieldView* field() const noexcept { return field_; }
    [[nodiscard]] TextLine* line() const noexcept { return line_; }

    void set_label(const QString& label);
    void set_invalid(bool invalid);

  private:
    void rebuild_label();

    framework::AppContext& context_;
    QWidget* box_ = nullptr;
    design::TrackedText* label_ = nullptr;
    design::field::FieldView* field_ = nullptr;
    TextLine* line_ = nullptr;
    QString label_text_;
    bool invalid_ = false;
};

// Gives a `main_button` or `design_button` the tracked `label` and the enabled state, redoing
// only what changed.
void set_button_label(design::kit::Button& button, const QString& label, bool enabled);

// The label a design button shows ("" without one).
[[nodiscard]] QString button_label(const design::kit::Button& button);

// Chains the keyboard focus through the enabled controls shown in `root` in reading order: the
// order of its layouts, columns top to bottom and rows start to end, whatever order the controls
// were made or rebuilt in. Controls outside any layout keep their place in the chain.
void set_reading_focus_order(QWidget& root);

// Whether the kit's current theme is dark.
[[nodiscard]] bool kit_theme_dark(const framework::AppGlobals& globals);

}  // namespace vorlamen::auth
