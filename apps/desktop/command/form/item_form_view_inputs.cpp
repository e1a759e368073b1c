// The view's inputs: one widget per input key, made on first use, their texts written from the
// form and read back into it, and their focus, change and blur events.

#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "command/form/item_form_view.h"
#include "command/form/item_form_view_ports.h"
#include "command/form/typed_input.h"
#include "design/element_id.h"
#include "design/kit/text_input.h"

namespace vorlamen::command::form {

using vault::FieldId;

namespace {

// The text of an edit as the form stores it; the UTF-8 copy is wiped.
template <class F>
void with_utf8(const QString& text, F use) {
    // `bytes` is the sole owner of its buffer, so the fill below overwrites the very copy that
    // `use` was shown. The view passed to `use` dies with this call: a callback must copy what it
    // wants to keep, as the callers do.
    QByteArray bytes = text.toUtf8();
    use(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    bytes.fill('\0');
}

// A line edit given its text puts the cursor at the end, so a text longer than its box shows
// its end; one the user is not in shows its start.
void show_start(QLineEdit& line) {
    if (!line.hasFocus()) {
        line.setCursorPosition(0);
    }
}

// The two casts cover the two widget kinds `make_input` builds. A null or foreign widget gives an
// empty string.
QString text_of(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        return line->text();
    }
    if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
        return notes->toPlainText();
    }
    return {};
}

}  // namespace

// A plain lookup that makes nothing; `place_input` is where a missing widget is built.
QWidget* ItemFormView::input_widget(InputKey key) const {
    const auto found = widgets_.find(key);
    return found != widgets_.end() ? found->second : nullptr;
}

// Matches the focused widget against the inputs, then the options button by object name, then the
// generator panel's controls, then the view itself. A focus on another button, or outside the
// form, gives none.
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
    if (focused->objectName() == QStringLiteral("generator-options")) {
        return FormFocus::of(FormFocus::Target::OptionsButton);
    }
    if (const std::vector<QWidget*> controls = panel_controls(); !controls.empty()) {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i] == focused) {
                // The index is the place in `panel_controls()`, which is cut to
                // `generator_panel_controls`; the second control of the chain gives 1.
                return FormFocus{FormFocus::Target::PanelControl, {}, static_cast<std::uint8_t>(i)};
            }
        }
    }
    if (focused == this) {
        return FormFocus::of(FormFocus::Target::Form);
    }
    return std::nullopt;
}

// Builds the widget under `stash_` and records it in `widgets_`; `place_input` then moves it into
// its row. Call it only for a key without a widget, since the map entry is overwritten.
QWidget* ItemFormView::make_input(InputKey key) {
    QWidget* made = nullptr;
    if (key == form_.notes_input.key) {
        auto* notes = new QPlainTextEdit(stash_);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setTabChangesFocus(true);
        notes->setFrameShape(QFrame::NoFrame);
        notes->setStyleSheet(QStringLiteral("background: transparent;"));
        QFont font(QStringLiteral("Rubik"));
        font.setPixelSize(14);
        notes->setFont(font);
        // `textChanged` also fires when the program sets the text, so `writing_` keeps the fill in
        // `sync_inputs` from coming back as typing.
        connect(notes, &QPlainTextEdit::textChanged, this, [this, key] {
            if (!writing_) {
                on_input_event(key, InputEvent::Change);
            }
        });
        made = notes;
    } else {
        auto* edit = new design::kit::TextInput(stash_);
        edit->setObjectName(key == InputKey::title() ? QStringLiteral("title")
                                                     : design::element_id("input", key.value));
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        QFont font(QStringLiteral("Rubik"));
        font.setPixelSize(14);
        edit->setFont(font);
        // `textEdited` fires only for the user's own edits, not for `setText`, so no `writing_`
        // check is needed here.
        connect(edit, &QLineEdit::textEdited, this,
                [this, key] { on_input_event(key, InputEvent::Change); });

        made = edit;
    }
    made->setProperty("form-input", true);
    widgets_[key] = made;
    ++inputs_made_;
    return made;
}

QWidget* ItemFormView::place_input(InputKey key, QWidget* parent) {
    QWidget* widget = input_widget(key);
    if (widget == nullptr) {
        widget = make_input(key);
    }
    // Reparenting hides a widget and costs it the focus, so it is done only when the parent really
    // differs; the `show` below undoes the hiding.
    if (widget->parentWidget() != parent) {
        widget->setParent(parent);
    }
    widget->show();
    return widget;
}

// The form is written first, then the line edit if there is one. For example, 40,000 ASCII
// characters go into the form, the line edit keeps 32,767, the sizes differ, and the form is
// rewritten with those 32,767.
bool ItemFormView::set_input_text(InputKey key, std::string_view text) {
    FormInput* input = form_.input(key);
    if (input == nullptr) {
        return false;
    }
    input->text = vault::SecretString(text);
    auto* line = qobject_cast<QLineEdit*>(input_widget(key));
    // No line edit: the input has no widget yet, or it is the notes box. The form already holds
    // the text, and `sync_inputs` brings the widget in line later.
    if (line == nullptr) {
        return true;
    }
    const QString shown = qtext(text);
    const QSignalBlocker quiet(line);
    line->setText(shown);
    show_start(*line);
    // A line edit keeps at most `maxLength` UTF-16 units: the form holds what it shows.
    if (line->text().size() != shown.size()) {
        with_utf8(line->text(),
                  [&](std::string_view kept) { input->text = vault::SecretString(kept); });
    }
    return true;
}

void ItemFormView::on_input_event(InputKey key, InputEvent event) {
    // Enter is the submit action's; nothing here, not even a redraw.
    if (event == InputEvent::Enter) {
        return;
    }
    QWidget* widget = input_widget(key);
    const bool field = key.role() == InputRole::Field;
    switch (event) {
        case InputEvent::Change:
            if (widget == nullptr) {
                return;
            }
            // Reshaping edits the line before its text is read below, so the form stores the
            // reshaped text. `card` is still the stored number, even while the card number itself
            // is being typed.
            if (field && key.field_id() != FieldId::Notes) {
                if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                    const std::string card(form_.input_text(FieldId::CardNumber));
                    if (std::optional<std::string> region =
                            reshape_typed_input(*line, key.field_id(), form_.phone_region, card)) {
                        form_.phone_region = std::move(*region);
                    }
                }
            }
            with_utf8(text_of(widget),
                      [&](std::string_view text) { form_.store_typed_text(key, text); });
            // The follow-ups run after the store, so the address lookup receives the text just
            // typed rather than the one before it.
            if (field) {
                const FieldId id = key.field_id();
                form_.field_changed(id);
                email_field_edited(form_.emails, *email_port_, id);
                // Only the user's own edits of line 1 look places up.
                if (id == FieldId::AddressLine1) {
                    on_address_line_edited(form_.places, *address_port_, address_port_->services(),
                                           form_.input_text(FieldId::AddressLine1));
                }
            } else if (key.role() == InputRole::Tag) {
                form_.tag_text_changed();
            }
            break;
        case InputEvent::Focus:
            if (field) {
                form_.field_focused(key.field_id());
                if (key == InputKey::field(FieldId::Username) ||
                    key == InputKey::field(FieldId::Email)) {
                    email_field_focused(form_.emails);
                }
            }
            break;
        case InputEvent::Blur:
            if (field) {
                form_.field_left(key.field_id());
            } else if (key.role() == InputRole::Tag) {
                form_.commit_tag_input();
            }
            break;
        case InputEvent::Enter:
            break;
    }
    render();
}

void ItemFormView::focus_moved(QWidget* old_widget, QWidget* new_widget) {
    // Drawing can itself move the focus; answering that here would start another `render` inside
    // the running one.
    if (rendering_) {
        return;
    }
    // `isAncestorOf` is false for the view itself, so a move between an outside widget and the
    // bare form is not handled here. Either pointer may be null, as when the application loses the
    // focus.
    const bool mine = (old_widget != nullptr && isAncestorOf(old_widget)) ||
                      (new_widget != nullptr && isAncestorOf(new_widget));
    if (!mine) {
        return;
    }
    // A click elsewhere in the body drops the passkey question.
    if (form_.passkey_question && new_widget != nullptr &&
        !new_widget->objectName().startsWith(QStringLiteral("confirm-remove-passkey")) &&
        !new_widget->objectName().startsWith(QStringLiteral("keep-passkey"))) {
        form_.passkey_question.reset();
    }
    // Both keys are collected before any event is sent, because an event redraws and a redraw may
    // erase entries from `widgets_`. Keys stay usable even if a widget goes. Blur comes before
    // Focus, so a typed hashtag is committed before the next field reacts.
    std::optional<InputKey> left;
    std::optional<InputKey> entered;
    for (const auto& [key, widget] : widgets_) {
        if (widget == old_widget) {
            left = key;
        }
        if (widget == new_widget) {
            entered = key;
        }
    }
    // Each event redraws; the last redraw also runs when neither is an input.
    if (left) {
        on_input_event(*left, InputEvent::Blur);
    }
    if (entered) {
        on_input_event(*entered, InputEvent::Focus);
    }
    if (!left && !entered) {
        render();
    }
}

void ItemFormView::sync_inputs() {
    // Inputs whose key is gone go with their widget.
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        // The notes box is exempt: it stays with its text even while the form has no notes input,
        // and the loop below then skips it.
        if (form_.input(it->first) == nullptr && it->first != form_.notes_input.key) {
            delete it->second;
            ++inputs_deleted_;
            it = widgets_.erase(it);
        } else {
            ++it;
        }
    }
    // Covers the writes below, above all `setPlainText`, whose change signal would otherwise store
    // text and redraw in the middle of the sync.
    writing_ = true;
    for (const auto& [key, widget] : widgets_) {
        const FormInput* input = form_.input(key);
        if (input == nullptr) {
            continue;
        }
        const QString text = qtext(input->text.view());
        if (auto* line = qobject_cast<design::kit::TextInput*>(widget)) {
            if (line->masked() != input->masked) {
                line->set_masked(input->masked);
            }
            // The title's placeholder is compared with the remembered copy, so
            // `placeholder_writes_` counts real changes and not redraws.
            if (key == InputKey::title()) {
                if (shown_placeholder_ != input->placeholder) {
                    shown_placeholder_ = input->placeholder;
                    line->setPlaceholderText(qtext(input->placeholder));
                    ++placeholder_writes_;
                }
            } else if (line->placeholderText() != qtext(input->placeholder)) {
                line->setPlaceholderText(qtext(input->placeholder));
            }
            // Written only when different. After a keystroke the form normally holds just what the
            // line shows, so the cursor and undo history survive the redraw; an unconditional
            // `setText` would throw the cursor to the end.
            if (line->text() != text) {
                const QSignalBlocker quiet(line);
                line->setText(text);
                show_start(*line);
            }
        } else if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) {
            // `setPlainText` resets the cursor and the undo history, so equal text is left alone
            // here too.
            if (notes->toPlainText() != text) {
                notes->setPlainText(text);
            }
        }
    }
    writing_ = false;
    // Tab follows the focus order.
    QWidget* previous = nullptr;
    // Links each placed input to the one before it. Entries that are not inputs, and widgets still
    // in the stash, are passed over without breaking the chain: title, a stashed input, e-mail
    // links title to e-mail.
    for (const FormFocus& entry : form_.focus_order()) {
        QWidget* next =
            entry.target == FormFocus::Target::Input ? input_widget(entry.key) : nullptr;
        if (next == nullptr || next->parentWidget() == stash_) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, next);
        }
        previous = next;
    }
}

}  // namespace vorlamen::command::form
