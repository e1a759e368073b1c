/*
 * Builds the settings window's account dialogs: changing the password, adding a phone, signing
 * out, deleting the account, editing the profile, removing a device and making a new recovery
 * code. Each render first condenses the window's state into a comparable look, and a new panel is
 * made only if that differs from the look of the one shown. The text inputs belong to the window's
 * dialog fields and move from panel to panel, so typed text survives a rebuild. Clicks go back to
 * the window, which submits or closes the dialog. The remaining functions are pieces for building
 * dialogs.
 */
#include "settings/dialogs/account_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/dialog_field.h"
#include "design/dialog_layer.h"
#include "design/elements/small_elements.h"
#include "design/forms/strength_meter.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "session/backup/backup_state.h"
#include "session/backup/backup_texts.h"
#include "session/session.h"
#include "settings/dialogs/account_tasks.h"
#include "settings/stores/stores.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "vault/model/password_strength.h"

namespace vorlamen::settings {

namespace {

QString tr_key(i18n::TextKey key) {
    return QString::fromStdString(i18n::translate(key));
}

design::TextStyle rubik(int size, int weight, double line, QColor color) {
    return {QStringLiteral("Rubik"), size, weight, line, std::move(color)};
}

// One input as the panel shows it.
struct FieldLook {
    // Index into the window's `dialog_inputs`. The panel leaves the field out when no live input
    // stands at that index.
    std::size_t input = 0;
    QString label;
    // The text, and whether it is an error (true) or just a hint (false).
    std::optional<std::pair<QString, bool>> message;
    // Kept apart from the message, since a field can carry a hint without being invalid.
    bool invalid = false;
    bool masked = true;
    // Set for a new password that is not empty; the panel then puts a strength ring at the end of
    // the field.
    std::optional<unsigned> ring;
    friend bool operator==(const FieldLook&, const FieldLook&) = default;
};

struct ButtonLook {
    QString id;
    QString label;
    design::DesignButtonKind kind = design::DesignButtonKind::Primary;
    std::optional<std::string_view> icon;
    bool enabled = true;
    bool loading = false;
    friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};

// The edit-profile dialog's avatar and photo button.
struct PhotoLook {
    std::string email;
    std::optional<std::string> name;
    // Comparing keys spares the look a comparison of pixels. Qt gives an image a new key when it
    // is altered, so a changed picture still leads to a new panel.
    qint64 picture = 0;  // the image's cache key, 0 for none
    QString choose;
    QString hint;
    bool enabled = true;
    friend bool operator==(const PhotoLook&, const PhotoLook&) = default;
};

// Everything the panel draws; the panel is built again only when this changes.
struct DialogLook {
    // Taken from the dialog fields. A different number makes the looks unequal even when all the
    // texts match, which forces a new panel for a new form.
    std::uint64_t form = 0;
    QString title;
    std::optional<QString> description;
    std::optional<PhotoLook> photo;
    std::vector<FieldLook> fields;
    bool error_line = false;  // the body holds a line for `error` (empty without one)
    QString error;
    // Compared by pointer, not by content: a newly made code counts as a change even if its
    // modules are the same.
    std::shared_ptr<const QrCode> code;  // the code form with a code
    bool code_failed = false;            // the code form without one
    QString note;
    // Without it the confirm button has the row to itself.
    std::optional<ButtonLook> cancel;
    ButtonLook confirm;
    friend bool operator==(const DialogLook&, const DialogLook&) = default;
};

// Who keeps the account's current recovery code, for the new-code dialog's sentence.
std::optional<RecoveryCodeSummary> recovery_summary(const framework::AppContext& context) {
    const backup::State* state = backup::find_backup_state(context);
    if (state == nullptr) {
        return std::nullopt;
    }
    // The first recovery code that is the account's own decides. If that one has no summary the
    // answer is none, and later items are not tried.
    for (const backup::BackupCodeItem& item : state->account_items) {
        if (!item.own || item.kind != backup::CodeKind::RecoveryCode) {
            continue;
        }
        const auto summary = backup::backup_summary(*state, vault::ItemId(item.item_id));
        if (!summary) {
            return std::nullopt;
        }
        // The count comes from the summary itself, not from the length of `known`, so the two are
        // not tied together here.
        RecoveryCodeSummary out{.keeper_count = summary->keeper_count, .known = {}};
        for (const backup::Keeper& keeper : summary->keepers) {
            out.known.push_back({keeper.email, keeper.name});
        }
        return out;
    }
    return std::nullopt;
}

// Null while the store holds anything but a loaded person, so callers have to check. The pointer
// leads into the store's own value and should not be kept beyond the current use.
const Person* loaded_person(const framework::AppGlobals& globals) {
    return std::get_if<Person>(&store_value<Person>(globals));
}

// A masked field's message: the error tied to it, else for the last input the dialog's.
std::optional<std::pair<QString, bool>> field_message(const DialogFields& fields,
                                                      std::size_t index) {
    if (const std::string* tied = input_error(fields.dialog_error, index)) {
        return std::pair{QString::fromStdString(*tied), true};
    }
    // With three inputs, index 2 passes and 0 and 1 do not, so an error of the whole dialog is
    // shown once, next to the button. An error tied to the last input has already returned and
    // hides it.
    if (index + 1 == fields.dialog_inputs.size()) {
        if (const std::string* whole = dialog_wide_error(fields.dialog_error)) {
            return std::pair{QString::fromStdString(*whole), true};
        }
    }
    return std::nullopt;
}

FieldLook password_field(const DialogFields& fields, std::size_t index, QString label) {
    FieldLook look{.input = index,
                   .label = std::move(label),
                   .message = field_message(fields, index),
                   .invalid = false,
                   .masked = true,
                   .ring = std::nullopt};
    // `field_message` gives nothing but errors, so having a message is the same as being invalid.
    look.invalid = look.message.has_value();
    return look;
}

// `enabled` stays true while busy; the other label and `loading` carry that state. A dialog with a
// further condition has to set `enabled` after this call.
ButtonLook confirm_look(const QString& label, const QString& busy_label,
                        design::DesignButtonKind kind, bool busy,
                        std::optional<std::string_view> icon = std::nullopt) {
    return {.id = QStringLiteral("confirm"),
            .label = busy ? busy_label : label,
            .kind = kind,
            .icon = icon,
            .enabled = true,
            .loading = busy};
}

// Needs `fields.dialog` to be set, which `render_account_dialog` checks first. Whatever the panel
// should react to has to end up in the result, because a change that leaves the look equal does
// not reach the screen.
DialogLook look_of(SettingsWindow& window) {
    const DialogFields& fields = window.dialog_fields();
    // The `get_if` pointers below lead into this local copy, so the look takes over values from
    // them and must not hold on to the pointers.
    const SettingsDialog dialog = clone_settings_dialog(*fields.dialog);
    const bool busy = window.state().busy;
    const framework::AppGlobals& globals = window.context().globals();
    DialogLook look;
    look.form = fields.form;
    look.cancel = ButtonLook{.id = QStringLiteral("cancel"),
                             .label = tr_key("settingsWindow.cancel"),
                             .kind = design::DesignButtonKind::Secondary,
                             .icon = std::nullopt,
                             .enabled = !busy,
                             .loading = false};
    const QString master = tr_key("settingsWindow.masterPassword");
    const auto primary = design::DesignButtonKind::Primary;
    const auto danger = design::DesignButtonKind::Danger;

    if (std::holds_alternative<ChangePassword>(dialog)) {
        look.title = tr_key("accountSettings.changePassword");
        look.description = tr_key("settingsWindow.changePasswordDescription");
        look.fields.push_back(password_field(fields, 0, tr_key("accountSettings.currentPassword")));
        const std::string fresh = dialog_input_text(fields, 1);
        FieldLook second{.input = 1,
                         .label = tr_key("accountSettings.newPassword"),
                         .message = std::nullopt,
                         .invalid = false,
                         .masked = true,
                         .ring = std::nullopt};
        const std::string* tied = input_error(fields.dialog_error, 1);
        // With nothing typed there is no strength to show, so the field has no ring and gets a
        // message only from an error tied to it.
        if (fresh.empty()) {
            if (tied != nullptr) {
                second.message = std::pair{QString::fromStdString(*tied), true};
                second.invalid = true;
            }
        } else {
            // True once an error is tied to the new password or the repeat input has text. While
            // the person is still typing the first of the two, it is false.
            const bool insist = tied != nullptr || !dialog_input_text(fields, 2).empty();
            const auth::PasswordStrengthRender meter =
                auth::render_password_strength(fresh, insist, std::nullopt, std::nullopt);
            second.ring = meter.ring;
            // For a password that is not empty the meter's words are shown, not those of the tied
            // error, which counts here just through `insist`.
            if (meter.message) {
                second.message = std::pair{*meter.message, meter.is_error};
            }
            second.invalid = meter.message.has_value() && meter.is_error;
        }
        look.fields.push_back(std::move(second));
        look.fields.push_back(password_field(fields, 2, tr_key("settingsWindow.repeatPassword")));
        look.confirm =
            confirm_look(tr_key("settingsWindow.change"), tr_key("common.changing"), primary, busy);
        // Has to follow `confirm_look`, which sets `enabled` to true. The button stays off until
        // the strength estimate accepts the new password; whether the repeat matches plays no part
        // here.
        look.confirm.enabled = vault::estimate_password_strength(fresh).is_acceptable();
    } else if (const auto* phone = std::get_if<AddPhone>(&dialog)) {
        look.title = tr_key("settingsWindow.addPhone");
        // This dialog has two stages: it asks for the master password first, then shows the code
        // or the failure in the same dialog.
        if (phone->asking) {
            look.description = tr_key("settingsWindow.addPhonePassword");
            look.fields.push_back(password_field(fields, 0, master));
            look.confirm = confirm_look(tr_key("settingsWindow.showCode"),
                                        tr_key("common.confirming"), primary, busy);
        } else {
            look.description = tr_key("settingsWindow.addPhoneDescription");
            // In the second stage nothing is left to cancel. The confirm button reads as close,
            // and the panel connects it to closing instead of submitting.
            look.cancel.reset();
            look.code = phone->code;
            // No code at this stage means that making it failed. Exactly one of `code` and
            // `code_failed` is therefore set, and either one tells the panel to close on confirm.
            look.code_failed = phone->code == nullptr;
            look.note = tr_key("settingsWindow.addPhoneNote");
            // Filled in even when there is a code; the panel shows it just in the failed case.
            look.error = tr_key("settingsWindow.addPhoneFailed");
            look.confirm = {.id = QStringLiteral("confirm"),
                            .label = tr_key("common.close"),
                            .kind = primary,
                            .icon = std::nullopt,
                            .enabled = true,
                            .loading = false};
        }
    } else if (const auto* sign_out = std::get_if<SignOut>(&dialog)) {
        const SignOutTexts texts = sign_out_texts(*sign_out);
        look.title = QString::fromStdString(texts.title);
        look.description = QString::fromStdString(texts.description);
        // Comes from the texts, not from whether an error exists, so the dialog can hold a place
        // for the line before there is anything to say.
        look.error_line = texts.error_line;
        if (const std::string* whole = dialog_wide_error(fields.dialog_error);
            whole != nullptr && texts.error_line) {
            look.error = QString::fromStdString(*whole);
        }
        // Leaving "anyway" gets its own label and the danger style; the busy label is the same for
        // both.
        look.confirm = texts.anyway ? confirm_look(tr_key("accountSettings.signOutAnyway"),
                                                   tr_key("common.leaving"), danger, busy)
                                    : confirm_look(tr_key("accountSettings.signOutConfirm"),
                                                   tr_key("common.leaving"), primary, busy);
    } else if (std::holds_alternative<DeleteAccount>(dialog)) {
        const Person* person = loaded_person(globals);
        // Until the person is loaded the sentence is built with an empty address.
        const std::string email = person != nullptr ? person->email : std::string{};
        look.title = tr_key("settingsWindow.deleteTitle");
        look.description = QString::fromStdString(
            i18n::translate("settingsWindow.deleteDescription", {{"email", email}}));
        look.fields.push_back(password_field(fields, 0, master));
        look.confirm = confirm_look(tr_key("settingsWindow.deleteAccount"),
                                    tr_key("common.deleting"), danger, busy, "icons/trash.svg");
    } else if (std::holds_alternative<EditProfile>(dialog)) {
        look.title = tr_key("settingsWindow.editProfile");
        // Without a loaded person the photo row is left out, while the name field below is still
        // shown.
        if (const Person* person = loaded_person(globals)) {
            PhotoLook photo{.email = person->email,
                            .name = person->name,
                            .picture = 0,
                            .choose = tr_key("settingsWindow.choosePhoto"),
                            .hint = tr_key("settingsWindow.photoHint"),
                            .enabled = !busy};
            // A usable typed name replaces the stored one, so the avatar follows the input. If
            // `profile_name` gives nothing, the stored name stays.
            if (std::optional<std::string> typed = profile_name(dialog_input_text(fields, 0))) {
                photo.name = std::move(typed);
            }
            // A newly chosen photo goes before the stored one. `photo_row` repeats this order when
            // it fetches the image, and the two must agree, or the key compared would belong to
            // another picture than the one drawn.
            if (fields.chosen_photo) {
                photo.picture = fields.chosen_photo->image.cacheKey();
            } else if (person->picture) {
                photo.picture = person->picture->cacheKey();
            }
            look.photo = std::move(photo);
        }
        FieldLook name{.input = 0,
                       .label = tr_key("settingsWindow.name"),
                       .message = std::pair{tr_key("settingsWindow.nameHint"), false},
                       .invalid = false,
                       .masked = false,
                       .ring = std::nullopt};
        // An error of the whole dialog takes the place of the hint, as this field has one line for
        // both.
        if (const std::string* whole = dialog_wide_error(fields.dialog_error)) {
            name.message = std::pair{QString::fromStdString(*whole), true};
            name.invalid = true;
        }
        look.fields.push_back(std::move(name));
        look.confirm =
            confirm_look(tr_key("settingsWindow.save"), tr_key("common.saving"), primary, busy);
    } else if (const auto* device = std::get_if<RemoveDevice>(&dialog)) {
        look.title = QString::fromStdString(
            i18n::translate("settingsWindow.removeDeviceTitle", {{"name", device->name}}));
        look.description = tr_key("settingsWindow.removeDeviceDescription");
        look.fields.push_back(password_field(fields, 0, master));
        look.confirm =
            confirm_look(tr_key("settingsWindow.remove"), tr_key("common.removing"), danger, busy);
    } else if (std::holds_alternative<NewRecoveryCode>(dialog)) {
        look.title = tr_key("backup.newCodeTitle");
        // The sentence is also asked for when the keepers are unknown; the summary passed is then
        // none.
        look.description =
            QString::fromStdString(recovery_code_keepers_text(recovery_summary(window.context())));
        look.fields.push_back(password_field(fields, 0, master));
        look.confirm = confirm_look(tr_key("settingsWindow.newRecoveryCode"),
                                    tr_key("common.generating"), primary, busy);
    }
    return look;
}

// The panel of one look; the inputs move into it, the rest is its own.
class DialogPanel final : public design::DialogCard {
  public:
    // Builds everything once from the look and has no way to update itself: a changed look means a
    // new panel. Constructing it takes the live inputs out of the panel that held them before.
    DialogPanel(SettingsWindow& window, DialogLook look)
        : design::DialogCard(window.context().globals()), look_(std::move(look)) {
        setObjectName(QStringLiteral("settings-dialog"));
        framework::AppContext& context = window.context();
        const framework::AppGlobals& globals = context.globals();
        DialogFields& fields = window.dialog_fields();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(24);
        column->addWidget(design::dialog_title(context, look_.title, look_.description));

        auto* body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(look_.code ? 16 : 12);
        if (look_.photo) {
            rows->addWidget(photo_row(window));
        }
        for (const FieldLook& field : look_.fields) {
            // The range is checked before the element is read. An input that has been destroyed
            // leaves its pointer null and its field is skipped.
            if (field.input >= fields.dialog_inputs.size() ||
                fields.dialog_inputs[field.input].isNull()) {
                continue;
            }
            design::kit::TextInput* input = fields.dialog_inputs[field.input].data();
            QWidget* trailing = nullptr;
            if (field.ring) {
                trailing = auth::strength_ring(context, *field.ring);
            }
            // In Qt a widget that was hidden explicitly stays hidden when its parent is shown, so
            // an input coming from elsewhere is shown here.
            input->show();
            rows->addWidget(
                new design::DialogFieldView(globals, design::DialogField{.input = input,
                                                                         .message = field.message,
                                                                         .below = nullptr,
                                                                         .trailing = trailing,
                                                                         .label = field.label,
                                                                         .invalid = field.invalid,
                                                                         .masked = field.masked}));
        }
        // The code, the failure and the error line exclude each other, in this order, so the body
        // gets at most one of them.
        if (look_.code) {
            auto* code = new QrCanvas(look_.code);
            code->setObjectName(QStringLiteral("add-phone-code"));
            rows->addWidget(code, 0, Qt::AlignHCenter);
            auto* note = new design::TextLabel(
                look_.note,
                rubik(12, 400, 16, design::kit::kit_color(globals, "muted.foreground")));
            note->setObjectName(QStringLiteral("add-phone-note"));
            rows->addWidget(note);
        } else if (look_.code_failed) {
            rows->addWidget(dialog_error_line(globals, look_.error));
        } else if (look_.error_line) {
            rows->addWidget(look_.error.isEmpty() ? empty_element()
                                                  : dialog_error_line(globals, look_.error));
        }
        if (rows->count() > 0) {
            column->addWidget(body);
        } else {
            // The body has no parent until the column takes it, so an unused one must be deleted
            // here. Adding it empty would leave a second gap of 24 between title and buttons.
            delete body;
        }

        // The click handler holds a guarded pointer, which turns null if the window is destroyed
        // first.
        QPointer<SettingsWindow> view(&window);
        auto* confirm = button(context, look_.confirm);
        // Fixed when the panel is built, which is enough because a look with another stage gets a
        // panel of its own.
        const bool closes = look_.code != nullptr || look_.code_failed;
        QObject::connect(confirm, &QAbstractButton::clicked, this, [view, closes] {
            if (view.isNull()) {
                return;
            }
            if (closes) {
                close_settings_dialog(*view);
            } else {
                view->submit_dialog();
            }
        });
        column->addWidget(dialog_button_row(
            window, *this, look_.cancel ? button(context, *look_.cancel) : nullptr, confirm));
        // The layer centres the panel at its size hint, which does not follow the wrapped
        // texts' height at this width.
        setFixedHeight(column->heightForWidth(width()));
    }

    [[nodiscard]] const DialogLook& look() const noexcept { return look_; }

  private:
    static design::kit::Button* button(framework::AppContext& context, const ButtonLook& look) {
        design::kit::Button* made =
            design::design_button(context, look.id, look.label, look.kind, look.icon);
        made->set_loading(look.loading);
        // Set after `set_loading`, so the look's `enabled` has the last word.
        made->setEnabled(look.enabled);
        return made;
    }

    // Needs `look_.photo`, which the constructor checks. The look holds a mere key for the
    // picture, so the image itself is fetched again from the chosen photo or the loaded person.
    QWidget* photo_row(SettingsWindow& window) {
        const PhotoLook& photo = *look_.photo;
        const framework::AppGlobals& globals = window.context().globals();
        const DialogFields& fields = window.dialog_fields();
        std::optional<QImage> picture;
        if (fields.chosen_photo) {
            picture = fields.chosen_photo->image;
        } else if (const Person* person = loaded_person(globals)) {
            picture = person->picture;
        }
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("photo-row"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        QWidget* avatar =
            person_avatar(globals, photo.email,
                          photo.name ? std::optional<std::string_view>(*photo.name) : std::nullopt,
                          picture, AvatarLook{.diameter = 64, .font_px = 20, .line_height = 28});
        avatar->setObjectName(QStringLiteral("profile-avatar"));
        line->addWidget(avatar);
        auto* side = new QVBoxLayout;
        side->setSpacing(8);
        design::kit::Button* choose =
            design::compact_button(window.context(), QStringLiteral("choose-photo"), photo.choose);
        choose->setEnabled(photo.enabled);
        QPointer<SettingsWindow> view(&window);
        QObject::connect(choose, &QAbstractButton::clicked, this, [view] {
            // Busy is read at the moment of the click, so work begun after this button was built
            // also blocks choosing a photo.
            if (!view.isNull() && !view->state().busy) {
                choose_profile_photo(*view);
            }
        });
        side->addWidget(choose, 0, Qt::AlignLeft);
        side->addWidget(new design::TextLabel(
            photo.hint, rubik(12, 400, 16, design::kit::kit_color(globals, "muted.foreground"))));
        line->addLayout(side, 1);
        return row;
    }

    DialogLook look_;
};

}  // namespace

// A copied add-phone dialog shares its code with the original, since the code is held by a shared
// pointer.
SettingsDialog clone_settings_dialog(const SettingsDialog& dialog) {
    return dialog;
}

// Shares ownership of the code, so the canvas can go on painting after the dialog state has
// dropped it.
QrCanvas::QrCanvas(std::shared_ptr<const QrCode> code, int side, QWidget* parent)
    : QWidget(parent), code_(std::move(code)) {
    setFixedSize(side, side);
}

void QrCanvas::paintEvent(QPaintEvent*) {
    if (code_ == nullptr) {
        return;
    }
    // Works out the plate's corner and side and the size of one module in whole pixels from the
    // code's width and the canvas's.
    const QrDrawing drawing = qr_drawing(code_->width, width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(drawing.corner, drawing.corner, drawing.side, drawing.side), 12,
                         12);
    // The plate is white whatever the theme, as scanners expect dark modules on a light ground.
    painter.fillPath(plate, Qt::white);
    // Smoothing serves the plate's round corners. It is off for the modules so that their edges
    // stay sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int s = drawing.module;
    for (std::size_t r = 0; r < code_->width; ++r) {
        for (std::size_t c = 0; c < code_->width; ++c) {
            if (code_->dark(r, c)) {
                // The 4 leaves the light margin of four modules that the QR standard asks for
                // around a code. With a corner of 10 and modules of 5 pixels, column 0 starts at
                // 10 + 4 * 5 = 30.
                painter.fillRect(drawing.corner + static_cast<int>(c + 4) * s,
                                 drawing.corner + static_cast<int>(r + 4) * s, s, s, Qt::black);
            }
        }
    }
}

QWidget* dialog_error_line(const framework::AppGlobals& globals, const QString& text) {
    auto* line =
        new design::TextLabel(text, rubik(14, 400, 20, design::palette::palette(globals).error));
    line->setObjectName(QStringLiteral("dialog-error"));
    return line;
}

QWidget* empty_element() {
    auto* empty = new QWidget;
    empty->setFixedHeight(0);
    return empty;
}

// Connects the cancel button itself, while `confirm` must arrive connected. The connection ends
// with `owner`, and a click while the window is busy does nothing. A null `cancel` gives the row
// with one button.
QWidget* dialog_button_row(SettingsWindow& window, QObject& owner, QAbstractButton* cancel,
                           QWidget* confirm) {
    if (cancel == nullptr) {
        return dialog_single_button_row(confirm);
    }
    QPointer<SettingsWindow> view(&window);
    QObject::connect(cancel, &QAbstractButton::clicked, &owner, [view] {
        if (!view.isNull() && !view->state().busy) {
            close_settings_dialog(*view);
        }
    });
    return design::dialog_button_row(cancel, confirm);
}

QWidget* dialog_single_button_row(QWidget* button) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // The stretch lets the button fill the row's whole width.
    line->addWidget(button, 1);
    return row;
}

// `variant` must be the numeric value of a `DesignButtonKind`; it is cast without a check. The
// click is left for the caller to connect.
QWidget* dialog_confirm_button(framework::AppContext& context, const QString& label,
                               const QString& busy_label, int variant,
                               std::optional<std::string_view> icon, bool busy) {
    design::kit::Button* made =
        design::design_button(context, QStringLiteral("confirm"), busy ? busy_label : label,
                              static_cast<design::DesignButtonKind>(variant), icon);
    made->set_loading(busy);
    return made;
}

// Returns null when there is no dialog or it is a space dialog, `current` when nothing visible
// changed, and otherwise a new panel without a parent for the caller to place.
QWidget* render_account_dialog(SettingsWindow& window, QWidget* current) {
    const DialogFields& fields = window.dialog_fields();
    if (!fields.dialog || as_space_dialog(*fields.dialog) != nullptr) {
        return nullptr;
    }
    DialogLook look = look_of(window);
    // A null `current` or another kind of widget fails the cast, and a panel is built.
    if (auto* shown = dynamic_cast<DialogPanel*>(current);
        shown != nullptr && shown->look() == look) {
        return current;
    }
    // The focused input keeps the focus across the new panel.
    QWidget* focused = QApplication::focusWidget();
    // The focus was read before this line because building the panel moves the inputs to a new
    // parent, and a Qt widget can lose the focus on such a move.
    auto* panel = new DialogPanel(window, std::move(look));
    if (focused != nullptr) {
        for (const auto& input : fields.dialog_inputs) {
            if (input.data() == focused) {
                // Queued so that it runs from the event loop, after the caller has had the chance
                // to put the returned panel in place. The captured guarded pointer covers an input
                // that is gone by then.
                QMetaObject::invokeMethod(
                    input.data(),
                    [input] {
                        if (!input.isNull()) {
                            input->setFocus(Qt::OtherFocusReason);
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    return panel;
}

}  // namespace vorlamen::settings
