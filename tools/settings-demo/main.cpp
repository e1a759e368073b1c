// The settings window on its own, for looking at its pages and for the X11 check that walks it.
//
//   settings_demo [--page NAME] [--lang LOCALE] [--screenshot FILE]
//
// opens the window on the page NAME ("general" by default) in LOCALE ("en" by default). With
// --screenshot it saves the window as a PNG once it is shown and ends (any platform, offscreen
// included). Without, it answers the lines of standard input as tests/x11/element_answers.h
// says, where "text ID" reads the texts of the visible labels and buttons inside that element,
// in order, joined by "|", and one more request:
//   phase PHASE [VERSION]   sets the update phase (idle, checking, installing, uptodate, ready,
//                           failed, none for no updater) and answers "phase set";
//   close                   closes the window and answers "close done";
//   open                    opens the settings window again as the program's menus do, once the
//                           first has gone, and answers "open done" (the other requests keep
//                           asking about the first window);
//   add-phone-code          opens the add-phone dialog's code form for the made-up person and a
//                           made-up account key, and answers "add-phone-code shown";
//   space-dialog NAME       shows the made-up space's page, loaded as a family of four with one
//                           invitation seen by its owner, and opens over it the dialog NAME:
//                           invite (two addresses), role (making Ben an admin, with the password
//                           field), code (comparing twelve groups with Ben) or delete (as a wrong
//                           master password leaves it); answers "space-dialog NAME shown";
//   space-groups            shows the made-up space's page on Groups, the Ops group's add field
//                           open, and answers "space-groups shown";
//   space-activity [TIMES]  shows it on Activity with two days of made-up events, or with one
//                           event at each RFC 3339 time of TIMES (newest first), and answers
//                           "space-activity shown";
//   space-page NAME         shows a made-up space's page on People: business (seen by its owner,
//                           with a stored notice, two invitations and two outside people),
//                           family (four members and one invitation) or member (that family
//                           seen by a member waiting for a code comparison); answers
//                           "space-page NAME shown";
//   create-space [WORDS]    opens the create-space window (WORDS: "next", "type TEXT" into the
//                           focused input, "enter", "sending" for 2 of 3 invitations, "close") and
//                           answers "create-space" with the step counter and the primary
//                           button's label.
// A click on "Check now" prints "event check", on "Restart now" "event restart"; the window's
// closing prints "event closed", and the global shortcut calling the program up afterwards
// "event called up". Its settings, autostart entry and shortcut go to VORLAMEN_APP_DATA_DIR and
// XDG_CONFIG_HOME; without the first, all go to a new folder under /tmp. The window shows three
// devices, one paired extension, one space and one invitation, made up here.

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "account/texts/instant.h"
#include "app/first_window.h"
#include "app/menu_bar.h"
#include "app/shell.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "base/update_phase.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/x11_wait.h"
#include "session/session.h"
#include "settings/create_space/create_space_window.h"
#include "settings/dialogs/account_page.h"
#include "settings/dialogs/add_phone_code.h"
#include "settings/elements/person_rows.h"
#include "settings/pages/pages.h"
#include "settings/space/dialog_checks.h"
#include "settings/space/space_actions.h"
#include "settings/space/space_page.h"
#include "settings/stores/stores.h"
#include "settings/window/controls.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/frame.h"
#include "settings/window/settings_window.h"
#include "shared/forward/forward.h"
#include "shared/requests/app_requests.h"
#include "shared/shortcut/shortcuts.h"
#include "sync/spaces/space_invites.h"
#include "tests/x11/element_answers.h"

namespace {

using namespace vorlamen;

using x11_testing::say;

QString widget_text(const QWidget& widget) {
    if (const auto* label = qobject_cast<const design::TextLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* tracked = qobject_cast<const design::TrackedText*>(&widget)) {
        return tracked->text();
    }
    if (const auto* line = qobject_cast<const settings::person_rows::OneLine*>(&widget)) {
        return line->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    // These draw their own labels.
    if (const auto* item = qobject_cast<const settings::NavItem*>(&widget)) {
        return item->text();
    }
    if (const auto* menu = qobject_cast<const settings::SettingsMenuButton*>(&widget)) {
        return menu->label();
    }
    if (const auto* row = qobject_cast<const settings::OptionRow*>(&widget)) {
        return row->hint().text.empty()
                   ? row->title()
                   : row->title() + QLatin1Char('|') + QString::fromStdString(row->hint().text);
    }
    return {};
}

QString texts(QWidget& found) {
    QStringList parts;
    if (const QString own = widget_text(found); !own.isEmpty()) {
        parts.append(own);
    }
    for (QWidget* child : found.findChildren<QWidget*>()) {
        if (child->isVisible()) {
            if (const QString text = widget_text(*child); !text.isEmpty()) {
                parts.append(text);
            }
        }
    }
    return parts.join(QLatin1Char('|'));
}

std::optional<UpdatePhase> phase_named(std::string_view name) {
    const struct {
        std::string_view name;
        UpdatePhase phase;
    } phases[] = {
        {"idle", UpdatePhase::Idle},
        {"checking", UpdatePhase::Checking},
        {"installing", UpdatePhase::Installing},
        {"uptodate", UpdatePhase::UpToDate},
        {"ready", UpdatePhase::Ready},
        {"failed", UpdatePhase::Failed},
    };
    for (const auto& known : phases) {
        if (known.name == name) {
            return known.phase;
        }
    }
    return std::nullopt;
}

// "phase PHASE [VERSION]".
std::optional<std::string> set_phase(framework::AppContext& context, const std::string& rest) {
    const std::size_t space = rest.find(' ');
    const std::string name = rest.substr(0, space);
    std::optional<std::string> version;
    if (space != std::string::npos) {
        version = rest.substr(space + 1);
    }
    if (name == "none") {
        // No updater: the page reads as Unsupported.
        context.globals().set(Updates{UpdatePhase::Unsupported, std::nullopt});
        return "phase set";
    }
    const std::optional<UpdatePhase> phase = phase_named(name);
    if (!phase) {
        return "phase unknown";
    }
    context.globals().set(Updates{*phase, version});
    return "phase set";
}

vault::IdBytes id_of(std::uint8_t last) {
    vault::IdBytes id{};
    id[15] = last;
    return id;
}

std::int64_t ms_of(const QDateTime& time) {
    return time.toMSecsSinceEpoch();
}

// The latest March 5 before `today`: the made-up times lie in the past on any day of the
// year, as the pages show them (a time ahead of now reads as now).
QDate past_march_5(const QDate& today) {
    const QDate this_year(today.year(), 3, 5);
    return this_year < today ? this_year : QDate(today.year() - 1, 3, 5);
}

// What the pages show: the bridge's one pairing (before the window opens, which reads it).
void install_made_up_pairing(framework::AppContext& context) {
    const QDateTime paired(past_march_5(QDate::currentDate()), QTime(10, 0));
    settings::SettingsBridgeHooks bridge;
    bridge.pairings = [at = ms_of(paired)] {
        return std::vector<settings::PairingRow>{{"demo-pairing", "Brave Browser", at}};
    };
    bridge.revoke_pairing = [](std::string_view) { return std::error_code(); };
    context.globals().set(std::move(bridge));
}

// Three devices, one space and one invitation, once the window has made its stores.
void fill_made_up_stores(framework::AppContext& context) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<settings::Device> devices(3);
    devices[0].id = id_of(1);
    devices[0].name = "Work laptop";
    devices[0].platform = "linux";
    devices[0].os_version = "Debian 12";
    devices[0].last_ip = "192.0.2.10";
    devices[0].last_location = "Lisbon, Portugal";
    devices[0].current = true;
    devices[0].last_seen = ms_of(now);
    devices[1].id = id_of(2);
    devices[1].name = "iPad Air";
    devices[1].platform = "ios";
    devices[1].os_version = "17.2";
    devices[1].last_ip = "198.51.100.7";
    devices[1].last_location = "Porto, Portugal";
    devices[1].last_seen = ms_of(now.addSecs(-120));
    devices[2].id = id_of(3);
    devices[2].name = "Mac mini";
    devices[2].platform = "macos";
    devices[2].os_version = "14.3";
    devices[2].last_seen = ms_of(QDateTime(past_march_5(now.date()), QTime(12, 0)));
    settings::DevicesStore store = *context.globals().find<settings::DevicesStore>();
    store.value = std::move(devices);
    context.globals().set(std::move(store));

    settings::Space space;
    space.id = id_of(20);
    space.name = "Acme";
    space.members = 12;
    space.role = vault::SpaceRole::Admin;
    space.owner = sync::SpaceOwner{id_of(30), "olga@example.test", {"Olga Lima", std::nullopt}};
    settings::SpacesStore spaces = *context.globals().find<settings::SpacesStore>();
    spaces.value = std::vector<settings::Space>{space};
    context.globals().set(std::move(spaces));

    sync::SpaceInvitation invitation;
    invitation.invitation_id = id_of(40);
    invitation.space_id = id_of(41);
    invitation.space_name = "Northwind";
    invitation.invited_by = "ana@example.test";
    invitation.expiry_text = std::to_string(now.date().year() + 1) + "-01-15T12:00:00Z";
    invitation.role = vault::SpaceRole::Member;
    context.globals().set(sync::Invites{{invitation}, true, false, false});

    settings::PersonStore person = *context.globals().find<settings::PersonStore>();
    person.value = settings::Person{"ana.lima@example.test", "Ana Lima", id_of(30), std::nullopt};
    context.globals().set(std::move(person));
}

// The code form of the add-phone dialog, as the password form gives it once proved.
std::optional<std::string> show_add_phone_code(framework::AppContext& context) {
    const auto* open = context.globals().find<settings::OpenSettingsView>();
    if (open == nullptr || open->view.isNull()) {
        return "add-phone-code no window";
    }
    std::array<std::uint8_t, 16> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(17 * i + 3);
    }
    std::optional<settings::QrCode> code =
        settings::add_phone_code("ana.lima@example.test", "Ana Lima", key);
    if (!code) {
        return "add-phone-code failed";
    }
    settings::new_dialog_input(
        *open->view,
        settings::AddPhone{false, std::make_shared<const settings::QrCode>(std::move(*code))});
    return "add-phone-code shown";
}

settings::space::SpaceMember made_up_member(std::uint8_t n, std::string name, std::string email,
                                            vault::SpaceRole role) {
    settings::space::SpaceMember member;
    member.user_id = id_of(n);
    member.email = std::move(email);
    member.name = std::move(name);
    member.role = role;
    member.confirmed = true;
    return member;
}

std::optional<std::string> show_space_dialog(framework::AppContext& context,
                                             const std::string& name) {
    namespace space = settings::space;
    const auto* open = context.globals().find<settings::OpenSettingsView>();
    if (open == nullptr || open->view.isNull()) {
        return "space-dialog no window";
    }
    settings::SettingsWindow& window = *open->view;
    settings::close_settings_dialog(window);
    window.select_page(settings::SettingsPage::Spaces);
    space::LoadedSpace loaded;
    loaded.name = "Acme";
    loaded.family = true;
    loaded.viewer_role = vault::SpaceRole::Owner;
    auto self = made_up_member(30, "Ana Lima", "ana.lima@example.test", vault::SpaceRole::Owner);
    self.is_self = true;
    loaded.members = {
        self, made_up_member(31, "Ben Costa", "ben@example.test", vault::SpaceRole::Member),
        made_up_member(32, "Caio Dias", "caio@example.test", vault::SpaceRole::Member),
        made_up_member(33, "Duda Reis", "duda@example.test", vault::SpaceRole::Admin)};
    loaded.invitations = {{.expires_at = std::nullopt,
                           .email = "eva@example.test",
                           .invitation_id = id_of(34),
                           .role = vault::SpaceRole::Member}};
    window.update_state([&](settings::SettingsWindowState& state) {
        space::SpacePageState page;
        page.space_id = id_of(20);
        page.name = "Acme";
        page.family = true;
        page.role = vault::SpaceRole::Owner;
        auto shown = std::make_unique<space::SpacePage>(window, std::move(page));
        (void)space::apply_space_load(shown->state(), id_of(20), std::move(loaded));
        state.open_space = std::move(shown);
    });
    const vault::IdBytes ben = id_of(31);
    if (name == "invite") {
        space::open_invite_dialog(window, {"fabio@example.test", "gil@example.test"});
    } else if (name == "role") {
        settings::new_dialog_input(
            window, space::SpaceDialog(space::ChangeRole{.name = "Ben Costa",
                                                         .user_id = ben,
                                                         .ask_password = true,
                                                         .role = vault::SpaceRole::Admin}));
    } else if (name == "code") {
        std::string digits;
        for (int i = 0; i < 60; ++i) {
            digits += static_cast<char>('0' + (i * i * 7 + i * 3 + 1) % 10);
        }
        settings::new_dialog_input(
            window, space::SpaceDialog(space::CompareCode{.name = "Ben Costa",
                                                          .code_groups = space::code_groups(digits),
                                                          .user_id = ben,
                                                          .confirming = true}));
    } else if (name == "delete") {
        // The demo has no account to check a password against: the dialog is shown as a
        // refused proof leaves it.
        settings::new_dialog_input(window, space::SpaceDialog(space::DeleteSpace{"Acme"}));
        window.dialog_fields().dialog_error =
            settings::DialogError::input(0, i18n::translate("errors.wrongPassword"));
        window.refresh();
    } else {
        return "space-dialog unknown " + name;
    }
    return "space-dialog " + name + " shown";
}

std::optional<std::string> show_space_page(framework::AppContext& context,
                                           const std::string& name) {
    namespace space = settings::space;
    const auto* open = context.globals().find<settings::OpenSettingsView>();
    if (open == nullptr || open->view.isNull()) {
        return "space-page no window";
    }
    if (name != "business" && name != "family" && name != "member") {
        return "space-page unknown " + name;
    }
    settings::SettingsWindow& window = *open->view;
    settings::close_settings_dialog(window);
    window.select_page(settings::SettingsPage::Spaces);
    const bool business = name == "business";
    space::LoadedSpace loaded;
    loaded.name = business ? "Northwind" : "Acme";
    loaded.family = !business;
    loaded.confirm_members = true;
    loaded.viewer_role = name == "member" ? vault::SpaceRole::Member : vault::SpaceRole::Owner;
    auto ana = made_up_member(30, "Ana Lima", "ana.lima@example.test", vault::SpaceRole::Owner);
    auto ben = made_up_member(31, "Ben Costa", "ben@example.test", vault::SpaceRole::Member);
    if (name == "member") {
        ben.is_self = true;
        ben.confirmed = false;
    } else {
        ana.is_self = true;
    }
    loaded.members = {
        ana, ben, made_up_member(32, "Caio Dias", "caio@example.test", vault::SpaceRole::Member),
        made_up_member(33, "Duda Reis", "duda@example.test", vault::SpaceRole::Admin)};
    if (business) {
        loaded.members[2].confirmed = false;  // waits for a confirmation
        // 2026-09-15T12:00:00Z, and one whose expiry did not parse.
        loaded.invitations = {{.expires_at = settings::Instant{1789473600, 0},
                               .email = "eva@example.test",
                               .invitation_id = id_of(34),
                               .role = vault::SpaceRole::Member},
                              {.expires_at = std::nullopt,
                               .email = "fabio@example.test",
                               .invitation_id = id_of(35),
                               .role = vault::SpaceRole::Admin}};
        loaded.outside = {{.email = "gil@example.test", .user_id = id_of(36), .item_count = 1},
                          {.email = "hana@example.test", .user_id = id_of(37), .item_count = 3}};
    } else {
        loaded.invitations = {{.expires_at = std::nullopt,
                               .email = "eva@example.test",
                               .invitation_id = id_of(34),
                               .role = vault::SpaceRole::Member}};
    }
    window.update_state([&](settings::SettingsWindowState& state) {
        space::SpacePageState page;
        page.space_id = id_of(20);
        page.name = loaded.name;
        page.family = loaded.family;
        page.role = loaded.viewer_role;
        auto shown = std::make_unique<space::SpacePage>(window, std::move(page));
        (void)space::apply_space_load(shown->state(), id_of(20), std::move(loaded));
        if (business) {
            shown->state().notice = space::Invited{.count = 2};
        }
        state.open_space = std::move(shown);
    });
    return "space-page " + name + " shown";
}

// The made-up space "Acme" of the spaces list, loaded: its owner is the viewer.
settings::space::LoadedSpace made_up_space() {
    using settings::space::SpaceMember;
    settings::space::LoadedSpace loaded;
    loaded.name = "Acme";
    loaded.viewer_role = vault::SpaceRole::Owner;
    const auto member = [](std::uint8_t n, const char* email, std::optional<std::string> name) {
        SpaceMember m;
        m.user_id = id_of(n);
        m.email = email;
        m.name = std::move(name);
        m.confirmed = true;
        return m;
    };
    loaded.members = {
        member(30, "ana.lima@example.test", "Ana Lima"), member(31, "bo@example.test", "Bo Reis"),
        member(32, "cy@example.test", std::nullopt), member(33, "dee@example.test", "Dee Sousa")};
    loaded.members[0].is_self = true;
    loaded.members[0].role = vault::SpaceRole::Owner;
    loaded.groups = {{.name = "Finance", .member_ids = {id_of(31)}, .group_id = id_of(50)},
                     {.name = "Ops", .member_ids = {id_of(33)}, .group_id = id_of(51)}};
    return loaded;
}

std::string local_time(const QDate& date, int hour, int minute) {
    return QDateTime(date, QTime(hour, minute)).toUTC().toString(Qt::ISODate).toStdString();
}

// The page of the made-up space on `tab`.
std::optional<std::string> show_space(framework::AppContext& context, settings::SpaceTab tab,
                                      const std::string& times = {}) {
    const auto* open = context.globals().find<settings::OpenSettingsView>();
    if (open == nullptr || open->view.isNull()) {
        return "space no window";
    }
    settings::SettingsWindow& window = *open->view;
    window.select_page(settings::SettingsPage::Spaces);
    window.update_state([&](settings::SettingsWindowState& state) {
        settings::space::SpacePageState page;
        page.space_id = id_of(20);
        page.name = "Acme";
        page.role = vault::SpaceRole::Owner;
        auto shown = std::make_unique<settings::space::SpacePage>(window, std::move(page));
        (void)settings::space::apply_space_load(shown->state(), id_of(20), made_up_space());
        auto& made = shown->state();
        made.tab = tab;
        made.group_field = id_of(51);
        const QDate today = QDate::currentDate();
        const auto event = [](const char* action, std::uint8_t actor, std::string at,
                              nlohmann::ordered_json details, std::string target) {
            sync::AuditJson e;
            e.action = action;
            e.actor_id = id_of(actor);
            e.created_at = std::move(at);
            e.details = std::move(details);
            e.target_type = "user";
            e.target_id = std::move(target);
            return e;
        };
        made.activity.loaded = true;
        made.activity.events = {
            event("group.member_added", 30, local_time(today, 9, 5),
                  {{"group", "00000000-0000-0000-0000-000000000032"}},
                  "00000000-0000-0000-0000-000000000021"),
            event("member.role_changed", 30, local_time(today, 8, 40), {{"to", "admin"}},
                  "00000000-0000-0000-0000-00000000001f"),
            event("policy.changed", 31, local_time(today.addDays(-1), 17, 30),
                  {{"policy", "memberExport"}, {"enabled", false}}, ""),
            event("invitation.created", 30, local_time(today.addDays(-1), 10, 0),
                  {{"email", "eve@example.test"}}, ""),
        };
        if (!times.empty()) {
            made.activity.events.clear();
            for (const QString& at :
                 QString::fromStdString(times).split(u' ', Qt::SkipEmptyParts)) {
                made.activity.events.push_back(event("member.left", 30, at.toStdString(), {}, ""));
            }
        }
        state.open_space = std::move(shown);
    });
    return tab == settings::SpaceTab::Groups ? "space-groups shown" : "space-activity shown";
}

// The create-space window, opened as the Spaces page opens it but without an open vault.
QPointer<settings::create_space::CreateSpace> create_window;

std::optional<std::string> create_space(framework::AppContext& context, const std::string& rest) {
    using namespace settings::create_space;
    if (create_window.isNull()) {
        const auto* open = context.globals().find<settings::OpenSettingsView>();
        auto* made = new CreateSpace(context, open ? open->view.data() : nullptr, false);
        made->setWindowTitle(QStringLiteral("Vorlamen"));
        made->resize(480, 420);
        made->show();
        made->activateWindow();
        create_window = made;
    }
    CreateSpace& view = *create_window;
    if (rest == "close") {
        view.close();
        QCoreApplication::processEvents();
        return "create-space closed";
    }
    if (rest == "next") {
        view.next();
    } else if (rest.starts_with("type ")) {
        if (QWidget* focused = QApplication::focusWidget()) {
            QTest::keyClicks(focused, QString::fromStdString(rest.substr(5)));
        }
    } else if (rest == "enter") {
        if (QWidget* focused = QApplication::focusWidget()) {
            QTest::keyClick(focused, Qt::Key_Return);
        }
    } else if (rest == "sending") {
        view.set_phase(Sending{2, 3});
    }
    QCoreApplication::processEvents();
    const auto* counter = view.findChild<design::TextLabel*>(QStringLiteral("create-step"));
    const auto* primary = view.findChild<QAbstractButton*>(QStringLiteral("space-next"));
    const auto* label = primary ? primary->findChild<design::TrackedText*>() : nullptr;
    return "create-space " + (counter ? counter->text().toStdString() : std::string()) + "|" +
           (label ? label->text().toStdString() : std::string());
}

int usage() {
    std::fprintf(stderr,
                 "usage: settings_demo [--page NAME] [--lang LOCALE] [--screenshot FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string page = "general";
    std::string locale = "en";
    std::optional<std::string> screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        if (arg == "--page") {
            page = argv[++i];
        } else if (arg == "--lang") {
            locale = argv[++i];
        } else if (arg == "--screenshot") {
            screenshot = argv[++i];
        } else {
            return usage();
        }
    }
    if (::getenv("VORLAMEN_APP_DATA_DIR") == nullptr) {
        char folder[] = "/tmp/settings-demo-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::perror("settings_demo: a data folder");
            return 2;
        }
        ::setenv("VORLAMEN_APP_DATA_DIR", folder, 1);
        ::setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    }

    framework::Application app(argc, argv);
    framework::AppContext context(app);
    if (!context.keymap().install(default_key_bindings())) {
        std::fprintf(stderr, "settings_demo: the key bindings\n");
        return 2;
    }
    i18n::apply_ui_language(locale);
    design::start_design(context);
    install_start_up_globals(context);
    install_session(context);
    shell::ShellHooks hooks;
    hooks.check_for_updates = [](framework::AppContext&) { say("event check"); };
    hooks.restart_into_update = [](framework::AppContext&, bool) { say("event restart"); };
    context.globals().set(requests::AppRequests{hooks.check_for_updates,
                                                hooks.restart_into_update,
                                                &shell::rebuild_menus,
                                                &shell::open_auth_window,
                                                {}});
    context.globals().set(std::move(hooks));
    settings::install_settings_pages(context);
    settings::install_settings_dialogs(context);
    settings::space::install_space_page(context);
    install_made_up_pairing(context);
    // The global shortcut of this desktop, from the data folder's shortcut.json; calling the
    // program up with it once the window has gone is reported.
    shell::set_open_first_window(context, [](framework::AppContext&) { say("event called up"); });
    shell::shortcut::set_up_shortcut(context);
    app.setQuitOnLastWindowClosed(false);

    settings::open_settings_page(context, nullptr, page);
    const auto* open = context.globals().find<settings::OpenSettingsView>();
    QPointer<QWidget> window = open != nullptr ? open->view.data() : nullptr;
    if (window.isNull()) {
        std::fprintf(stderr, "settings_demo: no window\n");
        return 2;
    }
    fill_made_up_stores(context);
    QObject::connect(window.data(), &QObject::destroyed, [] { say("event closed"); });
    if (!QTest::qWaitForWindowExposed(window->windowHandle(),
                                      platform::testing::x11_wait_bound_ms)) {
        std::fprintf(stderr, "settings_demo: the window never showed\n");
        return 2;
    }
    if (screenshot) {
        QCoreApplication::processEvents();
        if (!window->grab().save(QString::fromStdString(*screenshot), "PNG")) {
            std::fprintf(stderr, "settings_demo: could not save %s\n", screenshot->c_str());
            return 1;
        }
        return 0;
    }
    x11_testing::ElementAnswers answers(
        *window, [](QWidget& element) { return std::optional(texts(element)); },
        {{"phase", [&context](const std::string& rest) { return set_phase(context, rest); }},
         {"close",
          [&window](const std::string&) -> std::optional<std::string> {
              if (!window.isNull()) {
                  window->close();
              }
              return "close done";
          }},
         {"open",
          [&context](const std::string&) -> std::optional<std::string> {
              settings::open_settings_window(context, nullptr);
              return "open done";
          }},
         {"add-phone-code",
          [&context](const std::string&) { return show_add_phone_code(context); }},
         {"space-dialog",
          [&context](const std::string& rest) { return show_space_dialog(context, rest); }},
         {"space-groups",
          [&context](const std::string&) {
              return show_space(context, settings::SpaceTab::Groups);
          }},
         {"space-activity",
          [&context](const std::string& rest) {
              return show_space(context, settings::SpaceTab::Activity, rest);
          }},
         {"space-page",
          [&context](const std::string& rest) { return show_space_page(context, rest); }},
         {"create-space",
          [&context](const std::string& rest) { return create_space(context, rest); }}});
    say("ready");
    return QApplication::exec();
}
