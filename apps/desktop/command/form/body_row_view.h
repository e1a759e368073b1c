/*
 * Declares the state one row keeps between frames: the port to the form, the part and row it
 * stands for, and bare pointers to child widgets. The pointers start null, so one that has not
 * been set can be told from one that has. Control comes in through `update_row`, and goes back out
 * through closures made by `run`, which step the form and then tell the port.
 */
#pragma once

// One row of the form's body: built for its part when its key first appears, refreshed from
// each frame after.

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command/form/chips/chips.h"
#include "command/form/form_frame.h"
#include "command/form/form_row_widgets.h"
#include "command/form/form_rows_view.h"
#include "command/form/form_view_port.h"
#include "command/generator/password_text.h"
#include "design/kit/button.h"

namespace vorlamen::command::form {

class BodyRowView final : public QWidget {
  public:
    BodyRowView(FormViewPort& port, const BodyRow& row, QWidget* parent);
    void update_row(const BodyRow& row, const FormBody& body);
    [[nodiscard]] QWidget* tag_pill() const noexcept { return tag_pill_; }

  private:
    [[nodiscard]] ItemForm& form() { return port_.form(); }
    [[nodiscard]] const framework::AppGlobals& globals() { return port_.context().globals(); }
    // A handler ran: redraw.
    template <class F>
    auto run(F step) {
        // The closure keeps its own copy of `step` and looks the form up when it fires, not when
        // it is made. It captures `this`, so it must not outlive the row. `changed` comes last, so
        // that the port hears of it with the step already applied.
        return [this, step] {
            step(form());
            port_.changed();
        };
    }
    QHBoxLayout* labelled_row(Qt::Alignment caption_alignment = Qt::AlignVCenter);
    void set_caption(const BodyRow& row);
    FieldBox* field_box(InputKey key, QWidget* parent, std::optional<int> width);

    void field_control(vault::FieldId id);
    void update_field(const BodyRow& row, const FormBody& body);
    void build_closing();
    void update_closing();

    // Held by reference, so the port has to outlive the row.
    FormViewPort& port_;
    BodyPart part_;
    BodyRow shown_;
    bool caption_shown_ = false;
    QLabel* caption_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* second_text_ = nullptr;
    FieldBox* box_ = nullptr;
    std::vector<FieldBox*> boxes_;
    std::vector<chips::ChoiceChip*> chips_;
    QWidget* generate_ = nullptr;
    QLabel* brand_ = nullptr;
    QWidget* country_ = nullptr;
    QLabel* country_flag_ = nullptr;
    QLabel* country_code_ = nullptr;
    std::string country_shown_;
    generator::PasswordText* password_ = nullptr;
    QLabel* strength_ = nullptr;
    QLabel* options_label_ = nullptr;
    QWidget* passkey_plain_ = nullptr;
    QWidget* passkey_question_ = nullptr;
    design::kit::Button* hide_ = nullptr;
    FlowLine* flow_ = nullptr;
    std::map<std::string, QWidget*> tag_chips_;
    std::vector<std::string> tag_order_;
    QWidget* tag_pill_ = nullptr;
    FieldBox* tag_box_ = nullptr;
};

}  // namespace vorlamen::command::form
