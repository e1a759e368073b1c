/*
 * Keeps one key combination grabbed for the whole desktop and its choice saved in a file. The
 * state is one global record: each change copies it, grabs or ungrabs through the service that the
 * copies share, and sets the copy back, so pointers into the old record must be looked up again
 * afterwards. Presses arrive on the service's thread and cross a channel to the main thread, where
 * they toggle the application; layout changes are posted there and may lead to a new grab. A new
 * choice is grabbed first and saved second, so a refused combination does not reach the file.
 */
#include "shared/shortcut/shortcuts.h"

#include <QGuiApplication>

#include <span>
#include <utility>

#include "base/entry/data_folder.h"
#include "framework/main_thread.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "shared/forward/forward.h"

namespace vorlamen::shell::shortcut {
namespace {

// `grab_of` passes the modifier bits on unchanged, so a differing bit would silently grab another
// combination.
static_assert(alt_bit == platform::hot_key_alt && ctrl_bit == platform::hot_key_control &&
                  meta_bit == platform::hot_key_meta && shift_bit == platform::hot_key_shift,
              "a hot key's modifier bits are the grab's");

constexpr std::string_view register_failure = "could not register the shortcut";
constexpr std::string_view save_failure = "could not save the shortcut";
constexpr std::string_view no_service_failure = "no global shortcuts";
constexpr std::uint32_t max_x_key_code = 255;

// The hot key `combo` grabs in the current layout, its key code looked up in the service's map;
// none when it has no hot key; the reason when it has no key on this keyboard.
std::expected<std::optional<HotKey>, std::string> resolve(const platform::HotKeyService& service,
                                                          const KeyCombo& combo) {
    auto hot_key = hot_key_for_layout(
        combo, [&service](char32_t character, std::span<const std::string_view> names) {
            return service.key_typing(character, names);
        });
    // An empty value and an error are kept apart because the caller logs just the error.
    if (!hot_key) {
        return std::optional<HotKey>();
    }
    const auto xkb_name = xkb_key_name(hot_key->key);
    if (!xkb_name) {
        return std::unexpected(no_key_code_text(hot_key->key));
    }
    // The core protocol names keys 8 to 255 only; a map may hold more.
    const auto key_code = service.key_code(*xkb_name);
    // A key absent from the map and one with a code such as 300 end the same way: no grab can name
    // either.
    if (!key_code || *key_code > max_x_key_code) {
        return std::unexpected(std::string(describe(platform::HotKeyError::NoSuchKey)));
    }
    hot_key->key_code = *key_code;
    return hot_key;
}

platform::HotKeyGrab grab_of(const HotKey& hot_key) {
    return platform::HotKeyGrab{.key_code = hot_key.key_code, .modifiers = hot_key.modifiers};
}

}  // namespace

bool global_shortcuts_supported(std::string_view qt_platform,
                                std::optional<std::string_view> session_type) {
    // An unset session type differs from "wayland", so "xcb" without the variable counts as
    // supported.
    return qt_platform == "xcb" && session_type != "wayland";
}

bool global_shortcuts_supported() {
    const std::string platform_name = QGuiApplication::platformName().toStdString();
    const auto session = platform::environment_value("XDG_SESSION_TYPE");
    return global_shortcuts_supported(
        platform_name, session ? std::optional<std::string_view>(*session) : std::nullopt);
}

bool register_shortcut(Shortcuts& shortcuts, const KeyCombo& combo) {
    if (!hot_key_from_combo(combo) || !shortcuts.service) {
        return false;
    }
    auto resolved = resolve(*shortcuts.service, combo);
    if (!resolved) {
        platform::log_failure(register_failure, resolved.error());
        return false;
    }
    if (!*resolved) {
        return false;
    }
    // A refused grab returns before `hot_key` is written, so the record names only what was really
    // grabbed.
    if (auto grabbed = shortcuts.service->grab(grab_of(**resolved)); !grabbed) {
        platform::log_failure(register_failure, describe(grabbed.error()));
        return false;
    }
    shortcuts.hot_key = **resolved;
    return true;
}

std::optional<CurrentShortcut> current_shortcut(const framework::AppGlobals& globals) {
    const auto* shortcuts = globals.find<Shortcuts>();
    if (shortcuts == nullptr) {
        return std::nullopt;
    }
    return CurrentShortcut{shortcuts->combination, shortcuts->registered, shortcuts->supported};
}

void unregister_shortcut(framework::AppContext& context) {
    const auto* current = context.globals().find<Shortcuts>();
    if (current == nullptr || !current->registered) {
        return;
    }
    Shortcuts next = *current;
    next.registered = false;
    // The grab is moved out of the copy, so the stored record no longer claims a hot key while the
    // old key code is still at hand for the ungrab.
    const auto hot_key = std::exchange(next.hot_key, std::nullopt);
    if (next.service && hot_key) {
        next.service->ungrab(grab_of(*hot_key));
    }
    context.globals().set(std::move(next));
}

void resume_shortcut(framework::AppContext& context) {
    const auto* current = context.globals().find<Shortcuts>();
    if (current == nullptr || current->registered || !current->combination) {
        return;
    }
    Shortcuts next = *current;
    // A failed grab leaves `registered` false but keeps the combination, so a later resume can try
    // again.
    next.registered = register_shortcut(next, *next.combination);
    context.globals().set(std::move(next));
}

SetShortcutOutcome set_shortcut(framework::AppContext& context, std::optional<KeyCombo> combo) {
    // This is checked before anything is released. Resuming matters when a recording had already
    // ungrabbed the shortcut; if it is still grabbed, the call does nothing.
    if (combo && !hot_key_from_combo(*combo)) {
        resume_shortcut(context);
        return SetShortcutOutcome::NotRegistered;
    }
    if (context.globals().find<Shortcuts>() == nullptr) {
        return SetShortcutOutcome::NotRegistered;
    }
    // The old grab has to go first: `register_shortcut` overwrites `hot_key`, and with it the key
    // code needed to ungrab the old one.
    unregister_shortcut(context);
    // Copied only now, because `unregister_shortcut` may have replaced the record; an earlier copy
    // would still say that the old shortcut is grabbed.
    Shortcuts next = *context.globals().find<Shortcuts>();
    if (combo && !register_shortcut(next, *combo)) {
        // `combination` still holds the previous choice here, as it is replaced only once the new
        // grab has succeeded. When that one is refused too, `registered` ends up false.
        if (next.combination) {
            next.registered = register_shortcut(next, *next.combination);
        }
        context.globals().set(std::move(next));
        return SetShortcutOutcome::NotRegistered;
    }
    // Switching off comes through here as well: without a combination nothing is grabbed,
    // `registered` becomes false and the empty choice is saved.
    next.registered = combo.has_value();
    next.combination = std::move(combo);

    SetShortcutOutcome outcome = SetShortcutOutcome::Saved;
    const std::string bytes = write_preferences(Preferences{next.combination});
    auto written = platform::create_private_folders(next.path.parent_path());
    if (written) {
        written = platform::write_file_replacing(next.path, bytes);
    }
    if (!written) {
        platform::log_failure(save_failure, written.error().message());
        outcome = SetShortcutOutcome::NotSaved;
    }
    // The record is set even after a failed write, which is what keeps the new choice in force for
    // this run.
    context.globals().set(std::move(next));
    return outcome;
}

void refresh_shortcut_for_layout(framework::AppContext& context) {
    const auto* current = context.globals().find<Shortcuts>();
    if (current == nullptr || !current->registered || !current->hot_key) {
        return;
    }
    if (current->combination && current->service) {
        // The combination is resolved again under the new layout and compared with what is
        // grabbed. If key, code and modifiers are equal, the grab stays untouched; if it no longer
        // resolves, the code goes on to ungrab it, and the new attempt fails with a log line.
        const auto resolved = resolve(*current->service, *current->combination);
        if (resolved && *resolved && **resolved == *current->hot_key) {
            return;
        }
    }
    unregister_shortcut(context);
    // `unregister_shortcut` has set a new record, so the earlier pointer must not be used any
    // further.
    current = context.globals().find<Shortcuts>();
    if (current->registered || !current->combination) {
        return;
    }
    Shortcuts next = *current;
    next.registered = register_shortcut(next, *next.combination);
    context.globals().set(std::move(next));
}

void forward_hot_key_press(const platform::HotKeyEvent& event,
                           const framework::Sender<std::uint32_t>& presses,
                           framework::AppContext& context) {
    switch (event.kind) {
        case platform::HotKeyEvent::Kind::Pressed:
            // Only one hot key is ever grabbed, so which one is not asked.
            (void)presses.send(event.time);
            break;
        case platform::HotKeyEvent::Kind::Released:
            break;
        case platform::HotKeyEvent::Kind::LayoutChanged:
            // The globals belong to the main thread and this handler runs on the service's, so the
            // refresh is posted instead of called.
            framework::post_to_main([&context] { refresh_shortcut_for_layout(context); });
            break;
    }
}

framework::ForegroundTask watch_shortcut_presses(framework::AppContext& context,
                                                 framework::Receiver<std::uint32_t> presses,
                                                 QObject* owner) {
    return framework::receive(std::move(presses), owner,
                              [&context](std::uint32_t time) { toggle_app(context, time); });
}

void set_up_shortcut(framework::AppContext& context, const std::filesystem::path& file,
                     bool supported, const HotKeyOpener& open) {
    Shortcuts shortcuts;
    shortcuts.path = file;
    shortcuts.combination = load_preferences(file).shortcut;
    shortcuts.supported = supported;

    // The handler can send presses before the watcher at the end of this function starts; they
    // wait in the channel. Without a bound, the service's thread has no full queue to wait for.
    auto channel = framework::make_channel<std::uint32_t>(framework::ChannelCapacity::Unbounded);
    if (supported && open) {
        // The handler holds the only sender: without a service the loop below ends at once.
        auto opened = open(
            [presses = std::move(channel.sender), &context](const platform::HotKeyEvent& event) {
                forward_hot_key_press(event, presses, context);
            });
        if (opened) {
            shortcuts.service = std::move(*opened);
        } else {
            platform::log_failure(no_service_failure, describe(opened.error()));
        }
    } else {
        // No handler took the sender over, so dropping it here closes the channel.
        channel.sender = framework::Sender<std::uint32_t>();
    }
    if (shortcuts.combination) {
        // The grab works on the local record, so the global first appears with its final
        // `registered` value.
        shortcuts.registered = register_shortcut(shortcuts, *shortcuts.combination);
    }
    context.globals().set(std::move(shortcuts));
    // Detached, the watcher runs on without a holder, until the channel closes or the context's
    // root object goes.
    watch_shortcut_presses(context, std::move(channel.receiver), context.root()).detach();
}

void set_up_shortcut(framework::AppContext& context) {
    set_up_shortcut(context, shortcut_path(app_data_dir()), global_shortcuts_supported(),
                    [](platform::HotKeyHandler handler) {
                        return platform::open_hot_keys(std::move(handler));
                    });
}

}  // namespace vorlamen::shell::shortcut
