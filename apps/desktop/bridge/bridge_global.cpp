/*
 * Builds the `Bridge` global and keeps it in step with the session, the shortcut, the theme and
 * the submit setting. `install_bridge_global` takes a first snapshot and subscribes to three other
 * globals, whose changes then run the handlers below. A handler works out the new value, writes it
 * to the handler state that the connection threads read, then stores a changed copy of `Bridge`
 * and broadcasts it. `Bridge` is also what new values are compared with, so a status, label list
 * or flag that comes out the same is not announced again.
 */
#include "bridge/bridge_global.h"

#include <utility>

#include "account/accounts.h"
#include "base/hot_key/shortcut_texts.h"
#include "base/i18n/locale.h"
#include "bridge/broadcasts.h"
#include "design/kit/theme_set.h"
#include "framework/subscription.h"
#include "platform/log.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "shared/requests/settings_bridge_hooks.h"
#include "shared/shortcut/shortcuts.h"

namespace vorlamen::desktop_bridge {
namespace {

// Keeps the observers for the rest of the run.
struct BridgeObservers {
    std::vector<framework::Subscription> subscriptions;
};

std::vector<std::string> labels_of(const shell::shortcut::KeyCombo& combo) {
    std::vector<std::string> labels;
    for (const onboarding::KeyCap& cap : onboarding::key_caps(combo)) {
        labels.push_back(cap.text);
    }
    return labels;
}

}  // namespace

std::vector<std::string> shortcut_key_labels(const framework::AppGlobals& globals, bool supported) {
    if (!supported) {
        return {};
    }
    // Two kinds of absence differ here: no `Shortcuts` global gives the default combination's
    // labels, while a global without a combination means the shortcut is off and gives an empty
    // list.
    const auto current = shell::shortcut::current_shortcut(globals);
    if (!current) {
        return labels_of(shell::shortcut::default_key_combo());
    }
    if (!current->combination) {
        return {};
    }
    return labels_of(*current->combination);
}

std::vector<std::string> shortcut_key_labels(const framework::AppGlobals& globals) {
    return shortcut_key_labels(globals, shell::shortcut::global_shortcuts_supported());
}

bridge::VaultState vault_state_now(const framework::AppGlobals& globals) {
    const Session* session = globals.find<Session>();
    const auto service = account_service(globals);
    return bridge::vault_state_of(session != nullptr && session->vault != nullptr,
                                  service != nullptr && service->has_local_account());
}

bool theme_is_light(const framework::AppGlobals& globals) {
    const auto* active = globals.find<design::kit::ActiveKitTheme>();
    return active == nullptr || !active->theme.dark;
}

void install_bridge_global(framework::AppContext& context,
                           std::shared_ptr<bridge::BridgeShared> shared,
                           std::shared_ptr<bridge::HandlerState> handler_state,
                           bool submit_after_fill) {
    Bridge installed;
    installed.status = vault_state_now(context.globals());
    installed.shortcut = shortcut_key_labels(context.globals());
    installed.theme_light = theme_is_light(context.globals());
    installed.submit_after_fill = submit_after_fill;
    installed.shared = std::move(shared);
    installed.handler_state = std::move(handler_state);
    auto worker = BroadcastWorker::start();
    if (!worker) {
        platform::fatal("failed to spawn thread", worker.error().message());
    }
    installed.notify = std::move(*worker);
    context.globals().set(std::move(installed));
    context.globals().set(
        shell::PopupRequesterGlobal{std::make_shared<BridgePopupRequester>(context)});
    context.globals().set(
        command::details::FillRequesterGlobal{std::make_shared<BridgeFillRequester>(context)});
    // Starts from the hooks already in the global, because `set` stores a whole value and slots
    // filled elsewhere would otherwise be lost; only the submit slot is replaced.
    settings::SettingsBridgeHooks hooks;
    if (const auto* landed = context.globals().find<settings::SettingsBridgeHooks>()) {
        hooks = *landed;
    }
    hooks.set_submit_after_fill = [&context](bool value) { set_submit_after_fill(context, value); };
    context.globals().set(std::move(hooks));

    // Subscribed after `Bridge` is set, so a handler that fires finds it. The vector then moves
    // into a global, since a local one would end with this function.
    BridgeObservers observers;
    observers.subscriptions.push_back(context.globals().observe<Session>(
        [&context](const Session&) { on_vault_state_changed(context); }));
    observers.subscriptions.push_back(context.globals().observe<shell::shortcut::Shortcuts>(
        [&context](const shell::shortcut::Shortcuts&) { on_shortcut_changed(context); }));
    observers.subscriptions.push_back(context.globals().observe<design::kit::ActiveKitTheme>(
        [&context](const design::kit::ActiveKitTheme&) { on_theme_changed(context); }));
    context.globals().set(std::move(observers));
}

void on_vault_state_changed(framework::AppContext& context) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr) {
        return;
    }
    const Session* session = context.globals().find<Session>();
    const bridge::VaultState status = vault_state_now(context.globals());
    // Written before the status is compared, because the session's vault can change while the
    // status stays Unlocked, and the connection threads must not keep the old one.
    current->handler_state->set_vault(session != nullptr ? session->vault : nullptr);
    current->handler_state->set_portuguese(i18n::current_locale_is_portuguese());
    // Locked to Unlocked takes this branch and broadcasts the status; Unlocked to Unlocked takes
    // the next one and only reports changed items; Locked to Locked sends nothing.
    if (status != current->status) {
        Bridge changed = *current;
        changed.status = status;
        context.globals().set(std::move(changed));
        // Looked up again, because `current` was read before the set and the broadcast has to
        // carry the new status.
        broadcast_to_extensions(*context.globals().find<Bridge>());
    } else if (status == bridge::VaultState::Unlocked) {
        send_items_changed(*current);
    }
}

void on_shortcut_changed(framework::AppContext& context) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr) {
        return;
    }
    std::vector<std::string> labels = shortcut_key_labels(context.globals());
    // Compares labels, not combinations: going from no `Shortcuts` global to one that holds the
    // default combination yields the same list, so nothing is sent.
    if (labels == current->shortcut) {
        return;
    }
    current->handler_state->set_shortcut(labels);
    Bridge changed = *current;
    changed.shortcut = std::move(labels);
    context.globals().set(std::move(changed));
    broadcast_to_extensions(*context.globals().find<Bridge>());
}

void on_theme_changed(framework::AppContext& context) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr) {
        return;
    }
    const bool light = theme_is_light(context.globals());
    // Switching from one dark theme to another stops here, as only the light flag is kept for the
    // extensions.
    if (light == current->theme_light) {
        return;
    }
    current->handler_state->set_theme_light(light);
    Bridge changed = *current;
    changed.theme_light = light;
    context.globals().set(std::move(changed));
    broadcast_to_extensions(*context.globals().find<Bridge>());
}

// Changes the running state only and writes no preferences; the next start reads the saved value
// with `load_prefs`.
void set_submit_after_fill(framework::AppContext& context, bool value) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr || current->submit_after_fill == value) {
        return;
    }
    current->handler_state->set_submit_after_fill(value);
    Bridge changed = *current;
    changed.submit_after_fill = value;
    context.globals().set(std::move(changed));
    broadcast_to_extensions(*context.globals().find<Bridge>());
}

}  // namespace vorlamen::desktop_bridge
