/*
 * Makes the tray icon and its menu, keeps the entries' texts and enabled states current, and runs
 * the entries the person chooses. A click does not act at once: it sends an entry id into a
 * channel, and the task from watch_tray_events hands each id to run_entry. The tray has to be
 * installed as a global before build_tray_menu can find it. Copies of Tray share icon, menu and
 * text cache, so a refresh through a const Tray still changes the menu on screen.
 */
#include "app/tray.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <utility>

#include "account/usage_events.h"
#include "app/menu_actions.h"
#include "app/shell.h"
#include "base/globals/window_globals.h"
#include "base/i18n/translate.h"
#include "base/update_phase.h"
#include "design/app_assets.h"
#include "design/palette.h"
#include "platform/log.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "window/new_item_requests.h"

namespace vorlamen::shell::tray {
namespace {

constexpr std::string_view product_name = "Vorlamen";

// An id that is not in the table gives the table's size, 9, one past the last slot of `entries`,
// so an id that may be unknown needs a test before indexing. The empty id is found, at 6: the
// separator.
constexpr std::size_t index_of(std::string_view id) {
    for (std::size_t index = 0; index < tray_entry_ids.size(); ++index) {
        if (tray_entry_ids[index] == id) {
            return index;
        }
    }
    return tray_entry_ids.size();
}

constexpr std::size_t update_index = index_of("update");
// Ties the hand-written position to the table: an entry added above "update" stops the build until
// `update_line_position` is moved too, because the line is put back by that number.
static_assert(update_index == update_line_position);

QString text(i18n::TextKey key) {
    return QString::fromStdString(i18n::translate(key));
}

QString text(i18n::TextKey key, std::initializer_list<i18n::NamedValue> values) {
    return QString::fromStdString(i18n::translate(key, values));
}

// The phase value is used directly as the index. The code here names seven: Idle, Checking,
// UpToDate, Installing, Ready, Failed and Unsupported; a further phase needs a larger array.
constexpr std::size_t phase_count = 7;

}  // namespace

struct TrayTexts {
    std::string locale;
    QString open;
    QString new_item;
    QString settings;
    QString version;
    QString check_for_updates;
    QString lock;
    QString quit;
    // The update line of each phase; Installing's holds the version it was made for.
    std::array<QString, phase_count> lines;
    std::optional<std::string> installing_version;
};

namespace {

// Two lines stay empty: Idle's, as the update line is out of the menu then, and Installing's,
// which needs a version and is filled by update_line. `locale` is only recorded for a later
// comparison; the lookups are not given it.
TrayTexts make_texts(std::string_view locale) {
    TrayTexts made;
    TrayTexts* texts = &made;
    texts->locale = locale;
    texts->open = text("nativeMenu.open", {{"name", product_name}});
    texts->new_item = text("nativeMenu.newItem");
    texts->settings = text("nativeMenu.settings");
    texts->version =
        text("nativeMenu.version", {{"name", product_name}, {"version", usage_app_version}});
    texts->check_for_updates = text("nativeMenu.checkForUpdates");
    texts->lock = text("nativeMenu.trayLock");
    texts->quit = text("nativeMenu.trayQuit");
    auto& lines = texts->lines;
    lines[static_cast<std::size_t>(UpdatePhase::Checking)] = text("nativeMenu.updateChecking");
    lines[static_cast<std::size_t>(UpdatePhase::UpToDate)] = text("nativeMenu.updateLatest");
    lines[static_cast<std::size_t>(UpdatePhase::Ready)] = text("nativeMenu.restartToUpdate");
    lines[static_cast<std::size_t>(UpdatePhase::Failed)] = text("nativeMenu.updateFailed");
    lines[static_cast<std::size_t>(UpdatePhase::Unsupported)] =
        text("nativeMenu.updateUnsupported");
    return made;
}

// The update line of `reading` (never called while idle).
const QString& update_line(TrayTexts& texts, const UpdatePhaseReading& reading) {
    const auto index = static_cast<std::size_t>(reading.phase);
    // Going from version 1.1 to 1.2 translates once, and later refreshes at 1.2 reuse the line.
    // The empty test covers a first use with no version, where both optionals are empty and
    // compare equal.
    if (reading.phase == UpdatePhase::Installing &&
        (texts.lines[index].isEmpty() || texts.installing_version != reading.version)) {
        texts.installing_version = reading.version;
        texts.lines[index] =
            text("nativeMenu.updateDownloading", {{"version", reading.version.value_or("")}});
    }
    return texts.lines[index < phase_count ? index : 0];
}

// Also false while Checking or Installing, once an update is Ready, and when updates are
// Unsupported.
bool check_may_start(const framework::AppGlobals& globals) {
    const auto* updates = globals.find<Updates>();
    if (updates == nullptr || !updates->app_folder) {
        return false;  // a program that cannot take updates offers no check
    }
    return updates->phase == UpdatePhase::Idle || updates->phase == UpdatePhase::UpToDate ||
           updates->phase == UpdatePhase::Failed;
}

bool vault_unlocked(const framework::AppGlobals& globals) {
    const auto* session = globals.find<Session>();
    return session != nullptr && session->vault != nullptr;
}

consteval std::size_t at(std::string_view id) {
    return index_of(id);
}

// QAction leaves an equal text or state as it is, without telling its menu.
void set_entry(const Tray& tray, std::size_t index, const QString& label, bool enabled) {
    // Null at the separator, and also once the menu has deleted its actions, since QPointer clears
    // itself.
    if (QAction* entry = tray.entries[index].data()) {
        entry->setText(label);
        entry->setEnabled(enabled);
    }
}

// Runs when the id is read from the channel, which can be later than the click. The state may have
// changed by then, so "settings" and "update" test it again instead of relying on the entry having
// been enabled.
void run_entry(framework::AppContext& context, std::string_view id,
               const std::function<void()>& quit) {
    const ShellHooks& hooks = shell_hooks(context.globals());
    if (id == "open") {
        show_app(context);
    } else if (id == "new-item") {
        reveal_command_window(context);
        raise_new_item_requests(context);
    } else if (id == "settings") {
        if (vault_unlocked(context.globals())) {
            open_beside_command_window(context, hooks.open_settings_window);
        } else {
            show_app(context);
        }
    } else if (id == "update") {
        if (current_update_phase(context.globals()).phase == UpdatePhase::Ready &&
            hooks.restart_into_update) {
            hooks.restart_into_update(context, false);
        }
    } else if (id == "check-for-updates") {
        if (hooks.check_for_updates) {
            hooks.check_for_updates(context);
        }
    } else if (id == "lock") {
        lock_vault(context);
    } else if (id == "quit") {
        quit();
    }
}

}  // namespace

QAction* Tray::entry(std::string_view id) const {
    const std::size_t index = index_of(id);
    if (id.empty() || index == tray_entry_ids.size()) {
        return nullptr;
    }
    return entries[index].data();
}

std::expected<Tray, std::string> make_tray(const QByteArray& png,
                                           const framework::Sender<std::string>& ids) {
    Tray tray;
    // Starts with empty texts; the empty `open` is what makes the first build_tray_menu fill them,
    // whatever the locale.
    tray.texts = std::make_shared<TrayTexts>();
    tray.menu = std::make_shared<QMenu>();
    for (std::size_t index = 0; index < tray_entry_ids.size(); ++index) {
        const std::string_view id = tray_entry_ids[index];
        if (id.empty()) {
            tray.menu->addSeparator();
            continue;
        }
        // The menu is the parent and so owns the entry. Taking the update line out with
        // removeAction does not delete it, so the same action can be put back later.
        auto* entry = new QAction(tray.menu.get());
        entry->setEnabled(id == "open" || id == "quit");
        entry->setShortcutVisibleInContextMenu(false);
        // `id` is a view into the constant table, so it stays valid in the handler.
        QObject::connect(entry, &QAction::triggered, entry,
                         [ids, id] { ids.send(std::string(id)); });
        tray.menu->addAction(entry);
        tray.entries[index] = entry;
    }
    // Must match the menu just built, which has the line. A first refresh while idle sees the
    // difference and takes it out.
    tray.update_line_shown = true;

    const QImage image = QImage::fromData(png);
    if (image.isNull()) {
        return std::unexpected(std::string("the menu bar icon doesn't decode"));
    }
    // The aspect ratio is given up for a square result: a 128 x 64 image is squeezed to 64 x 64.
    const QImage scaled = image.convertToFormat(QImage::Format_RGBA8888)
                              .scaled(tray_icon_size, tray_icon_size, Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
    tray.icon = std::make_shared<QSystemTrayIcon>(QIcon(QPixmap::fromImage(scaled)));
    tray.icon->setToolTip(
        QString::fromUtf8(product_name.data(), static_cast<qsizetype>(product_name.size())));
    // QSystemTrayIcon does not take ownership of its menu; `tray.menu` keeps it alive.
    tray.icon->setContextMenu(tray.menu.get());
    QObject::connect(tray.icon.get(), &QSystemTrayIcon::activated, tray.icon.get(),
                     [ids](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             ids.send("open");
                         }
                     });
    return tray;
}

void install_tray(framework::AppContext& context, Tray tray) {
    // Disabled entries in the theme's disabled colour, flat: the style's etched second copy of
    // the text (drawn in the palette's light colour) made them hard to tell from enabled ones.
    if (const auto* theme = context.globals().find<design::palette::Palette>()) {
        QPalette colours = tray.menu->palette();
        for (const QPalette::ColorRole role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            colours.setColor(QPalette::Disabled, role, theme->disabled_foreground);
        }
        colours.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
        tray.menu->setPalette(colours);
    }
    context.globals().set(std::move(tray));
    build_tray_menu(context);
}

bool show_tray(framework::AppContext& context, const framework::Sender<std::string>& ids) {
    auto tray = make_tray(design::app_icon_png(), ids);
    if (!tray) {
        platform::log_message(tray.error());
        return false;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Qt reports a shown icon even when nothing draws it, so the desktop is asked first.
        platform::log_failure("could not show the menu bar icon",
                              "the desktop shows no tray icons");
        return false;
    }
    tray->icon->show();
    install_tray(context, std::move(*tray));
    return true;
}

void build_tray_menu(framework::AppContext& context) {
    const auto* found = context.globals().find<Tray>();
    if (found == nullptr) {
        return;
    }
    const Tray& tray = *found;
    const bool unlocked = vault_unlocked(context.globals());
    const UpdatePhaseReading reading = current_update_phase(context.globals());
    const std::string_view locale = i18n::current_locale();
    TrayTexts* texts = tray.texts.get();
    if (texts == nullptr) {
        return;
    }
    // A change of language replaces the whole cache, including the Installing line and its
    // version, so update_line makes that one anew.
    if (texts->locale != locale || texts->open.isEmpty()) {
        *texts = make_texts(locale);
    }

    set_entry(tray, at("open"), texts->open, true);
    set_entry(tray, at("new-item"), texts->new_item, unlocked);
    set_entry(tray, at("settings"), texts->settings, unlocked);
    set_entry(tray, at("version"), texts->version, false);
    const bool idle = reading.phase == UpdatePhase::Idle;
    if (!idle) {
        set_entry(tray, at("update"), update_line(*texts, reading),
                  reading.phase == UpdatePhase::Ready);
    }
    set_entry(tray, at("check-for-updates"), texts->check_for_updates,
              check_may_start(context.globals()));
    set_entry(tray, at("lock"), texts->lock, unlocked);
    set_entry(tray, at("quit"), texts->quit, true);

    QAction* line = tray.entry("update");
    // Stops when the menu already matches the phase, so an ordinary refresh does not replace the
    // global and notify. Idle with the line shown compares true with false and goes on to remove
    // it.
    if (line == nullptr || tray.update_line_shown == !idle) {
        return;
    }
    if (idle) {
        tray.menu->removeAction(line);
    } else {
        // With the line out, slot 4 holds "check-for-updates", so inserting before it puts the
        // line back after "version". A null `before` would append instead.
        const QList<QAction*> actions = tray.menu->actions();
        QAction* before =
            actions.size() > update_line_position ? actions[update_line_position] : nullptr;
        tray.menu->insertAction(before, line);
    }
    // `tray` refers to the global itself, so the new value is made as a copy before the global is
    // replaced; `tray` is not used after that.
    Tray changed = tray;
    changed.update_line_shown = !idle;
    context.globals().set(std::move(changed));
}

framework::ForegroundTask watch_tray_events(framework::AppContext& context,
                                            framework::Receiver<std::string> ids,
                                            std::function<void()> quit) {
    return framework::receive(
        std::move(ids), context.root(),
        [&context, quit = std::move(quit)](std::string id) { run_entry(context, id, quit); });
}

}  // namespace vorlamen::shell::tray
