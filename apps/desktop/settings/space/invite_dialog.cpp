/*
 * Builds the invite dialog for the open space page and keeps it in step with the page's state. The
 * chips, their note and the chosen role live in that state, not in the widgets: handlers change
 * it, and InvitePanel::refresh copies it back into the field, hint, role and buttons. The text
 * input is made separately by make_invite_input and passed in; its edits go through
 * take_invite_text, which turns pieces into chips. invite_dialog refreshes the panel already shown
 * as long as the form number matches, and otherwise builds a new one. The handlers reach the
 * window through a QPointer, so a call after its destruction does nothing.
 */
#include "settings/space/invite_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/chip_field.h"
#include "design/dialog_layer.h"
#include "design/inputs/chip_text.h"
#include "design/kit/button.h"
#include "design/kit/text_input.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "settings/space/space_page.h"
#include "settings/stores/stores.h"
#include "settings/window/controls.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::space {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The result points at the page's own chips, so it must be used up before the page changes or goes
// away. Without a loaded space it describes a non-family with no room, and invite_over then
// reports no overflow.
InviteFacts facts_of(const SettingsWindow& window, const SpacePageState& page) {
    const LoadedSpace* loaded = page.loaded();
    InviteFacts facts;
    facts.chips = &page.invite_chips;
    if (const std::string* message = dialog_wide_error(window.dialog_fields().dialog_error)) {
        facts.message = *message;
    }
    facts.family = loaded != nullptr && loaded->family;
    // Waiting invitations take up places just like members: 3 members and 2 invitations leave 1 of
    // 6.
    facts.room =
        loaded != nullptr ? invite_room(loaded->members.size(), loaded->invitations.size()) : 0;
    facts.admin_role = page.invite_role == vault::SpaceRole::Admin;
    facts.sending = window.state().busy;
    return facts;
}

std::vector<MenuChoice> role_choices(SettingsWindow& window, vault::SpaceRole chosen) {
    std::vector<MenuChoice> choices;
    for (const vault::SpaceRole role : {vault::SpaceRole::Member, vault::SpaceRole::Admin}) {
        MenuChoice choice;
        choice.label = space_role_label(page_rank(role));
        if (role == chosen) {
            choice.icon = "icons/check.svg";
        }
        // The page is looked up again when the choice runs, because it may have closed since the
        // menu was built. The menu and its highlight are cleared even then, in the same update as
        // the role.
        choice.action = std::make_shared<std::function<void()>>(
            [view = QPointer<SettingsWindow>(&window), role] {
                if (view.isNull()) {
                    return;
                }
                view->update_state([role](SettingsWindowState& state) {
                    if (SpacePage* page = open_space_page(state)) {
                        page->state().invite_role = role;
                    }
                    state.open_menu.reset();
                    state.menu_highlight.reset();
                });
            });
        choices.push_back(std::move(choice));
    }
    return choices;
}

// Chip removal: by index, or the last one (Backspace in the empty input).
void remove_chip(SettingsWindow& window, std::optional<std::size_t> index) {
    // An index comes from the field as it was last drawn; one that no longer fits the list is
    // ignored by InviteChips::remove. With no page open nothing changes.
    window.update_state([&](SettingsWindowState& state) {
        if (SpacePage* page = open_space_page(state)) {
            InviteChips& chips = page->state().invite_chips;
            if (index) {
                chips.remove(*index);
            } else {
                chips.remove_last();
            }
        }
    });
}

// The panel of one opening of the dialog; `form` names the opening.
class InvitePanel final : public design::DialogCard {
  public:
    // Creates the widgets once and leaves the hint, role texts and confirm label empty for refresh
    // to fill. The form number is copied here so that invite_dialog can later tell whether this
    // panel still belongs to the current opening.
    InvitePanel(SettingsWindow& window, design::kit::TextInput* input)
        : design::DialogCard(window.context().globals()),
          window_(window),
          form_(window.dialog_fields().form) {
        setObjectName(QStringLiteral("settings-dialog"));
        framework::AppContext& context = window.context();
        const framework::AppGlobals& globals = context.globals();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(24);
        column->addWidget(design::dialog_title(context,
                                               text(i18n::translate("spaceWindow.inviteTitle")),
                                               text(i18n::translate("spaceWindow.inviteText"))));

        auto* body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        field_ = new design::ChipFieldView(globals, chip_field(input));
        field_->setObjectName(QStringLiteral("invite-field"));
        rows->addWidget(field_);
        // The colour is left unset because refresh picks it from the hint's tone each time it
        // shows the line.
        hint_ = new design::TextLabel(
            {}, {.size_px = 14, .weight = 400, .line_height = 20, .color = QColor()});
        hint_->setObjectName(QStringLiteral("invite-hint"));
        rows->addWidget(hint_);
        auto* role_row = new QHBoxLayout;
        role_row->setContentsMargins(0, 8, 0, 0);
        role_label_ = new design::TextLabel(
            {}, {.size_px = 14,
                 .weight = 400,
                 .line_height = 20,
                 .color = design::palette::palette(globals).subtle_foreground});
        role_row->addWidget(role_label_, 0, Qt::AlignVCenter);
        role_row->addStretch(1);
        const SpacePage* page = open_space_page(window.state());
        // An owner gets a menu to choose the role, other viewers see it as plain text. This is
        // settled once per panel, so exactly one of role_menu_ and role_plain_ is set, and refresh
        // updates whichever exists.
        const bool owner = page != nullptr && page->state().loaded() != nullptr &&
                           page->state().loaded()->viewer_role == vault::SpaceRole::Owner;
        if (owner) {
            role_menu_ = settings_menu_button(window, QStringLiteral("invite-role"),
                                              QStringLiteral("invite-role-menu"),
                                              menu_key(MenuKind::InviteRole));
            role_row->addWidget(role_menu_);
        } else {
            role_plain_ =
                new design::TextLabel({}, {.size_px = 14,
                                           .weight = 500,
                                           .line_height = 20,
                                           .color = design::kit::kit_color(globals, "foreground")});
            role_plain_->setObjectName(QStringLiteral("invite-role"));
            role_row->addWidget(role_plain_);
        }
        rows->addLayout(role_row);
        column->addWidget(body);

        QPointer<SettingsWindow> view(&window);
        cancel_ = design::design_button(context, QStringLiteral("cancel"),
                                        text(i18n::translate("settingsWindow.cancel")),
                                        design::DesignButtonKind::Secondary);
        QObject::connect(cancel_, &QAbstractButton::clicked, this, [view] {
            // The state is asked again at the click, since the button's own enabled flag is only
            // as recent as the last refresh.
            if (!view.isNull() && !view->state().busy) {
                close_settings_dialog(*view);
            }
        });
        // Made with an empty label, which the refresh below then replaces with the real one. The
        // button must already sit in its row by that time, because replace_confirm finds the
        // layout through the button's parent.
        confirm_ = confirm_button(QString());
        column->addWidget(design::dialog_button_row(cancel_, confirm_));
        // Must stay last: refresh uses the field, labels and both buttons without checking them
        // for null.
        refresh(input);
    }

    [[nodiscard]] std::uint64_t form() const noexcept { return form_; }

    void refresh(design::kit::TextInput* input) {
        const SpacePage* page = open_space_page(window_.state());
        // With the page gone the panel keeps showing what it last had.
        if (page == nullptr) {
            return;
        }
        const SpacePageState& state = page->state();
        globals_ref globals = window_.context().globals();
        // The field is rebuilt from the state each time, so the indexes its remove handler reports
        // match the chips on display.
        field_->apply(chip_field(input));
        const InviteFacts facts = facts_of(window_, state);
        if (const auto hint = invite_hint(facts)) {
            hint_->set_text(text(hint->text));
            hint_->set_color(hint->tone == HintTone::Problem
                                 ? design::palette::palette(globals).error
                                 : design::kit::kit_color(globals, "muted.foreground"));
            hint_->show();
        } else {
            hint_->hide();
        }
        // The singular text is for exactly one chip; an empty list takes the plural form.
        role_label_->set_text(text(i18n::translate(state.invite_chips.size() == 1
                                                       ? i18n::TextKey("spaceWindow.joinsAsOne")
                                                       : i18n::TextKey("spaceWindow.joinsAs"))));
        const QString role = text(space_role_label(page_rank(state.invite_role)));
        if (role_menu_ != nullptr) {
            role_menu_->set(role, role_choices(window_, state.invite_role));
        } else if (role_plain_ != nullptr) {
            role_plain_->set_text(role);
        }
        const InviteConfirm confirm = invite_confirm(facts);
        // Comparing labels avoids needless swaps: going from no chip to one keeps the button,
        // going from one to two replaces it. This has to come before the loading and enabled
        // calls, which would otherwise act on the outgoing button.
        if (confirm_label_ != text(confirm.label)) {
            replace_confirm(text(confirm.label));
        }
        confirm_->set_loading(facts.sending);
        confirm_->setEnabled(confirm.enabled);
        cancel_->setEnabled(!facts.sending);
        // Done after the other changes, because a hint that appears or hides and a new set of
        // chips alter the height the layout needs at this width.
        setFixedHeight(layout()->heightForWidth(width()));
    }

  private:
    using globals_ref = const framework::AppGlobals&;

    // Records the label together with the button, so refresh can compare against confirm_label_
    // without asking the widget.
    design::kit::Button* confirm_button(const QString& label) {
        confirm_label_ = label;
        auto* made = design::design_button(window_.context(), QStringLiteral("confirm"), label,
                                           design::DesignButtonKind::Primary);
        QObject::connect(made, &QAbstractButton::clicked, this,
                         [view = QPointer<SettingsWindow>(&window_)] {
                             if (!view.isNull()) {
                                 view->submit_dialog();
                             }
                         });
        return made;
    }

    // The kit button's label is fixed when it is made: a new count makes a new button.
    void replace_confirm(const QString& label) {
        design::kit::Button* fresh = confirm_button(label);
        QWidget* row = confirm_->parentWidget();
        // replaceWidget hands back the old layout item, which the caller owns. Deleting it frees
        // the item, not the old button.
        delete row->layout()->replaceWidget(confirm_, fresh);
        // A widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        fresh->show();
        // The old one may hold the click that led here.
        confirm_->hide();
        // The old button lives on until the event loop deletes it; without its name, a search by
        // object name cannot find it in the meantime.
        confirm_->setObjectName(QString());
        confirm_->deleteLater();
        confirm_ = fresh;
    }

    design::ChipField chip_field(design::kit::TextInput* input) {
        const SpacePage* page = open_space_page(window_.state());
        design::ChipField field;
        field.id = QStringLiteral("invite-field");
        field.input = input;
        field.show_input = true;
        field.disabled = window_.state().busy;
        if (page != nullptr) {
            for (const InviteChip& chip : page->state().invite_chips.chips()) {
                // The field's flag marks a bad chip, hence the inverted `valid`.
                field.chips.push_back({text(chip.text), !chip.valid});
            }
            field.invalid = page->state().invite_chips.any_invalid();
        }
        QPointer<SettingsWindow> view(&window_);
        // Both handlers capture the window and not this panel, so they do not depend on the
        // panel's lifetime.
        field.on_remove = [view](std::size_t index) {
            if (!view.isNull()) {
                remove_chip(*view, index);
            }
        };
        field.on_backspace = [view] {
            if (!view.isNull()) {
                // No index stands for the last chip.
                remove_chip(*view, std::nullopt);
            }
        };
        return field;
    }

    SettingsWindow& window_;
    std::uint64_t form_;
    design::ChipFieldView* field_ = nullptr;
    design::TextLabel* hint_ = nullptr;
    design::TextLabel* role_label_ = nullptr;
    SettingsMenuButton* role_menu_ = nullptr;
    design::TextLabel* role_plain_ = nullptr;
    design::kit::Button* cancel_ = nullptr;
    design::kit::Button* confirm_ = nullptr;
    QString confirm_label_;
};

}  // namespace

// The own address is known only when the store holds a Person; otherwise no piece is refused as
// the viewer's own. The view of that address and the local member list may end here, because
// KnownEmails keeps lowered copies.
KnownEmails known_emails(const SettingsWindow& window, const SpacePageState& page) {
    std::optional<std::string_view> own;
    if (const auto* person =
            std::get_if<Person>(&store_value<Person>(window.context().globals()))) {
        own = person->email;
    }
    std::vector<std::string> members;
    if (const LoadedSpace* loaded = page.loaded()) {
        for (const SpaceMember& member : loaded->members) {
            members.push_back(member.email);
        }
    }
    return KnownEmails(own, members);
}

void take_invite_text(SettingsWindow& window, bool whole) {
    SpacePage* page = open_space_page(window.state());
    design::kit::TextInput* input = page != nullptr ? page->invite_input() : nullptr;
    if (input == nullptr) {
        return;
    }
    // Pieces are views into this string, so it has to live until the loop below has consumed them.
    const std::string typed = input->text().toStdString();
    std::vector<std::string_view> pieces;
    std::string rest;
    if (whole) {
        if (!vault::is_blank(typed)) {
            pieces = split_invite_text(typed);
        }
    } else {
        design::ChipText cut = design::split_chip_text(typed);
        // Ordinary typing ends here: the note and the error of an earlier attempt go away, but the
        // input is left alone, since setText would throw the cursor to the end.
        if (cut.finished.empty()) {
            page->state().invite_chips.note = InviteNote::None;
            window.dialog_fields().dialog_error.reset();
            window.refresh();
            return;
        }
        pieces = std::move(cut.finished);
        rest = std::move(cut.rest);
    }
    // Built once for the whole batch, so a long paste does not lower the member list again for
    // each piece.
    const KnownEmails known = known_emails(window, page->state());
    for (const std::string_view piece : pieces) {
        add_invite_chip(page->state().invite_chips, piece, known);
    }
    // A failed submission's message comes first in invite_hint, so leaving it set would hide the
    // notes about the pieces just added.
    window.dialog_fields().dialog_error.reset();
    // setText does not emit textEdited, so this does not lead back into this function.
    input->setText(QString::fromStdString(rest));
    window.refresh();
}

design::kit::TextInput* make_invite_input(SettingsWindow& window) {
    auto* input = new design::kit::TextInput(&window);
    input->setObjectName(QStringLiteral("invite-input"));
    input->setPlaceholderText(text(i18n::translate("spaceWindow.emailPlaceholder")));
    QPointer<SettingsWindow> view(&window);
    // textEdited fires for the user's edits only. The input is also the context object of both
    // connections, so neither handler can run after it is destroyed.
    QObject::connect(input, &QLineEdit::textEdited, input, [view] {
        if (!view.isNull()) {
            take_invite_text(*view, false);
        }
    });
    QObject::connect(input, &QLineEdit::returnPressed, input, [view, input] {
        if (view.isNull()) {
            return;
        }
        // Enter first turns remaining text into chips and submits only from a blank input, so an
        // address still being typed takes two presses: one for the chip, one to send.
        if (vault::is_blank(input->text().toStdString())) {
            view->submit_dialog();
        } else {
            take_invite_text(*view, true);
        }
    });
    return input;
}

// Returns null without an open page, a loaded space or an input.
QWidget* invite_dialog(SettingsWindow& window, QWidget* current, design::kit::TextInput* input) {
    const SpacePage* page = open_space_page(window.state());
    if (page == nullptr || page->state().loaded() == nullptr || input == nullptr) {
        return nullptr;
    }
    // The cast gives null both for no current widget and for another dialog's card, and a
    // differing form number means the dialog was opened anew. Either way a fresh panel is built.
    if (auto* shown = dynamic_cast<InvitePanel*>(current);
        shown != nullptr && shown->form() == window.dialog_fields().form) {
        shown->refresh(input);
        return shown;
    }
    auto* panel = new InvitePanel(window, input);
    // Focus is set for a new panel only, so a later refresh does not pull it away from another
    // control.
    input->setFocus(Qt::OtherFocusReason);
    return panel;
}

}  // namespace vorlamen::settings::space
