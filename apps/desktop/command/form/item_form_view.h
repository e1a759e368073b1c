#pragma once

// The item form on screen: the command window's kind-6 child view. It holds the form's state,
// binds one text input to each of its inputs and sends edits back keyed by their `InputKey`. The
// widgets are made anew only when `ItemForm::build_fields` changed the inputs.

#include <QWidget>

#include <map>
#include <optional>

#include "command/child_view.h"
#include "command/form/item_form.h"

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace vorlamen::framework {
class AppContext;
}

namespace vorlamen::command::form {

class ItemFormView final : public QWidget, public ChildView {
    Q_OBJECT

  public:
    ItemFormView(framework::AppContext& context, ItemForm form, QWidget* parent = nullptr);
    ~ItemFormView() override;

    [[nodiscard]] ChildViewKind kind() const override { return ChildViewKind::ItemForm; }
    [[nodiscard]] QWidget* widget() override { return this; }
    // `refocus_form`: keeps a focus inside the focus order, else takes the first field.
    void focus() override;

    [[nodiscard]] ItemForm& form() noexcept { return form_; }
    [[nodiscard]] const ItemForm& form() const noexcept { return form_; }
    // The scroll area of the rows ("form-rows").
    [[nodiscard]] QScrollArea* rows_scroll() const noexcept { return rows_scroll_; }
    // The widget bound to `key`, or null.
    [[nodiscard]] QWidget* input_widget(InputKey key) const;
    // The focus entry of the widget that has the keyboard focus, or none.
    [[nodiscard]] std::optional<FormFocus> focused_entry() const;

    // Brings the widgets in line with the form: new widgets after a `build_fields`, else the
    // texts, placeholders and masking; then the recorded focus once shown.
    void render();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void rebuild_inputs();
    void add_row(const QString& label, QWidget* input);
    void apply_pending_focus();

    framework::AppContext& context_;
    ItemForm form_;
    QScrollArea* rows_scroll_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rows_layout_ = nullptr;
    std::map<InputKey, QWidget*> widgets_;
    std::optional<std::uint64_t> built_generation_;
};

}  // namespace vorlamen::command::form
