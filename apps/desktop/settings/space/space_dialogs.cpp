/*
 * Turns the window's open space dialog into a card widget. look_of reads the dialog, the busy flag
 * and the dialog errors into a Look, a plain value holding the texts and switches to draw, and
 * SpaceDialogPanel builds its widgets from that value once, in its constructor. space_dialogs
 * compares the fresh Look with the one behind the current panel and hands the same widget back
 * when they are equal, so repeated calls do not disturb it. Clicks go back to the window, which
 * also keeps the text input that successive panels show.
 */
#include "settings/space/space_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/dialog_field.h"
#include "design/dialog_layer.h"
#include "design/kit/button.h"
#include "design/kit/text_input.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "settings/dialogs/account_dialogs.h"
#include "settings/space/invite_dialog.h"
#include "settings/space/space_actions.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"

namespace vorlamen::settings::space {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString tr_key(i18n::TextKey key, std::initializer_list<i18n::NamedValue> values = {}) {
    return text(i18n::translate(key, values));
}

// What the body holds under the heading.
enum class Body : std::uint8_t { Nothing, Field, SecretField, Message, Code };

// Everything the panel draws; it is built again only when this changes.
struct Look {
    // Not drawn: it is copied from the dialog fields so that a change of this number alone makes
    // two Looks unequal and forces a new panel.
    std::uint64_t form = 0;
    QString title;
    std::optional<QString> description;
    Body body = Body::Nothing;
    QString field_label;
    std::optional<QString> message;  // on the field, or the line under the heading
    std::vector<std::string> code;
    bool cancel = true;
    bool busy = false;
    bool plain = false;  // a button without busy state
    QString confirm_id = QStringLiteral("confirm");
    QString confirm;
    // Replaces the confirm text while busy; plain dialogs can leave it empty because their busy
    // flag is cleared at the end of look_of.
    QString busy_label;
    design::DesignButtonKind kind = design::DesignButtonKind::Primary;
    bool confirm_enabled = true;
    // Compares every member, so a new member that affects drawing triggers the rebuild without
    // further code, while one that changes without being drawn would rebuild the panel for
    // nothing.
    friend bool operator==(const Look&, const Look&) = default;
};

// Sets the heading and confirm button only; body, message, cancel and plain keep their defaults
// unless the caller's branch changes them.
void set_texts(Look& look, QString title, std::optional<QString> description, QString confirm,
               QString busy_label, design::DesignButtonKind kind) {
    look.title = std::move(title);
    look.description = std::move(description);
    look.confirm = std::move(confirm);
    look.busy_label = std::move(busy_label);
    look.kind = kind;
}

// Builds no widgets and changes nothing in the window, so it can run on every call just to find
// out whether the shown panel is still current.
Look look_of(const SettingsWindow& window, const SpaceDialog& dialog) {
    const DialogFields& fields = window.dialog_fields();
    Look look;
    look.form = fields.form;
    look.busy = window.state().busy;
    const std::string* general = dialog_wide_error(fields.dialog_error);
    const std::string* on_input = input_error(fields.dialog_error, 0);
    // A dialog-wide error wins over one on the first input: with both present only the dialog-wide
    // one is shown, under the field. With neither the message stays empty and the field is drawn
    // as valid.
    const auto field_message = [&]() -> std::optional<QString> {
        if (general != nullptr) {
            return text(*general);
        }
        if (on_input != nullptr) {
            return text(*on_input);
        }
        return std::nullopt;
    };
    // For dialogs without a field. An error on an input is left out here, since there is no input
    // to carry it; only the dialog-wide one becomes the line under the heading.
    const auto message_body = [&] {
        look.body = Body::Message;
        if (general != nullptr) {
            look.message = text(*general);
        }
    };
    const auto field = [&](Body body, QString label) {
        look.body = body;
        look.field_label = std::move(label);
        look.message = field_message();
    };
    const auto danger = design::DesignButtonKind::Danger;
    const auto primary = design::DesignButtonKind::Primary;
    // The chain of branches has no final else, so an alternative without a branch still compiles
    // and yields an empty title and button text. Invite is such a case; space_dialogs hands it to
    // invite_dialog before look_of is called.
    std::visit(
        [&]<class D>(const D& open) {
            if constexpr (std::is_same_v<D, RenameSpace>) {
                set_texts(look, tr_key("spaceWindow.renameSpaceTitle"), std::nullopt,
                          tr_key("settingsWindow.save"), tr_key("common.saving"), primary);
                field(Body::Field, tr_key("spaceWindow.nameLabel"));
            } else if constexpr (std::is_same_v<D, LeaveSpace>) {
                set_texts(look, tr_key("spaceWindow.leaveTitle", {{"space", open.space_name}}),
                          tr_key("spaceWindow.leaveDescription"), tr_key("spaceWindow.leave"),
                          tr_key("common.leaving"), danger);
                message_body();
            } else if constexpr (std::is_same_v<D, BeforeLeaving>) {
                // Plain while cancel keeps its default of true: the panel recognises this dialog
                // by exactly that pair and sends its button to before_leaving_choice.
                look.plain = true;
                if (open.alone) {
                    set_texts(look, tr_key("spaceWindow.inviteBeforeLeaving"),
                              tr_key("spaceWindow.inviteBeforeLeavingText"),
                              tr_key("spaceWindow.invite"), {}, primary);
                } else {
                    set_texts(look, tr_key("spaceWindow.ownerBeforeLeaving"),
                              tr_key("spaceWindow.ownerBeforeLeavingText"),
                              tr_key("spaceWindow.seePeople"), {}, primary);
                }
            } else if constexpr (std::is_same_v<D, DeleteSpace>) {
                set_texts(look,
                          tr_key("spaceWindow.deleteSpaceTitle", {{"space", open.space_name}}),
                          tr_key("spaceWindow.deleteSpaceText"), tr_key("spaceWindow.deleteSpace"),
                          tr_key("common.deleting"), danger);
                field(Body::SecretField, tr_key("settingsWindow.masterPassword"));
            } else if constexpr (std::is_same_v<D, ChangeRole>) {
                // The array behind an initializer_list lives as long as the list it initialises,
                // so this local must stay in scope for all three cases of the switch.
                const std::initializer_list<i18n::NamedValue> name{{"name", open.name}};
                // There is no default case: a role added to the enum needs its own texts here, or
                // the dialog shows an empty heading and button.
                switch (open.role) {
                    case vault::SpaceRole::Owner:
                        set_texts(look, tr_key("spaceWindow.makeOwnerTitle", name),
                                  tr_key("spaceWindow.makeOwnerText"),
                                  tr_key("spaceWindow.makeOwner"), tr_key("common.changing"),
                                  primary);
                        break;
                    case vault::SpaceRole::Admin:
                        set_texts(look, tr_key("spaceWindow.makeAdminTitle", name),
                                  tr_key("spaceWindow.makeAdminText"),
                                  tr_key("spaceWindow.makeAdmin"), tr_key("common.changing"),
                                  primary);
                        break;
                    case vault::SpaceRole::Member:
                        set_texts(look, tr_key("spaceWindow.makeMemberTitle", name),
                                  tr_key("spaceWindow.makeMemberText"),
                                  tr_key("spaceWindow.makeMemberAction"), tr_key("common.changing"),
                                  primary);
                        break;
                }
                // Decides where an error appears: on the password field when one is asked for,
                // otherwise as a line of its own under the heading.
                if (open.ask_password) {
                    field(Body::SecretField, tr_key("settingsWindow.masterPassword"));
                } else {
                    message_body();
                }
            } else if constexpr (std::is_same_v<D, RemovePerson>) {
                set_texts(look, tr_key("spaceWindow.removeTitle", {{"name", open.name}}),
                          tr_key("spaceWindow.removeText"), tr_key("spaceWindow.remove"),
                          tr_key("common.removing"), danger);
                message_body();
            } else if constexpr (std::is_same_v<D, NewGroup>) {
                set_texts(look, tr_key("spaceWindow.newGroupTitle"),
                          tr_key("spaceWindow.newGroupText"), tr_key("spaceWindow.createGroup"),
                          tr_key("common.creating"), primary);
                field(Body::Field, tr_key("spaceWindow.nameLabel"));
            } else if constexpr (std::is_same_v<D, RenameGroup>) {
                set_texts(look, tr_key("spaceWindow.renameGroupTitle"), std::nullopt,
                          tr_key("settingsWindow.save"), tr_key("common.saving"), primary);
                field(Body::Field, tr_key("spaceWindow.nameLabel"));
            } else if constexpr (std::is_same_v<D, DeleteGroup>) {
                set_texts(look, tr_key("spaceWindow.deleteGroupTitle", {{"name", open.group_name}}),
                          tr_key("spaceWindow.deleteGroupText"), tr_key("spaceWindow.deleteGroup"),
                          tr_key("common.deleting"), danger);
                message_body();
            } else if constexpr (std::is_same_v<D, CompareCode>) {
                look.title = tr_key("spaceWindow.codeTitle", {{"name", open.name}});
                look.code = open.code_groups;
                // Called for its error line only. It also sets the body to Message, so the
                // assignment of Code has to come after it.
                message_body();
                look.body = Body::Code;
                if (open.confirming) {
                    look.description = tr_key("spaceWindow.codeConfirmText");
                    look.confirm = tr_key("spaceWindow.codesMatch");
                    look.busy_label = tr_key("common.confirming");
                    // Nothing to compare confirms nothing.
                    look.confirm_enabled = !open.code_groups.empty();
                } else {
                    look.description = tr_key("spaceWindow.codeCompareText");
                    // Just looking at the code has nothing to confirm or abandon, so one button is
                    // left. Plain without cancel is the pair that makes the panel close the dialog
                    // instead of submitting it.
                    look.cancel = false;
                    look.plain = true;
                    look.confirm_id = QStringLiteral("close");
                    look.confirm = tr_key("spaceWindow.close");
                    look.kind = design::DesignButtonKind::Secondary;
                }
            } else if constexpr (std::is_same_v<D, RemoveOutside>) {
                set_texts(look, tr_key("spaceWindow.removeOutsideTitle", {{"email", open.email}}),
                          tr_key("spaceWindow.removeOutsideText"),
                          tr_key("spaceWindow.removeOutside"), tr_key("common.removing"), danger);
                message_body();
            }
        },
        dialog);
    // The busy flag belongs to the whole window and may be set by other work. Clearing it here
    // keeps the buttons of a plain dialog usable, and a change of the flag does not rebuild its
    // panel.
    if (look.plain) {
        look.busy = false;
    }
    return look;
}

// Shows one fixed Look and has no way to update it: a new error, text or busy state arrives as a
// new panel. The Look is kept so that space_dialogs can compare it later.
class SpaceDialogPanel final : public design::DialogCard {
  public:
    SpaceDialogPanel(SettingsWindow& window, Look look, bool alone)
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
        rows->setSpacing(12);
        const bool has_field = look_.body == Body::Field || look_.body == Body::SecretField;
        // The input comes from the window's dialog fields, not from this panel, and the pointer to
        // it reads null once the widget is destroyed, so both the list and its first entry are
        // checked.
        if (has_field && !fields.dialog_inputs.empty() && !fields.dialog_inputs[0].isNull()) {
            design::kit::TextInput* input = fields.dialog_inputs[0].data();
            // Qt leaves an explicitly hidden child hidden when its parent is shown, so an input
            // hidden earlier has to be shown again by hand.
            input->show();
            std::optional<std::pair<QString, bool>> message;
            if (look_.message) {
                message = std::pair{*look_.message, true};
            }
            rows->addWidget(new design::DialogFieldView(
                globals, design::DialogField{.input = input,
                                             .message = message,
                                             .below = nullptr,
                                             .trailing = nullptr,
                                             .label = look_.field_label,
                                             .invalid = message.has_value(),
                                             .masked = look_.body == Body::SecretField}));
        }
        if (look_.body == Body::Code) {
            rows->addWidget(code_box(globals, look_.code));
        }
        // With a field, the message has already gone to the field view, so this line is for the
        // other bodies; under a code box it follows the box.
        if (!has_field && look_.message) {
            rows->addWidget(dialog_error_line(globals, *look_.message));
        }
        // An empty body would still cost the column another 24 px of spacing. That is the case for
        // the leave dialog before any error: no field, no code, no message. The widget has no
        // parent until it is added, so it must be deleted here.
        if (rows->count() > 0) {
            column->addWidget(body);
        } else {
            delete body;
        }

        // The click handler holds a guarded pointer instead of the reference, because the window
        // may be destroyed before a click is delivered.
        QPointer<SettingsWindow> view(&window);
        design::kit::Button* confirm = design::design_button(
            context, look_.confirm_id, look_.busy ? look_.busy_label : look_.confirm, look_.kind);
        confirm->set_loading(look_.busy);
        confirm->setEnabled(look_.confirm_enabled);
        const bool plain = look_.plain;
        // Tells the two plain dialogs apart: the one before leaving has a cancel button, the code
        // shown for reading has none. A further plain dialog with a cancel button would also end
        // up in before_leaving_choice.
        const bool before_leaving = plain && look_.cancel;
        QObject::connect(confirm, &QAbstractButton::clicked, this,
                         [view, plain, before_leaving, alone] {
                             if (view.isNull()) {
                                 return;
                             }
                             if (before_leaving) {
                                 before_leaving_choice(*view, alone);
                             } else if (plain) {
                                 close_settings_dialog(*view);
                             } else {
                                 view->submit_dialog();
                             }
                         });
        design::kit::Button* cancel = nullptr;
        if (look_.cancel) {
            cancel = design::design_button(context, QStringLiteral("cancel"),
                                           tr_key("settingsWindow.cancel"),
                                           design::DesignButtonKind::Secondary);
            // Once the operation is under way the dialog cannot be cancelled from here; the button
            // comes back with the panel built after busy ends.
            cancel->setEnabled(!look_.busy);
        }
        column->addWidget(dialog_button_row(window, *this, cancel, confirm));
        // Wrapped text makes the height depend on the width, so it is worked out last, when the
        // column holds all its rows. It stays fixed because the content does too.
        setFixedHeight(column->heightForWidth(width()));
    }

    [[nodiscard]] const Look& look() const noexcept { return look_; }

  private:
    Look look_;
};

// A box that paints the theme's muted background behind its groups.
class CodeBox final : public QWidget {
  public:
    explicit CodeBox(QColor fill) : fill_(std::move(fill)) {}

  protected:
    // Paints the rounded background only; the code groups are child widgets, which Qt draws on top
    // of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, fill_);
    }

  private:
    QColor fill_;
};

}  // namespace

QWidget* code_box(const framework::AppGlobals& globals, const std::vector<std::string>& groups) {
    auto* box = new CodeBox(design::kit::kit_color(globals, "muted.background"));
    box->setObjectName(QStringLiteral("code-box"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    constexpr int per_row = 4;
    // Fills row by row, four to a row: group 5 goes to row 5 / 4 = 1, column 5 % 4 = 1, and twelve
    // groups make three full rows.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        auto* group = new design::TextLabel(
            text(groups[i]), {.family = QStringLiteral("JetBrains Mono"),
                              .size_px = 16,
                              .weight = 400,
                              .line_height = 24,
                              .color = design::kit::kit_color(globals, "foreground")});
        group->setObjectName(QStringLiteral("code-group"));
        grid->addWidget(group, static_cast<int>(i) / per_row, static_cast<int>(i) % per_row,
                        Qt::AlignCenter);
    }
    // Without groups the grid would shrink to its margins. 48 px is the height of a box with one
    // row: 12 + 24 + 12, margins and line height.
    if (groups.empty()) {
        box->setMinimumHeight(48);
    }
    return box;
}

QWidget* space_dialogs(SettingsWindow& window, const SpaceDialog& dialog, QWidget* current,
                       design::kit::TextInput* invite_input) {
    if (std::holds_alternative<Invite>(dialog)) {
        return invite_dialog(window, current, invite_input);
    }
    Look look = look_of(window, dialog);
    // The cast gives null for no widget and for a panel of another kind, such as the invite
    // dialog's; both lead to a new panel.
    if (auto* shown = dynamic_cast<SpaceDialogPanel*>(current);
        shown != nullptr && shown->look() == look) {
        return current;
    }
    // The alone flag is not part of Look; it counts in the comparison only through the heading and
    // button texts it selects.
    const auto* leaving = std::get_if<BeforeLeaving>(&dialog);
    auto* panel =
        new SpaceDialogPanel(window, std::move(look), leaving != nullptr && leaving->alone);
    const DialogFields& fields = window.dialog_fields();
    if (!fields.dialog_inputs.empty() && !fields.dialog_inputs[0].isNull() &&
        fields.dialog_inputs[0]->hasFocus()) {
        // The field moved into the new panel; keep typing there.
        QMetaObject::invokeMethod(
            fields.dialog_inputs[0].data(),
            [input = fields.dialog_inputs[0]] {
                if (!input.isNull()) {
                    // Queued, so it runs from the event loop after the new panel has been
                    // returned; at the time of the check above the caller has not placed that
                    // panel yet.
                    input->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
    }
    return panel;
}

}  // namespace vorlamen::settings::space
