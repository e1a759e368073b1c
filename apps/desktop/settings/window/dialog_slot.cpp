/*
 * Fills, swaps and empties the window's single dialog slot. Opening works out the input specs
 * first, then drops the old inputs, builds and connects the new ones, stores the dialog, raises
 * `form` and refreshes. Replacing touches only the dialog, `form` and `busy`, so typed text
 * survives a change of form. The readers at the end take that text by index, in the order of the
 * specs.
 */
#include "settings/window/dialog_slot.h"

#include <QLineEdit>

#include <utility>

#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"

namespace vorlamen::settings {

namespace {

// The text is cleared and the input hidden at once because deleteLater keeps the object until
// control is back in the event loop. That delay matters when Enter in an input leads here: the
// input is still emitting its signal.
void drop_inputs(DialogFields& fields) {
    for (const QMetaObject::Connection& connection : fields.dialog_subscriptions) {
        QObject::disconnect(connection);
    }
    fields.dialog_subscriptions.clear();
    for (const QPointer<design::kit::TextInput>& input : fields.dialog_inputs) {
        if (!input.isNull()) {
            input->clear();
            input->hide();
            input->deleteLater();
        }
    }
    fields.dialog_inputs.clear();
}

// The returned view points into `keep`, which must outlive it unchanged. Nullopt covers both a
// store that holds no Person and a Person without a name.
std::optional<std::string_view> loaded_person_name(const framework::AppGlobals& globals,
                                                   std::string& keep) {
    const Person* person = std::get_if<Person>(&store_value<Person>(globals));
    if (person == nullptr || !person->name) {
        return std::nullopt;
    }
    keep = *person->name;
    return std::string_view(keep);
}

}  // namespace

void new_dialog_input(SettingsWindow& window, SettingsDialog dialog) {
    std::string person_name;
    std::string space_name;
    window.update_state([](SettingsWindowState& state) {
        state.open_menu.reset();
        state.menu_highlight.reset();
        state.busy = false;
    });
    if (window.state().open_space != nullptr) {
        space_name = window.state().open_space->name();
    }
    // Must run before `dialog` is moved into the slot below, and while `person_name` is still
    // untouched. With no open space the space name is empty.
    const DialogStart start{loaded_person_name(window.context().globals(), person_name),
                            space_name};
    const std::vector<DialogInputSpec> specs = dialog_input_specs(dialog, start);

    DialogFields& fields = window.dialog_fields();
    drop_inputs(fields);
    fields.dialog_error.reset();
    fields.chosen_photo.reset();
    for (const DialogInputSpec& spec : specs) {
        auto* input = new design::kit::TextInput(&window);
        // The size is read before the input is added, so the first is "dialog-input:0" and the
        // second "dialog-input:1".
        input->setObjectName(QStringLiteral("dialog-input:%1").arg(fields.dialog_inputs.size()));
        input->hide();
        input->set_masked(spec.masked);
        input->setPlaceholderText(QString::fromStdString(spec.placeholder));
        input->setText(QString::fromStdString(spec.text));
        fields.dialog_inputs.emplace_back(input);
        QPointer<SettingsWindow> view(&window);
        // textEdited fires for the user's edits only, not for setText, so a prefilled text neither
        // clears the error nor refreshes.
        fields.dialog_subscriptions.push_back(
            QObject::connect(input, &QLineEdit::textEdited, &window, [view] {
                // Typing clears the message; the meter and the initials follow the text.
                if (view.isNull()) {
                    return;
                }
                view->dialog_fields().dialog_error.reset();
                view->refresh();
            }));
        fields.dialog_subscriptions.push_back(
            QObject::connect(input, &QLineEdit::returnPressed, &window, [view] {
                if (!view.isNull()) {
                    view->submit_dialog();
                }
            }));
    }
    fields.dialog = std::move(dialog);
    ++fields.form;
    // Comes after the dialog and `form` are set, so the refresh sees the new opening. Focus
    // follows, and is skipped for a dialog without inputs.
    window.refresh();
    if (!fields.dialog_inputs.empty() && !fields.dialog_inputs.front().isNull()) {
        fields.dialog_inputs.front()->setFocus(Qt::OtherFocusReason);
    }
}

// Raising `form` is what marks the change, since the inputs stay the same objects.
void replace_settings_dialog(SettingsWindow& window, SettingsDialog dialog) {
    DialogFields& fields = window.dialog_fields();
    fields.dialog = std::move(dialog);
    ++fields.form;
    window.update_state([](SettingsWindowState& state) { state.busy = false; });
}

void close_settings_dialog(SettingsWindow& window) {
    DialogFields& fields = window.dialog_fields();
    fields.dialog.reset();
    if (window.state().open_space != nullptr) {
        window.state().open_space->clear_dialog_state();
    }
    drop_inputs(fields);
    fields.dialog_error.reset();
    fields.chosen_photo.reset();
    ++fields.form;
    window.update_state([](SettingsWindowState& state) { state.busy = false; });
    window.setFocus(Qt::OtherFocusReason);
}

// A bad index and a destroyed input both give an empty string, which a caller cannot tell from an
// input left blank.
std::string dialog_input_text(const DialogFields& fields, std::size_t index) {
    if (index >= fields.dialog_inputs.size() || fields.dialog_inputs[index].isNull()) {
        return {};
    }
    return fields.dialog_inputs[index]->text().toStdString();
}

vault::SecretString dialog_input_secret(const DialogFields& fields, std::size_t index) {
    if (index >= fields.dialog_inputs.size() || fields.dialog_inputs[index].isNull()) {
        return {};
    }
    QByteArray utf8 = fields.dialog_inputs[index]->text().toUtf8();
    vault::SecretString secret(std::string_view(utf8.constData(), utf8.size()));
    // Only after `secret` is built, since this overwrites the very bytes its view covers.
    utf8.fill('\0');
    return secret;
}

void open_rename_space_dialog(SettingsWindow& window) {
    window.close_open_menu();
    new_dialog_input(window, space::SpaceDialog{space::RenameSpace{}});
}

// The menu closes even when no space is shown and no dialog follows.
void open_delete_space_dialog(SettingsWindow& window) {
    window.close_open_menu();
    const OpenSpace* shown = window.state().open_space.get();
    if (shown == nullptr) {
        return;
    }
    new_dialog_input(window, space::SpaceDialog{space::DeleteSpace{shown->name()}});
}

void open_leave_space_dialog(SettingsWindow& window) {
    window.close_open_menu();
    const OpenSpace* shown = window.state().open_space.get();
    // The role and the counts are read only once the details are loaded.
    if (shown == nullptr || !shown->details_loaded()) {
        return;
    }
    new_dialog_input(window, leave_space_dialog(shown->name(), shown->role() == 0,
                                                shown->owner_count(), shown->person_count()));
}

}  // namespace vorlamen::settings
