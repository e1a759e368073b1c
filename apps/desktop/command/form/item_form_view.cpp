#include "command/form/item_form_view.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "command/form/model/field_labels.h"
#include "design/element_id.h"
#include "design/kit/text_input.h"
#include "framework/app_context.h"
#include "framework/key_context.h"
#include "vault/draft/form_rows.h"

namespace vorlamen::command::form {

namespace {

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Item texts are outside input: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(14);
    label->setFont(font);
    return label;
}

}  // namespace

ItemFormView::ItemFormView(framework::AppContext& context, ItemForm form, QWidget* parent)
    : QWidget(parent), context_(context), form_(std::move(form)) {
    setObjectName(QStringLiteral("item-form"));
    framework::set_key_context(this, "ItemForm");
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rows_scroll_ = new QScrollArea(this);
    rows_scroll_->setObjectName(QStringLiteral("form-rows"));
    rows_scroll_->setWidgetResizable(true);
    rows_scroll_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(rows_scroll_);
    render();
}

ItemFormView::~ItemFormView() = default;

QWidget* ItemFormView::input_widget(InputKey key) const {
    const auto found = widgets_.find(key);
    return found != widgets_.end() ? found->second : nullptr;
}

std::optional<FormFocus> ItemFormView::focused_entry() const {
    const QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
        return std::nullopt;
    }
    for (const auto& [key, widget] : widgets_) {
        if (widget == focused) {
            return FormFocus::input(key);
        }
    }
    return std::nullopt;
}

void ItemFormView::add_row(const QString& label, QWidget* input) {
    auto* row = new QWidget(rows_);
    auto* row_layout = new QVBoxLayout(row);
    row_layout->setContentsMargins(24, 6, 24, 6);
    row_layout->setSpacing(4);
    if (!label.isEmpty()) {
        row_layout->addWidget(plain_label(label, row));
    }
    input->setParent(row);
    row_layout->addWidget(input);
    rows_layout_->addWidget(row);
}

void ItemFormView::rebuild_inputs() {
    widgets_.clear();
    delete rows_;
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("form-body"));
    rows_layout_ = new QVBoxLayout(rows_);
    rows_layout_->setContentsMargins(0, 12, 0, 12);
    rows_layout_->setSpacing(0);

    const auto line_input = [this](const FormInput& input) {
        auto* edit = new design::kit::TextInput;
        edit->setObjectName(design::element_id("input", input.key.value));
        const InputKey key = input.key;
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& typed) {
            form_.store_typed_text(key, typed.toStdString());
        });
        widgets_[key] = edit;
        return edit;
    };

    QWidget* title = line_input(form_.title_input);
    title->setObjectName(QStringLiteral("title"));
    add_row(QString(), title);

    const auto add_field = [&](vault::FieldId id) {
        const auto found = form_.inputs.find(id);
        if (found != form_.inputs.end()) {
            add_row(qtext(field_label(id, form_.company)), line_input(found->second));
        }
    };
    const auto entity =
        form_.company ? vault::IdentityEntity::Company : vault::IdentityEntity::Person;
    for (const vault::FormRow row : vault::rows_of_kind(form_.kind, entity)) {
        const auto number = std::to_underlying(row);
        if (number <= std::to_underlying(vault::FieldId::Ssid)) {
            add_field(static_cast<vault::FieldId>(number));
            continue;
        }
        switch (row) {
            case vault::FormRow::NameRow:
                add_field(vault::FieldId::FirstName);
                add_field(vault::FieldId::MiddleName);
                add_field(vault::FieldId::LastName);
                break;
            case vault::FormRow::Websites:
                for (const SiteInput& site : form_.site_inputs) {
                    add_row(qtext(field_label(vault::FieldId::Urls, false)),
                            line_input(site.input));
                }
                break;
            case vault::FormRow::CustomFieldsAndNote: {
                auto* notes = new QPlainTextEdit;
                notes->setObjectName(QStringLiteral("notes"));
                notes->setTabChangesFocus(true);
                const InputKey key = form_.notes_input.key;
                widgets_[key] = notes;
                connect(notes, &QPlainTextEdit::textChanged, this, [this, notes, key] {
                    form_.store_typed_text(key, notes->toPlainText().toStdString());
                });
                const bool note_first = form_.kind == vault::ContentKind::SecureNote;
                if (note_first) {
                    add_row(qtext(field_label(vault::FieldId::Notes, false)), notes);
                }
                for (const CustomFieldRow& custom : form_.custom_inputs) {
                    add_row(QString(), line_input(custom.name));
                    add_row(QString(), line_input(custom.value));
                }
                if (!note_first) {
                    add_row(qtext(field_label(vault::FieldId::Notes, false)), notes);
                }
                break;
            }
            default:
                break;
        }
    }
    rows_layout_->addStretch(1);
    rows_scroll_->setWidget(rows_);
    // Tab follows the focus order.
    QWidget* previous = nullptr;
    for (const FormFocus& entry : form_.focus_order()) {
        QWidget* next = input_widget(entry.key);
        if (entry.target != FormFocus::Target::Input || next == nullptr) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, next);
        }
        previous = next;
    }
    built_generation_ = form_.inputs_generation;
}

void ItemFormView::render() {
    if (built_generation_ != form_.inputs_generation) {
        rebuild_inputs();
    }
    for (const auto& [key, widget] : widgets_) {
        const FormInput* input = form_.input(key);
        if (input == nullptr) {
            continue;
        }
        const QString text = qtext(input->text.view());
        if (auto* line = qobject_cast<design::kit::TextInput*>(widget)) {
            line->set_masked(input->masked);
            line->setPlaceholderText(qtext(input->placeholder));
            if (line->text() != text) {
                const QSignalBlocker quiet(line);
                line->setText(text);
            }
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
            if (notes->toPlainText() != text) {
                const QSignalBlocker quiet(notes);
                notes->setPlainText(text);
            }
        }
    }
    apply_pending_focus();
}

void ItemFormView::apply_pending_focus() {
    if (!form_.pending_focus || !isVisible()) {
        return;
    }
    if (QWidget* target = input_widget(form_.pending_focus->key)) {
        target->setFocus(Qt::OtherFocusReason);
    }
    form_.pending_focus.reset();
}

void ItemFormView::focus() {
    form_.refocus(focused_entry());
    apply_pending_focus();
}

void ItemFormView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    apply_pending_focus();
}

}  // namespace vorlamen::command::form
