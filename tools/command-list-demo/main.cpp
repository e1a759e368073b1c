// The command window with a list of made-up entries in one of its states, for screenshots and
// the X11 check of the list. It answers element queries on standard input (element_answers.h)
// and takes these lines besides:
//   state NAME   shows state NAME and answers "state NAME" (or "state NAME unknown");
//   shot FILE    writes the window's part of the screen to FILE (PNG), answers "shot FILE";
//   row N        "row N X Y W H" in screen pixels for flat row N, or "row N none";
//   pixel X Y    "pixel X Y #RRGGBB" for the screen pixel;
//   picker       "picker N" for the new-item picker's selected row, or "picker none";
//   tooltip      "tooltip =TEXT" for the tooltip on the screen, or "tooltip none";
//   opened       "opened PAGE" for the last settings page a notice or the move view opened, or
//                "opened none";
//   moved        "moved NAME" for the target of the last move the move view asked for, or
//                "moved none";
//   field N      "field N WIDTH LENGTH": the width the details page's row N gave its value and
//                the characters it drew, in its last paint, or "field N none".
// States: home, search, picker, chips, trash, trash-empty, archive-empty, shared-empty,
// first-pull, codes, page-request, code-link, empty, no-results, bulk (two entries selected),
// notices (two invitations), recovery-banner (a pending recovery over two received items),
// received-banner, notice-bars (an invitation and two keeping requests), move (the move view of
// a personal item with Family and Work), move-none (with no space), scope-open (the scope
// menu open), scope-spaces (with five spaces of long names); generator, generator-easy,
// generator-pinned, generator-none (the generator over the list); security, security-ignored,
// security-empty (the review over a made-up vault, opened on its own session); form-login,
// form-card, form-person, form-company, form-wifi, form-note (the item form, filled), form-stored
// (a stored login with two passkeys), form-save-in (a new login with two spaces to save in),
// form-new-login, form-new-wifi (an empty new item's form over an empty vault, to fill and save);
// site-icons (the search for four logins whose icons were fetched from made-up sites on a loopback
// HTTPS server, through the icon client, discovery and tiles);
// spare-keys (nobody keeps either key), spare-keys-invite (its invite part open),
// spare-keys-pending (one of two invitations waits for an address with no account yet).
//
//   command_list_demo [--state STATE] [--screenshot FILE]
// shows STATE (home by default); with --screenshot it writes the screen once the window is still
// and exits.

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

#include "account/place_lookup.h"
#include "base/actions/bindings.h"
#include "base/globals/code_links.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "base/i18n/translate.h"
#include "command/details/details_page.h"
#include "command/details/details_view.h"
#include "command/details/field_row_widget.h"
#include "command/entries/testing/plain_entries.h"
#include "command/form/item_form_view.h"
#include "command/form/openers.h"
#include "command/form/picker/new_item_view.h"
#include "command/generator/generator_page.h"
#include "command/list/list_globals.h"
#include "command/list/list_selection.h"
#include "command/menus/command_menus.h"
#include "command/security_list/security_list_page.h"
#include "command/spare_keys/spare_keys_panel_view.h"
#include "command/trash_move/move_window.h"
#include "command/window/app_menu_targets.h"
#include "command/window/command_window_view.h"
#include "command/window/window_activation.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "icons/icon_client.h"
#include "icons/icon_discovery.h"
#include "icons/normalize_icon.h"
#include "icons/site_icon_task.h"
#include "icons/testing/test_site.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/backup/backup_state.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "tests/x11/element_answers.h"
#include "tests/x11/still_picture.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/toast.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command;

constexpr std::int64_t day_ms = 86'400'000;

// Places that answer at once from two made-up streets, for the address list's screen.
class DemoPlaces final : public PlaceLookup {
  public:
    PlaceCall<PlaceSuggestionsResult> suggest(const vault::SecretString&,
                                              std::string_view) override {
        auto [promise, future] = framework::make_promise<PlaceSuggestionsResult>();
        promise.set_value(std::vector<sync::PlaceSuggestion>{
            {"place-1", "Rua Augusta, 1500", "Consolação, São Paulo - SP, Brasil"},
            {"place-2", "Rua Augusta, 274", "Misericórdia, Lisboa, Portugal"},
            {"place-3", "Rua Aurora", "Boa Vista, Recife - PE, Brasil"}});
        return PlaceCall<PlaceSuggestionsResult>(std::move(future), std::stop_source());
    }
    PlaceCall<PlaceAddressResult> address(std::string_view, std::string_view) override {
        auto [promise, future] = framework::make_promise<PlaceAddressResult>();
        promise.set_value(sync::PlaceAddress{"Rua Augusta, 1500", "Consolação", "São Paulo", "SP",
                                             "01304-001", "Brasil", "BR"});
        return PlaceCall<PlaceAddressResult>(std::move(future), std::stop_source());
    }
};

// `unix_ms` as an RFC 3339 UTC instant, as the server writes one.
std::string utc_instant(std::int64_t unix_ms) {
    const std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

sync::VerifiedPerson asking_person(std::uint8_t n, std::string email,
                                   std::optional<std::string> name) {
    sync::VerifiedPerson person;
    person.id[0] = n;
    person.email = std::move(email);
    person.name = std::move(name);
    return person;
}

std::vector<command::testing::PlainEntry> demo_entries(std::int64_t now) {
    std::vector<command::testing::PlainEntry> entries;
    const auto add = [&](std::string title, std::uint8_t kind, std::string detail) {
        command::testing::PlainEntry entry = command::testing::plain_entry(std::move(title), kind);
        entry.detail = std::move(detail);
        entry.fields.updated_at = now;
        entries.push_back(std::move(entry));
        return &entries.back();
    };
    entries.reserve(16);
    auto* bank = add("Bank", 0, "ana@example.com");
    bank->fields.time_based_code = true;
    bank->urls = {"https://bank.example.com/"};
    bank->tags = {"work"};
    auto* mail = add("Mail", 0, "ana@mail.example");
    mail->fields.favorite = true;
    mail->fields.time_based_code = true;
    mail->tags = {"work", "Wohnung"};
    auto* card = add("Visa card", 2, "");
    card->card_digits = "•••• 4242";
    card->fields.card_brand = 0;
    add("Home Wi-Fi", 6, "Wohnung 5G")->tags = {"Wohnung"};
    auto* notes = add("Recovery notes", 1, "");
    notes->fields.in_space = true;
    notes->tags = {"World"};
    auto* api = add("Deploy key", 4, "ci-bot");
    api->fields.shared = true;
    api->fields.detail_monospace = true;
    api->tags = {"work"};
    add("Ana Souza", 3, "Ana Souza");
    auto* old = add("Old forum", 0, "ana");
    old->fields.trashed = true;
    old->fields.trashed_at = now - 28 * day_ms - day_ms / 2;
    auto* gone = add("Team wiki", 0, "ana@team.example");
    gone->fields.trashed = true;
    gone->fields.trashed_at = now - 3 * day_ms;
    gone->fields.owner_deleted = true;
    auto* fresh = add("Shop", 0, "ana");
    fresh->fields.trashed = true;
    fresh->fields.trashed_at = now;
    for (int i = 0; i < 30; ++i) {
        add("Site " + std::to_string(100 + i), 0, "user" + std::to_string(i));
    }
    return entries;
}

std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

// A logo on a transparent square: a disc of `color`.
QImage disc_logo(int side, const QColor& color) {
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(side * 0.1, side * 0.1, side * 0.8, side * 0.8));
    return image;
}

// Made-up sites on a loopback HTTPS server, each declaring its icon its own way: a page's
// "icon" link to a PNG, a touch icon, an SVG link, and no page at all (the "/favicon.ico" an
// ICO). The site's key, its icon's main colour.
struct DemoSite {
    std::string host;
    const char* title;
    QColor color;
};

const std::vector<DemoSite>& demo_sites() {
    static const std::vector<DemoSite> sites = {
        {"bank.example.test", "Bank", QColor(200, 30, 40)},
        {"mail.example.test", "Mail", QColor(30, 90, 210)},
        {"shop.example.test", "Site 100", QColor(20, 160, 70)},
        {"forum.example.test", "Site 101", QColor(240, 150, 20)},
    };
    return sites;
}

// The sites' icons as the fetcher makes them: the real client (on the loopback-only policy of
// the tests), discovery and tiles. Fetched once per run; a site that gives none is left out.
const std::map<std::string, vault::SiteIcon>& fetched_demo_icons() {
    static std::map<std::string, vault::SiteIcon> icons;
    static bool fetched = false;
    if (fetched) {
        return icons;
    }
    fetched = true;
    static QTemporaryDir folder;
    auto site = icons::testing::TestSite::start(folder.path().toStdString());
    if (!site) {
        std::fprintf(stderr, "command_list_demo: the icon sites did not start\n");
        return icons;
    }
    const auto& sites = demo_sites();
    site->serve(sites[0].host, "/", {200, "text/html", "<link rel=icon href=/logo.png>"});
    site->serve(sites[0].host, "/logo.png",
                {200, "image/png", encoded(disc_logo(64, sites[0].color), "PNG")});
    QImage touch(180, 180, QImage::Format_RGBA8888);
    touch.fill(sites[1].color);
    site->serve(sites[1].host, "/",
                {200, "text/html", "<link rel=apple-touch-icon href=/touch.png>"});
    site->serve(sites[1].host, "/touch.png", {200, "image/png", encoded(touch, "PNG")});
    site->serve(sites[2].host, "/",
                {200, "text/html", "<link rel=icon type=image/svg+xml href=/i.svg>"});
    site->serve(sites[2].host, "/i.svg",
                {200, "image/svg+xml",
                 "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"
                 "<rect x='4' y='4' width='24' height='24' rx='6' fill='" +
                     sites[2].color.name().toStdString() + "'/></svg>"});
    site->serve(sites[3].host, "/favicon.ico",
                {200, "image/x-icon", encoded(disc_logo(32, sites[3].color), "ICO")});
    std::vector<std::string> hosts;
    for (const DemoSite& demo : sites) {
        hosts.push_back(demo.host);
    }
    auto client = icons::IconClient::create(icons::testing::loopback_addresses_only(),
                                            site->client_settings(hosts));
    if (!client) {
        std::fprintf(stderr, "command_list_demo: no icon client\n");
        return icons;
    }
    const icons::IconAcceptance usable = [](std::span<const std::uint8_t> bytes,
                                            const std::optional<std::string>& content_type) {
        return icons::normalize_icon(bytes, content_type).has_value();
    };
    for (const DemoSite& demo : sites) {
        if (auto found = icons::fetch_site(demo.host, **client, usable)) {
            if (auto icon = icons::site_icon_of(demo.host, *found, platform::now_millis())) {
                icons.emplace(demo.host, std::move(*icon));
            }
        }
    }
    return icons;
}

void attach_demo_icons(std::vector<command::testing::PlainEntry>& plain) {
    const auto& icons = fetched_demo_icons();
    for (const DemoSite& demo : demo_sites()) {
        const auto found = icons.find(demo.host);
        const auto entry = std::find_if(plain.begin(), plain.end(),
                                        [&](const auto& e) { return e.title == demo.title; });
        if (found == icons.end() || entry == plain.end()) {
            continue;
        }
        entry->urls = {"https://" + demo.host + "/"};
        entry->site_key = demo.host;
        entry->fields.icon = std::make_shared<const IconImage>(
            IconImage{IconImage::Format::Png, found->second.data});
    }
}

QImage grab_screen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->grabWindow(0).toImage() : QImage();
}

class Demo {
  public:
    explicit Demo(framework::AppContext& context) : context_(context) {
        install_page_request(context);
        install_session(context);
        context.globals().set(syncing::Syncing{});
        AppMenuTargets targets;
        targets.open_settings_page = [this](framework::AppContext&, QWidget*,
                                            std::string_view page) { opened_ = page; };
        context.globals().set(std::move(targets));
        // The real bindings, so that the checks' keys reach the views' actions.
        (void)context.keymap().install(default_key_bindings());
        view_.reset(CommandWindow::open(context, nullptr));
        form::install_item_form_openers(*view_, context);
        spare_keys::install_spare_keys_panel(*view_, context);
        view_->set_read_current_code([](const vault::ItemId&) -> std::optional<CurrentCode> {
            return CurrentCode{vault::SecretString("123456"), 22, 30};
        });
    }

    [[nodiscard]] CommandWindowView& view() { return *view_; }
    [[nodiscard]] const std::string& opened() const { return opened_; }
    [[nodiscard]] const std::string& moved() const { return moved_; }

    bool show_state(const QString& state) {
        CommandWindow& record = view_->record();
        remove_child_view(record, ChildViewKind::Generator);
        remove_child_view(record, ChildViewKind::SecurityList);
        record.child_views.clear();
        set_pinned(context_, false);
        if (state.startsWith(QStringLiteral("security"))) {
            return show_review(state);
        }
        const std::int64_t now = platform::now_millis();
        std::vector<command::testing::PlainEntry> plain = demo_entries(now);
        record.search_text.clear();
        record.tag_filters.clear();
        record.kind_filter.reset();
        record.scope = ListScope::All;
        record.first_pull = false;
        record.selected_index = 0;
        record.list_scroll.offset = 0;
        context_.globals().set(PageRequest{});
        context_.globals().set(code_links::Waiting{});
        context_.globals().set(sync::Invites{});
        syncing::publish_sync_status(context_, syncing::SyncStatus{});
        backup::set_backup_state(context_, backup::empty_backup_state());
        record.received_notices.clear();
        record.open_menu.reset();
        context_.globals().set(spare_keys_state(state));
        opened_.clear();
        moved_.clear();
        record.purge_prompt.reset();
        record.trash_prompt.reset();
        record.multi_selection.clear();
        if (state == QStringLiteral("home") || state == QStringLiteral("codes")) {
        } else if (state == QStringLiteral("recovery-banner") ||
                   state == QStringLiteral("received-banner")) {
            // Two items shared with the user, the newer first; the recovery wins over both.
            for (const auto& [title, level] : {std::pair{"Home Wi-Fi", 1}, std::pair{"Bank", 0}}) {
                const auto found = std::find_if(plain.begin(), plain.end(),
                                                [&](const auto& e) { return e.title == title; });
                record.received_notices.push_back(
                    ReceivedNotice{"ana@example.org", vault::SecretString(title), found->fields.id,
                                   static_cast<std::uint8_t>(level)});
            }
            if (state == QStringLiteral("recovery-banner")) {
                syncing::SyncStatus status;
                status.recovery =
                    sync::PendingRecovery{{}, utc_instant(now), utc_instant(now + day_ms)};
                syncing::publish_sync_status(context_, status);
            }
        } else if (state == QStringLiteral("move") || state == QStringLiteral("move-none")) {
            // Opened below, over the list.
        } else if (state == QStringLiteral("notice-bars")) {
            sync::Invites invites;
            invites.loaded = true;
            sync::SpaceInvitation invite;
            invite.space_name = "Family";
            invite.invited_by = "bo@example.org";
            invites.invitations.push_back(invite);
            context_.globals().set(std::move(invites));
            backup::State asking = backup::empty_backup_state();
            asking.backup = sync::Backup{};
            asking.backup->keeping = {
                {asking_person(1, "ana@example.org", "Ana Maria Souza"), false, {}},
                {asking_person(2, "bo@example.org", std::nullopt), true, {}},
            };
            backup::set_backup_state(context_, std::move(asking));
        } else if (state == QStringLiteral("scope-open") ||
                   state == QStringLiteral("scope-spaces")) {
            // The scope menu opens below, over the list.
        } else if (state == QStringLiteral("notices")) {
            sync::Invites invites;
            invites.loaded = true;
            for (const char* space : {"Família", "Trabalho"}) {
                sync::SpaceInvitation invite;
                invite.space_name = space;
                invite.invited_by = "bea@example.com";
                invites.invitations.push_back(invite);
            }
            context_.globals().set(std::move(invites));
        } else if (state == QStringLiteral("search")) {
            record.search_text = QStringLiteral("ana");
        } else if (state == QStringLiteral("picker")) {
            record.search_text = QStringLiteral("mail #wo");
        } else if (state == QStringLiteral("chips")) {
            record.kind_filter = 0;
            record.tag_filters = {QStringLiteral("work")};
        } else if (state == QStringLiteral("code-link")) {
            auto totp =
                vault::TotpRecord::make(vault::SecretBytes(std::vector<std::uint8_t>{1, 2, 3}),
                                        vault::TotpAlgorithm::SHA1, 6, 30);
            code_links::set_waiting_link(
                context_,
                vault::OtpauthEntry{vault::SecretString(""), vault::SecretString("ana@example.com"),
                                    std::move(*totp)});
        } else if (state == QStringLiteral("no-results")) {
            record.search_text = QStringLiteral("zebra");
        } else if (state == QStringLiteral("trash")) {
            record.scope = ListScope::Trash;
        } else if (state == QStringLiteral("trash-empty")) {
            std::erase_if(plain, [](const auto& e) { return e.fields.trashed; });
            record.scope = ListScope::Trash;
        } else if (state == QStringLiteral("archive-empty")) {
            record.scope = ListScope::Archived;
        } else if (state == QStringLiteral("shared-empty")) {
            record.scope = ListScope::SharedWithMe;
        } else if (state == QStringLiteral("first-pull")) {
            plain.clear();
            record.first_pull = true;
        } else if (state == QStringLiteral("empty")) {
            plain.clear();
        } else if (state.startsWith(QStringLiteral("generator"))) {
            if (state != QStringLiteral("generator") && state != QStringLiteral("generator-easy") &&
                state != QStringLiteral("generator-pinned") &&
                state != QStringLiteral("generator-none")) {
                return false;
            }
        } else if (state == QStringLiteral("bulk") || state == QStringLiteral("bulk-menu")) {
            // Two entries selected below.
        } else if (state == QStringLiteral("app-menu") || state == QStringLiteral("learn-more") ||
                   state == QStringLiteral("item-menu") ||
                   state == QStringLiteral("item-menu-inert") || state == QStringLiteral("purge")) {
            // Opened below, over the list.
        } else if (state.startsWith(QStringLiteral("form-"))) {
        } else if (state == QStringLiteral("site-icons")) {
            attach_demo_icons(plain);
            // Only the four logins of those sites.
            record.search_text = QStringLiteral("example.test");
        } else if (state == QStringLiteral("spare-keys") ||
                   state == QStringLiteral("spare-keys-invite") ||
                   state == QStringLiteral("spare-keys-pending")) {
        } else if (state == QStringLiteral("page-request")) {
            PageContext page;
            page.page = vault::parse_url("https://login.acme.com/").value();
            page.code = true;
            context_.globals().set(PageRequest{page});
        } else {
            return false;
        }
        record.entries = command::testing::entry_list_of(plain, true);
        view_->search_field()->setText(record.search_text);
        view_->list_view()->set_page_context(bridge_page_context(context_.globals()));
        view_->rebuild_list();
        record.selected_index = first_entry_row(*record.rebuild());
        view_->refresh_entries();
        if (state == QStringLiteral("bulk") || state == QStringLiteral("bulk-menu")) {
            const std::size_t first = record.selected_index;
            for (const std::size_t row : {first, first + 1}) {
                if (const ListEntry* entry = row_entry(record, row)) {
                    record.multi_selection.insert(entry->id);
                }
            }
        }
        view_->refresh();
        if (state == QStringLiteral("spare-keys-invite")) {
            open_spare_keys_invite();
        }
        // The window closes its menu when it gains the focus: a menu opens once it has it.
        const auto open_menus = [this, state] {
            CommandWindow& shown = view_->record();
            if (state == QStringLiteral("app-menu")) {
                show_menu(shown, *view_, CommandMenuKind::App, true);
            } else if (state == QStringLiteral("learn-more")) {
                show_menu(shown, *view_, CommandMenuKind::App, false);
                open_submenu(shown, *view_, CommandMenuKind::LearnMore);
                shown.menu_highlight = 2;
                view_->refresh();
            } else if (state == QStringLiteral("item-menu") ||
                       state == QStringLiteral("item-menu-inert")) {
                // The made-up entries have no stored item to read flags from: a managed login,
                // or one only its space's managers may move.
                if (const ListEntry* entry = row_entry(shown, shown.selected_index)) {
                    ItemMenuSubject subject;
                    subject.item_id = entry->id;
                    subject.flags.favorite = entry->favorite ? 1 : 0;
                    subject.flags.move_rule = state == QStringLiteral("item-menu-inert") ? 1 : 0;
                    subject.flags.kind = entry->kind;
                    shown.item_subject = subject;
                    show_menu(shown, *view_, CommandMenuKind::Item, true);
                }
            } else if (state == QStringLiteral("bulk-menu")) {
                // The two selected entries, managed, one a favourite.
                SelectionSummary summary;
                for (const std::size_t row : {shown.selected_index, shown.selected_index + 1}) {
                    if (const ListEntry* entry = row_entry(shown, row)) {
                        summary.entry_indexes.push_back(*shown.entries->index_of(entry->id));
                        summary.edit_ids.push_back(entry->id);
                        summary.favorite_ids.push_back(entry->id);
                        summary.move_ids.push_back(entry->id);
                    }
                }
                summary.any_move = true;
                summary.any_managed = true;
                summary.all_archived = ArchiveState::SomeNot;
                shown.bulk_subject = summary;
                show_menu(shown, *view_, CommandMenuKind::Bulk, true);
            } else if (state == QStringLiteral("scope-open")) {
                show_menu(shown, *view_, CommandMenuKind::Scope, true);
            } else if (state == QStringLiteral("scope-spaces")) {
                // More rows than the window holds, each name longer than its row.
                shown.spaces.clear();
                for (std::uint8_t i = 1; i <= 5; ++i) {
                    SpaceRef space;
                    space.name = "Space " + std::to_string(i) +
                                 " of the family and friends, with a name that goes on and on";
                    space.id[0] = i;
                    shown.spaces.push_back(space);
                }
                show_menu(shown, *view_, CommandMenuKind::Scope, true);
            } else if (state == QStringLiteral("purge")) {
                if (const ListEntry* entry = row_entry(shown, shown.selected_index)) {
                    shown.purge_prompt =
                        PurgePrompt{entry->id, QString::fromStdString(std::string(entry->title))};
                    view_->refresh();
                }
            }
        };
        if (view_->isActiveWindow()) {
            open_menus();
        } else {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, view_.get(),
                                     [this, once, open_menus](QWindow* focus) {
                                         if (focus != nullptr && focus == view_->windowHandle()) {
                                             QObject::disconnect(*once);
                                             QMetaObject::invokeMethod(view_.get(), open_menus,
                                                                       Qt::QueuedConnection);
                                         }
                                     });
        }
        if (state.startsWith(QStringLiteral("generator"))) {
            show_generator(state);
        }
        if (state.startsWith(QStringLiteral("move"))) {
            show_move(state == QStringLiteral("move-none"));
        }
        if (state.startsWith(QStringLiteral("form-"))) {
            return show_form(state);
        }
        return true;
    }

  private:
    // The account's two own keys for the spare-keys states; an empty state, and no card, for
    // the others.
    static backup::State spare_keys_state(const QString& state) {
        backup::State backup = backup::empty_backup_state();
        if (!state.startsWith(QStringLiteral("spare-keys"))) {
            return backup;
        }
        backup.loaded = true;
        backup.backup = sync::Backup{};
        vault::IdBytes recovery{};
        recovery.fill(0x51);
        vault::IdBytes key{};
        key.fill(0x52);
        backup.account_items.push_back({recovery, 1, backup::CodeKind::RecoveryCode, true});
        backup.account_items.push_back({key, 1, backup::CodeKind::AccountKey, true});
        if (state == QStringLiteral("spare-keys-pending")) {
            sync::VerifiedBackupInvitation waiting;
            waiting.email = "e@x.example";
            waiting.item = recovery;
            backup.backup->invitations.push_back(waiting);
            sync::VerifiedBackupInvitation other;
            other.email = "bo@example.com";
            other.item = key;
            other.person = sync::VerifiedPerson{};
            other.person->email = other.email;
            other.person->name = "Bo Lima";
            backup.backup->invitations.push_back(other);
        }
        return backup;
    }

    // Opens the invite part as the card's button does.
    void open_spare_keys_invite() {
        const auto* away =
            view_->list_area()->findChild<QWidget*>(QStringLiteral("spare-keys-away"));
        if (away != nullptr && !away->isHidden()) {
            return;
        }
        if (auto* button = view_->list_area()->findChild<QAbstractButton*>(
                QStringLiteral("spare-keys-leave"))) {
            button->click();
        }
    }

    // The form over three stored items of different kinds at once, in a vault of their own.
    bool show_bulk_form() {
        folders_.push_back(std::make_unique<QTemporaryDir>());
        const std::filesystem::path path =
            std::filesystem::path(folders_.back()->path().toStdString()) / "vault.sqlite";
        vault::VaultStore store = vault::testing::create_store(path, account_);
        std::vector<vault::Item> items{vault::testing::login_item("Bank", "pw"),
                                       vault::testing::note_item("Plans")};
        vault::Item card = vault::testing::note_item("Visa card");
        vault::CreditCard content;
        content.number = vault::SecretString("4111111111111111");
        card.content = std::move(content);
        items.push_back(std::move(card));
        std::vector<vault::ItemId> ids;
        for (vault::Item& item : items) {
            item.tags = {vault::SecretString("work")};
            ids.push_back(item.id);
            (void)vault::save_item(store, item);
        }
        open_session(context_, std::move(store));
        view_->reload_vault_view();
        view_->refresh();
        return form::open_bulk_edit(*view_, context_, ids) != nullptr;
    }

    // The form of a stored login with two passkeys, in a vault of its own.
    bool show_stored_form() {
        folders_.push_back(std::make_unique<QTemporaryDir>());
        const std::filesystem::path path =
            std::filesystem::path(folders_.back()->path().toStdString()) / "vault.sqlite";
        vault::VaultStore store = vault::testing::create_store(path, account_);
        vault::Item shop = vault::testing::login_item("Shop", "secret", 1);
        vault::Passkey passkey;
        passkey.rp_id = vault::SecretString("shop.example");
        passkey.user_name = vault::SecretString("ana");
        shop.content.login()->passkeys = {passkey, passkey};
        (void)vault::save_item(store, shop);
        open_session(context_, std::move(store));
        view_->reload_vault_view();
        view_->refresh();
        return form::open_item_form(*view_, context_, form::FormTarget{shop.id}) != nullptr;
    }

    // The empty form of a new item of `kind` over an empty vault of its own, for the check to
    // fill and save as a person would.
    bool show_new_form(vault::ContentKind kind) {
        folders_.push_back(std::make_unique<QTemporaryDir>());
        const std::filesystem::path path =
            std::filesystem::path(folders_.back()->path().toStdString()) / "vault.sqlite";
        open_session(context_, vault::testing::create_store(path, account_));
        view_->reload_vault_view();
        view_->refresh();
        return form::open_item_form(*view_, context_, form::FormTarget{kind}) != nullptr;
    }

    // The item form of one kind, filled as a person would have it.
    bool show_form(const QString& state) {
        using vault::ContentKind;
        using vault::FieldId;
        QString name = state.mid(5);
        // "-pt" shows the form in Brazilian Portuguese; every other form state in English.
        const bool portuguese = name.endsWith(QStringLiteral("-pt"));
        if (portuguese) {
            name.chop(3);
        }
        i18n::set_current_locale(portuguese ? "pt-BR" : "en");
        if (name == QStringLiteral("bulk")) {
            return show_bulk_form();
        }
        if (name == QStringLiteral("stored")) {
            return show_stored_form();
        }
        if (name == QStringLiteral("new-login") || name == QStringLiteral("new-wifi")) {
            return show_new_form(name == QStringLiteral("new-wifi") ? vault::ContentKind::Wifi
                                                                    : vault::ContentKind::Login);
        }
        ContentKind kind = ContentKind::Login;
        if (name == QStringLiteral("card")) {
            kind = ContentKind::CreditCard;
        } else if (name == QStringLiteral("person") || name == QStringLiteral("company") ||
                   name == QStringLiteral("places")) {
            kind = ContentKind::Identity;
        } else if (name == QStringLiteral("wifi")) {
            kind = ContentKind::Wifi;
        } else if (name == QStringLiteral("note")) {
            kind = ContentKind::SecureNote;
        } else if (name != QStringLiteral("login") && name != QStringLiteral("tags") &&
                   name != QStringLiteral("emails") && name != QStringLiteral("save-in")) {
            return false;
        }
        // Line 1 looks places up only with the lookup installed before the form opens.
        context_.globals().set(Places{name == QStringLiteral("places")
                                          ? std::make_shared<DemoPlaces>()
                                          : std::shared_ptr<PlaceLookup>()});
        form::ItemFormView* view = form::open_item_form(*view_, context_, form::FormTarget{kind});
        if (view == nullptr) {
            return false;
        }
        form::ItemForm& state_of = view->form();
        const auto set = [&](FieldId id, const char* text) {
            state_of.inputs.at(id).text = vault::SecretString(text);
        };
        if (name == QStringLiteral("emails")) {
            // Addresses used elsewhere in the vault, most used first; the user name is left
            // empty for the check to type into.
            auto lists = std::make_shared<form::FormSuggestions>();
            lists->known_emails = {{vault::SecretString("ana@example.com"), 3},
                                   {vault::SecretString("ana.lima@work.example"), 1},
                                   {vault::SecretString("bruno@example.com"), 2}};
            state_of.suggestions = std::move(lists);
        } else if (kind == ContentKind::Login) {
            set(FieldId::Username, "ana@example.com");
            state_of.site_inputs.front().input.text = vault::SecretString("https://bank.example");
        }
        if (name == QStringLiteral("login")) {
            state_of.generate_password();
            state_of.toggle_options(std::nullopt);
        } else if (name == QStringLiteral("card")) {
            set(FieldId::CardholderName, "ANA LIMA");
            set(FieldId::CardNumber, "4111 1111 1111 1111");
            set(FieldId::Expiry, "13/20");
            state_of.invalid[FieldId::Expiry] = 1;
        } else if (name == QStringLiteral("person") || name == QStringLiteral("places")) {
            set(FieldId::FirstName, "Ana");
            set(FieldId::LastName, "Lima");
            set(FieldId::Email, "ana@example.com");
            state_of.phone_region = "BR";
            set(FieldId::Phone, "+55 11 98765-4321");
            set(FieldId::City, "São Paulo");
        } else if (name == QStringLiteral("company")) {
            state_of.set_company(true);
            set(FieldId::LegalName, "Acme Comércio Ltda");
            set(FieldId::TradeName, "Acme");
            set(FieldId::FirstName, "Ana");
        } else if (name == QStringLiteral("wifi")) {
            set(FieldId::Ssid, "Home");
            state_of.click_wifi_security(vault::WifiSecurity::Open);
        } else if (name == QStringLiteral("note")) {
            state_of.notes_input.text = vault::SecretString("The door code is in the drawer.");
            for (const char* label : {"Locker", "Alarm"}) {
                state_of.add_custom_field();
                state_of.custom_inputs.back().name.text = vault::SecretString(label);
                state_of.custom_inputs.back().value.text = vault::SecretString("4512");
            }
            state_of.toggle_custom_field_hidden(state_of.custom_inputs.back().row);
        } else if (name == QStringLiteral("save-in")) {
            vault::IdBytes team{};
            team.fill(1);
            vault::IdBytes family{};
            family.fill(2);
            state_of.spaces = {form::SpaceChoice{team, "Team"},
                               form::SpaceChoice{family, "Family and friends"}};
        } else if (name == QStringLiteral("tags")) {
            auto lists = std::make_shared<form::FormSuggestions>();
            for (const char* tag : {"bank", "home", "network", "sword", "two", "work", "wow"}) {
                lists->vault_tags.emplace_back(tag);
                lists->vault_tags_lower.emplace_back(tag);
            }
            state_of.suggestions = std::move(lists);
            state_of.tags = {vault::SecretString("money")};
            state_of.open_tag_input();
            state_of.tag_input->text = vault::SecretString("wo");
        }
        view->render();
        return true;
    }

    // The move view of the Home Wi-Fi entry, in "My items", with Family and Work as targets
    // (no space at all for `no_space`); a move asked for is only noted.
    void show_move(bool no_space) {
        using namespace command::details::move_to;
        MoveToSpace state;
        state.title = QStringLiteral("Home Wi-Fi");
        state.kind = vault::ContentKind::Wifi;
        if (const ListEntry* entry = row_entry(view_->record(), view_->record().selected_index)) {
            state.item_ids = {entry->id};
        } else {
            state.item_ids = {vault::new_item_id()};
        }
        if (!no_space) {
            const MoveTarget mine{std::nullopt,
                                  QString::fromStdString(i18n::translate("spaces.personal")),
                                  std::nullopt};
            state.current = mine;
            vault::IdBytes family{};
            family[0] = 1;
            vault::IdBytes work{};
            work[0] = 2;
            state.targets.push_back({3, QStringLiteral("Family"), family});
            state.targets.push_back({1, QStringLiteral("Work"), work});
        }
        auto* view = new MoveToSpaceView(
            context_, MoveToSpaceController(std::move(state), {}),
            [this](const MoveEvent& event) {
                if (std::holds_alternative<MoveEvent::Cancel>(event.value)) {
                    if (remove_child_view(view_->record(), ChildViewKind::MoveToSpace)) {
                        view_->refresh();
                        view_->focus_current_view();
                    }
                } else if (std::holds_alternative<MoveEvent::OpenSpaces>(event.value)) {
                    opened_ = "spaces";
                } else if (const auto* one = std::get_if<MoveEvent::MoveOne>(&event.value)) {
                    moved_ = one->request.target.name.toStdString();
                }
            },
            {});
        push_child_view(view_->record(), std::make_unique<MoveToSpacePage>(view));
        view_->refresh();
        view_->focus_current_view();
    }

    void show_generator(const QString& state) {
        set_pinned(context_, state == QStringLiteral("generator-pinned"));
        command::generator::GeneratorView* view =
            command::generator::open_generator(*view_, context_);
        command::generator::Generator& controller = view->controller();
        if (state == QStringLiteral("generator-easy")) {
            command::generator::switch_style(controller.panel, 1, controller);
        } else if (state == QStringLiteral("generator-pinned")) {
            controller.show_copied(context_.scheduler(), view);
        } else if (state == QStringLiteral("generator-none")) {
            vault::PasswordRecipe digits;
            digits.lowercase = digits.uppercase = digits.symbols = false;
            controller.set_recipe(digits);
            digits.excluded = "0123456789";
            controller.set_recipe(digits);
        }
    }

    // A vault of its own for each review state: reused and weak logins and an expired card, or
    // one strong login for the empty review.
    bool show_review(const QString& state) {
        const bool empty = state == QStringLiteral("security-empty");
        if (!empty && state != QStringLiteral("security") &&
            state != QStringLiteral("security-ignored")) {
            return false;
        }
        folders_.push_back(std::make_unique<QTemporaryDir>());
        const std::filesystem::path path =
            std::filesystem::path(folders_.back()->path().toStdString()) / "vault.sqlite";
        vault::VaultStore store = vault::testing::create_store(path, account_);
        const auto login = [&](std::string_view title, std::string_view password) {
            vault::Item item = vault::testing::login_item(title, password);
            (void)vault::save_item(store, item);
        };
        login("Bank", "correct horse battery staple 9!");
        if (!empty) {
            login("mail", "correct horse battery staple 9!");
            login("Forum", "password");
            vault::Item card = vault::testing::note_item("Visa card");
            vault::CreditCard content;
            content.number = vault::SecretString("4111111111111111");
            content.expiry = vault::CardExpiry{3, 2025};
            card.content = std::move(content);
            (void)vault::save_item(store, card);
        }
        open_session(context_, std::move(store));
        view_->reload_vault_view();
        view_->refresh();
        command::security_list::SecurityListView* review =
            command::security_list::open_security_list(*view_, context_);
        // Until the review's work from the pool has answered, within ten seconds.
        const auto settle_until = [](const std::function<bool()>& done) {
            QElapsedTimer waited;
            waited.start();
            while (!done() && waited.elapsed() < 10'000) {
                QEventLoop loop;
                QTimer::singleShot(20, &loop, &QEventLoop::quit);
                loop.exec();
            }
        };
        command::security_list::SecurityList& list = review->controller();
        settle_until([&] { return list.model().has_result(); });
        if (state == QStringLiteral("security-ignored")) {
            list.select_row(2);
            list.toggle_ignored();
            settle_until([&] { return !list.busy() && list.model().ignored_count() == 1; });
            list.toggle_ignored_section();
            list.select_row(list.model().rows().size() - 1);
        }
        return true;
    }

    framework::AppContext& context_;
    std::string opened_;
    std::string moved_;
    std::unique_ptr<CommandWindowView> view_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    std::vector<std::unique_ptr<QTemporaryDir>> folders_;
};

}  // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"state", "The list's state.", "STATE", "home"});
    parser.addOption({"screenshot", "Write the screen to FILE (PNG) and exit.", "FILE"});
    parser.process(app);

    framework::AppContext context(app);
    design::start_design(context);
    if (!context.keymap().install(default_key_bindings())) {
        std::fprintf(stderr, "command_list_demo: the key bindings\n");
        return EXIT_FAILURE;
    }
    Demo demo(context);
    if (!demo.show_state(parser.value("state"))) {
        std::fprintf(stderr, "command_list_demo: unknown state\n");
        return EXIT_FAILURE;
    }
    CommandWindowView& view = demo.view();
    view.show();
    // Without a window manager the keyboard comes only to a window that takes it.
    view.activateWindow();
    view.search_field()->setFocus();

    const auto window_shot = [&view] {
        const QImage screen = grab_screen();
        return screen.copy(QRect(view.mapToGlobal(QPoint(0, 0)), view.size()));
    };
    x11_testing::Verbs verbs;
    verbs["state"] = [&](const std::string& rest) -> std::optional<std::string> {
        const bool known = demo.show_state(QString::fromStdString(rest));
        // Back on the screen after a copy hid it, and the keyboard again, to the shown view: a
        // toast or a new view may have taken it.
        view.show();
        view.activateWindow();
        // Hiding the window made the application inactive; without a window manager the X focus
        // stays on it, so no focus change makes it active again, and tooltips need it active.
        if (QApplication::activeWindow() == nullptr &&
            QGuiApplication::focusWindow() == view.windowHandle()) {
            QApplication::setActiveWindow(&view);
        }
        view.focus_current_view();
        return "state " + rest + (known ? "" : " unknown");
    };
    verbs["shot"] = [&](const std::string& rest) -> std::optional<std::string> {
        // Drawn now, so that the screen holds the state just shown.
        QCoreApplication::processEvents();
        view.repaint();
        const bool saved = window_shot().save(QString::fromStdString(rest), "PNG");
        return "shot " + rest + (saved ? "" : " failed");
    };
    verbs["row"] = [&](const std::string& rest) -> std::optional<std::string> {
        const std::size_t row = std::strtoull(rest.c_str(), nullptr, 10);
        const QRect box = view.list_view()->row_rect(row);
        if (box.isEmpty() || row >= window_rows(view.record()).size()) {
            return "row " + rest + " none";
        }
        const QPoint at = view.list_view()->viewport()->mapToGlobal(box.topLeft());
        return "row " + rest + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
               std::to_string(box.width()) + " " + std::to_string(box.height());
    };
    verbs["pixel"] = [&](const std::string& rest) -> std::optional<std::string> {
        int x = 0;
        int y = 0;
        if (std::sscanf(rest.c_str(), "%d %d", &x, &y) != 2) {
            return "pixel " + rest + " none";
        }
        const QImage screen = grab_screen();
        if (!screen.rect().contains(x, y)) {
            return "pixel " + rest + " none";
        }
        return "pixel " + rest + " " + screen.pixelColor(x, y).name().toStdString();
    };
    verbs["picker"] = [&](const std::string&) -> std::optional<std::string> {
        // The tag or type picker under the search field, else the new-item picker.
        if (view.record().picker) {
            return "picker " + std::to_string(view.record().picker_highlight);
        }
        for (const auto& child : view.record().child_views) {
            if (child->kind() == ChildViewKind::NewItem) {
                const auto* picker = static_cast<form::picker::NewItemView*>(child.get());
                return "picker " + std::to_string(picker->picker().selected);
            }
        }
        return std::string("picker none");
    };
    verbs["tooltip"] = [](const std::string&) -> std::optional<std::string> {
        if (!QToolTip::isVisible()) {
            return std::string("tooltip none");
        }
        return "tooltip =" + QToolTip::text().toStdString();
    };
    verbs["away"] = [&](const std::string&) -> std::optional<std::string> {
        // As when another program, such as the tray's menu, takes the focus.
        on_command_window_activation(view, context, false, nullptr);
        return std::string(view.isVisible() ? "away shown" : "away hidden");
    };
    QMenu popup;
    popup.addAction(QStringLiteral("Open"));
    popup.addAction(QStringLiteral("Lock"));
    verbs["popup"] = [&](const std::string&) -> std::optional<std::string> {
        // A menu of its own over the window, as the tray's is.
        popup.popup(view.mapToGlobal(QPoint(view.width() / 2, view.height() - 60)));
        return std::string("popup shown");
    };
    verbs["back"] = [&](const std::string&) -> std::optional<std::string> {
        // As the tray's Open brings the window back.
        view.show();
        view.activateWindow();
        return std::string("back done");
    };
    verbs["field"] = [&](const std::string& rest) -> std::optional<std::string> {
        // What the details page's row N drew last, without a new paint.
        const std::size_t row = std::strtoull(rest.c_str(), nullptr, 10);
        for (const auto& child : view.record().child_views) {
            if (child->kind() != ChildViewKind::Details) {
                continue;
            }
            const auto* page = static_cast<details::DetailsPage*>(child.get());
            if (page->view() == nullptr || row >= page->view()->rows().size()) {
                break;
            }
            const auto& painted = page->view()->rows()[row]->last_painted();
            return "field " + rest + " " + std::to_string(painted.width) + " " +
                   std::to_string(painted.length);
        }
        return "field " + rest + " none";
    };
    verbs["moved"] = [&](const std::string&) -> std::optional<std::string> {
        return "moved " + (demo.moved().empty() ? std::string("none") : demo.moved());
    };
    verbs["opened"] = [&](const std::string&) -> std::optional<std::string> {
        return "opened " + (demo.opened().empty() ? std::string("none") : demo.opened());
    };
    const bool screenshot = parser.isSet("screenshot");
    std::unique_ptr<x11_testing::ElementAnswers> answers;
    if (!screenshot) {
        answers = std::make_unique<x11_testing::ElementAnswers>(
            view,
            [](QWidget& element) -> std::optional<QString> {
                if (auto* edit = qobject_cast<QLineEdit*>(&element)) {
                    return edit->text();
                }
                if (auto* label = qobject_cast<QLabel*>(&element)) {
                    return label->text();
                }
                if (auto* label = qobject_cast<design::TextLabel*>(&element)) {
                    return label->text();
                }
                if (auto* button = qobject_cast<QAbstractButton*>(&element)) {
                    return button->text();
                }
                // A row of painted texts, such as a menu row: its label and its second text.
                const auto parts = element.findChildren<design::TextLabel*>();
                if (!parts.isEmpty()) {
                    QStringList texts;
                    for (const design::TextLabel* part : parts) {
                        texts.push_back(part->text());
                    }
                    return texts.join(QLatin1Char('\t'));
                }
                return std::nullopt;
            },
            std::move(verbs));
        const int status = QCoreApplication::exec();
        // The toast window is the run's own; it goes before the context it draws from.
        if (const auto* toast = context.globals().find<window::ToastState>()) {
            delete toast->window.data();
        }
        return status;
    }
    return x11_testing::save_when_still(
        view, [&] { return window_shot(); }, parser.value("screenshot"));
}
