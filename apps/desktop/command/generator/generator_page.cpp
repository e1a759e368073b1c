/*
 * Puts the generator among the command window's child views and answers what its view asks for.
 * Events are queued, and `on_generator_event` then looks the view up again in the window's record,
 * so an answer has to cope with a generator that has gone in the meantime. The pinned state is
 * read from the application's globals when it is needed, not from the controller. Quick actions
 * come in through `open_quick_view`, which can also turn a waiting code link into a login draft.
 */
#include "command/generator/generator_page.h"

#include <QMetaObject>
#include <QPointer>

#include <optional>
#include <string>
#include <utility>

#include "account/usage_events.h"
#include "base/globals/code_links.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "base/i18n/translate.h"
#include "command/details/copy_field.h"
#include "command/details/details_events.h"
#include "command/details/item_form_opener.h"
#include "command/security_list/security_list_page.h"
#include "command/window/command_window_view.h"
#include "session/clipboard.h"
#include "window/toast.h"

namespace vorlamen::command::generator {

namespace {

// No `Pinned` global counts as not pinned.
bool pinned_now(const framework::AppContext& context) {
    const Pinned* pinned = context.globals().find<Pinned>();
    return pinned != nullptr && pinned->on;
}

// The first generator among the child views, or null when none is open. The cast rests on `kind()`
// alone, so a page of another class must not report `ChildViewKind::Generator`.
GeneratorView* shown_generator(CommandWindowView& window) {
    for (const auto& child : window.record().child_views) {
        if (child->kind() == ChildViewKind::Generator) {
            return static_cast<GeneratorPage&>(*child).view();
        }
    }
    return nullptr;
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

void copy_password(CommandWindowView& window, framework::AppContext& context,
                   ClipboardPort& clipboard, GeneratorView& view) {
    Generator& generator = view.controller();
    auto copied = copy_to_clipboard(context, clipboard,
                                    vault::SecretString(generator.password().view()), true);
    // Leaves before the usage event and the close, so the password stays on screen for another
    // try.
    if (!copied) {
        window::show_toast(q(i18n::translate("errors.internal")), std::nullopt, &window, context);
        return;
    }
    record_usage(UsageEvent{UsageEventKind::PasswordGenerated});
    if (pinned_now(context)) {
        generator.show_copied(context.scheduler(), &view);
    } else {
        // The page, and with it `view` and `generator`, may be gone after this call; the toast
        // below therefore uses only the window and the context.
        close_generator(window);
    }
    details::show_copied_toast(window, context, q(i18n::translate("details.copied.password")),
                               true);
}

// The first waiting code link as a new login's draft; none while no link waits.
std::optional<vault::Draft> waiting_code_draft(const framework::AppGlobals& globals,
                                               const vault::DraftLocale& locale) {
    const code_links::Waiting* waiting = globals.find<code_links::Waiting>();
    if (waiting == nullptr || waiting->links.empty()) {
        return std::nullopt;
    }
    // Only read here: the link stays at the front of the queue, so opening a form and abandoning
    // it does not lose the link.
    const vault::OtpauthEntry& code = waiting->links.front();
    // The link is labelled with the issuer, or with the account when the issuer is empty. The
    // draft's title takes the issuer alone, so for an empty issuer and the account "ann" the label
    // is "ann" and the title is empty.
    const std::string_view label = !code.issuer.empty() ? code.issuer.view() : code.account.view();
    // Wiped when it goes.
    const vault::SecretString link = vault::otpauth_uri(code.totp, label);
    vault::Draft draft = vault::Draft::make(vault::ContentKind::Login, locale);
    draft.title = vault::SecretString(code.issuer.view());
    draft.set(vault::FieldId::Username, code.account.view());
    draft.set(vault::FieldId::OneTimeCode, link.view());
    return draft;
}

}  // namespace

GeneratorView* open_generator(CommandWindowView& window, framework::AppContext& context,
                              GeneratorPorts ports, platform::RandomSource& random) {
    // The queued answer can run after the window has gone, so the window is held by a guarded
    // pointer and tested again there. `app` is a plain pointer and relies on the context outliving
    // the window.
    QPointer<CommandWindowView> host(&window);
    framework::AppContext* app = &context;
    auto* view = new GeneratorView(
        context, pinned_now(context),
        [host, app, ports](GeneratorEvent event) {
            // Later: the view that sends this may be dropped by the answer.
            QMetaObject::invokeMethod(
                host,
                [host, app, ports, event] {
                    if (!host.isNull()) {
                        on_generator_event(*host, *app, ports, event);
                    }
                },
                Qt::QueuedConnection);
        },
        nullptr, random);
    // The page is handed over to the window's record; `view` is kept as a plain pointer for the
    // return value and is valid only while that page stays in the record.
    push_child_view(window.record(), std::make_unique<GeneratorPage>(view));
    window.refresh();
    window.focus_current_view();
    return view;
}

bool close_generator(CommandWindowView& window) {
    // With nothing removed the focus stays where it is, so a repeated close does not pull it away
    // from another control.
    if (!remove_child_view(window.record(), ChildViewKind::Generator)) {
        return false;
    }
    window.refresh();
    window.focus_current_view();
    return true;
}

void on_generator_event(CommandWindowView& window, framework::AppContext& context,
                        GeneratorPorts ports, GeneratorEvent event) {
    // Found at answering time, not taken from the sender. Null when the generator closed between
    // the event and its answer: copy and save then do nothing, while the pin still flips because
    // it belongs to the application.
    GeneratorView* view = shown_generator(window);
    switch (event) {
        case GeneratorEvent::Close:
            close_generator(window);
            return;
        case GeneratorEvent::Copy:
            if (view != nullptr) {
                copy_password(window, context,
                              ports.clipboard != nullptr ? *ports.clipboard : qt_clipboard(),
                              *view);
            }
            return;
        case GeneratorEvent::SaveAsLogin: {
            if (view == nullptr) {
                return;
            }
            // Copies that are wiped when they go, whether or not a form took them.
            const vault::SecretString password(view->controller().password().view());
            const vault::PasswordRecipe recipe = view->controller().panel.recipe;
            // The form opens only after both copies are taken, and nothing below reads `view`,
            // since opening a form changes what the window shows.
            const auto opener = details::item_form_opener(context.globals());
            GeneratedPasswordTarget* target =
                opener != nullptr ? opener->open_new_login(window, pinned_now(context)) : nullptr;
            // Null when no opener is installed or the opener gave no form; the password then goes
            // nowhere.
            if (target != nullptr) {
                take_generated_password(*target, password, recipe);
            }
            return;
        }
        case GeneratorEvent::TogglePin: {
            // The same pin as the details page's: saved, and the window decorated to match.
            const bool pinned = details::set_view_pinned(window, context);
            if (view != nullptr) {
                // The view only mirrors the state that `set_view_pinned` returned; it does not
                // flip its own flag, so the two cannot drift apart here.
                view->set_pinned(pinned);
            }
            return;
        }
    }
}

void open_quick_view(CommandWindowView& window, framework::AppContext& context,
                     QuickAction action) {
    switch (action) {
        case QuickAction::Generator:
            open_generator(window, context);
            return;
        case QuickAction::Security:
            security_list::open_security_list(window, context);
            return;
        case QuickAction::NewItem:
            if (const auto opener = details::item_form_opener(context.globals())) {
                opener->open_new_item(window);
            }
            return;
        case QuickAction::NewLoginWithCode: {
            const auto opener = details::item_form_opener(context.globals());
            if (opener == nullptr) {
                return;
            }
            const std::optional<vault::Draft> draft =
                waiting_code_draft(context.globals(), opener->draft_locale());
            // Tested in this order so that no form opens without a draft, and the window is marked
            // only once a form really opened. A mark set without a form would claim a link that
            // nothing is serving.
            if (draft && opener->open_new_from(window, *draft, pinned_now(context))) {
                // The form's save takes the link from the queue.
                window.record().code_link_pending = true;
            }
            return;
        }
    }
}

}  // namespace vorlamen::command::generator
