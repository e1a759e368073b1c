/*
 * Describes the menus as plain data for a given lock state, then draws them as a Qt menu bar whose
 * items dispatch actions through the key handling. What is greyed is settled when the data is
 * built, so a change of the lock state shows once the menus are built and installed again, which
 * `rebuild_menus` does. The bar is kept in the globals with the lock state it was built for, and
 * the tray menu is built anew after it. The edit actions are served separately, by handlers that
 * act on the focused text input.
 */
#include "app/menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cctype>
#include <utility>

#include "app/tray.h"
#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "session/session.h"

namespace vorlamen::shell {
namespace {

constexpr std::string_view product_name = "Vorlamen";

template <class A>
MenuBarItem item(std::string text, EditRole role = EditRole::None) {
    return ActionItem{std::move(text), std::make_shared<const A>(), role, false};
}

// An item that needs an open vault.
template <class A>
MenuBarItem vault_item(std::string text, bool unlocked) {
    // While locked the item keeps its text but is greyed and carries `Unavailable` in place of
    // `A`. Choosing it could therefore not run `A`, and the keys looked up for its label are those
    // of `Unavailable`.
    if (unlocked) {
        return item<A>(std::move(text));
    }
    return ActionItem{std::move(text), std::make_shared<const Unavailable>(), EditRole::None, true};
}

std::string named(i18n::TextKey key) {
    return i18n::translate(key, {{"name", product_name}});
}

// "ctrl-shift-," as "Ctrl+Shift+,".
QString key_equivalent(const framework::Keymap& keymap, const framework::Action& action) {
    std::string shown;
    // Joins the names with "+", raising just the first character of each: "ctrl", "shift", ","
    // grow to "Ctrl", "Ctrl+Shift", "Ctrl+Shift+,". An action without keys gives an empty string,
    // which the caller takes as no keys to show. Each name is a copy, as it is changed here.
    for (std::string name : keymap.keystroke_for(action, "")) {
        if (!shown.empty()) {
            shown += '+';
        }
        if (!name.empty()) {
            // The cast matters: `std::toupper` is undefined for a negative `char`, which a byte
            // outside ASCII can be.
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        }
        shown += name;
    }
    return QString::fromStdString(shown);
}

bool vault_unlocked(const framework::AppGlobals& globals) {
    const auto* session = globals.find<Session>();
    return session != nullptr && session->vault != nullptr;
}

// `run` gets the focused input and whether its text is shown in clear. It must accept all three
// input classes, which share no base with the edit calls, hence the generic lambdas passed in.
template <class A, class Run>
void edit_handler(framework::AppContext& context, Run run) {
    context.keys()
        .on_app_action<A>([run](const A&) {
            QWidget* focused = QApplication::focusWidget();
            if (auto* line = qobject_cast<QLineEdit*>(focused)) {
                // Any echo mode other than `Normal` counts as hidden, not just the password mode.
                run(*line, line->echoMode() == QLineEdit::Normal);
            } else if (auto* text = qobject_cast<QTextEdit*>(focused)) {
                run(*text, true);
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focused)) {
                run(*plain, true);
            }
            // Handled even when the focus is on no text input, or on nothing: the casts then give
            // null and the action ends here without effect.
            return framework::Handling::Handled;
        })
        .detach();
}

}  // namespace

// Only settings, lock, sync, import and export depend on `unlocked`; the other actions stay
// enabled on the lock screen.
MenuBar build_menu_bar(bool unlocked) {
    using i18n::translate;
    MenuBar bar;
    bar.menus.push_back({std::string(product_name),
                         {
                             item<About>(named("nativeMenu.about")),
                             item<CheckForUpdates>(translate("nativeMenu.checkForUpdates")),
                             Separator{},
                             vault_item<OpenSettings>(translate("nativeMenu.settings"), unlocked),
                             Separator{},
                             ServicesMenu{translate("nativeMenu.services")},
                             Separator{},
                             item<Hide>(named("nativeMenu.hide")),
                             item<HideOthers>(translate("nativeMenu.hideOthers")),
                             item<ShowAll>(translate("nativeMenu.showAll")),
                             Separator{},
                             item<Quit>(named("nativeMenu.quit")),
                         }});
    bar.menus.push_back({translate("nativeMenu.file"),
                         {
                             vault_item<LockVault>(translate("nativeMenu.lock"), unlocked),
                             vault_item<SyncNow>(translate("nativeMenu.syncNow"), unlocked),
                             Separator{},
                             vault_item<Import>(translate("nativeMenu.import"), unlocked),
                             vault_item<Export>(translate("nativeMenu.export"), unlocked),
                             Separator{},
                             item<CloseWindow>(translate("nativeMenu.close")),
                         }});
    bar.menus.push_back(
        {translate("nativeMenu.edit"),
         {
             item<input::Undo>(translate("nativeMenu.undo"), EditRole::Undo),
             item<input::Redo>(translate("nativeMenu.redo"), EditRole::Redo),
             Separator{},
             item<input::Cut>(translate("nativeMenu.cut"), EditRole::Cut),
             item<input::Copy>(translate("nativeMenu.copy"), EditRole::Copy),
             item<input::Paste>(translate("nativeMenu.paste"), EditRole::Paste),
             item<input::SelectAll>(translate("nativeMenu.selectAll"), EditRole::SelectAll),
         }});
    bar.menus.push_back(
        {translate("nativeMenu.window"), {item<Minimize>(translate("nativeMenu.minimize"))}});
    return bar;
}

void install_menu_bar(framework::AppContext& context, const MenuBar& menus, bool unlocked) {
    // The bar has no parent widget, so this pointer alone owns it, and the bar owns the menus
    // added to it.
    auto bar = std::make_shared<QMenuBar>();
    for (const MenuBarMenu& menu : menus.menus) {
        QMenu* drawn = bar->addMenu(QString::fromStdString(menu.title));
        for (const MenuBarItem& entry : menu.items) {
            if (std::holds_alternative<Separator>(entry)) {
                drawn->addSeparator();
                continue;
            }
            const auto* action_item = std::get_if<ActionItem>(&entry);
            if (action_item == nullptr) {
                continue;  // no services submenu on this desktop
            }
            QString label = QString::fromStdString(action_item->text);
            // Looked up while drawing, so a later change of the keymap shows only once the bar is
            // installed again.
            const QString keys = key_equivalent(context.keymap(), *action_item->action);
            if (!keys.isEmpty()) {
                // Qt draws what follows a tab in the shortcut column. It is text only: no shortcut
                // is set on the `QAction`, so the keys themselves are left to the keymap.
                label += QLatin1Char('\t') + keys;
            }
            QAction* drawn_item = drawn->addAction(label);
            drawn_item->setEnabled(!action_item->disabled);
            // The lambda shares ownership of the action, because `menus` may be gone when the item
            // is chosen; `rebuild_menus` passes a temporary.
            QObject::connect(drawn_item, &QAction::triggered, drawn_item,
                             [&context, action = action_item->action] {
                                 // The focus is read at the moment of choosing, so the action goes
                                 // to whatever input is in use then.
                                 context.keys().dispatch(*action, QApplication::focusWidget());
                             });
        }
    }
    // Handing the bar to the globals keeps it alive; otherwise it would be deleted with its menus
    // when this function returns.
    context.globals().set(InstalledMenuBar{std::move(bar), unlocked});
    tray::build_tray_menu(context);
}

void rebuild_menus(framework::AppContext& context) {
    // Read once, so that the greyed items and the state stored beside the bar agree.
    const bool unlocked = vault_unlocked(context.globals());
    install_menu_bar(context, build_menu_bar(unlocked), unlocked);
}

void install_edit_handlers(framework::AppContext& context) {
    edit_handler<input::Undo>(context, [](auto& input, bool) { input.undo(); });
    edit_handler<input::Redo>(context, [](auto& input, bool) { input.redo(); });
    // On a hidden input cut does nothing at all: the text neither reaches the clipboard nor is
    // deleted. Copy follows the same rule.
    edit_handler<input::Cut>(context, [](auto& input, bool shown) {
        if (shown) {
            input.cut();
        }
    });
    edit_handler<input::Copy>(context, [](auto& input, bool shown) {
        if (shown) {
            input.copy();
        }
    });
    // Pasting and selecting reveal nothing of a hidden text, so they work in any input, as do undo
    // and redo.
    edit_handler<input::Paste>(context, [](auto& input, bool) { input.paste(); });
    edit_handler<input::SelectAll>(context, [](auto& input, bool) { input.selectAll(); });
}

}  // namespace vorlamen::shell
