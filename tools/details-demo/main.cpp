// The details page of a made-up login in one of its states, for screenshots and the X11 check
// of the page. It answers element queries on standard input (element_answers.h) and these:
//   state NAME     shows state NAME and answers "state NAME" (or "state NAME unknown");
//   shot FILE      writes the window's part of the screen to FILE (PNG), answers "shot FILE";
//   pixel X Y      "pixel X Y #RRGGBB" for the screen pixel;
//   count ID COLOR "count ID N": the pixels of element ID on screen within 24 of COLOR (#RRGGBB)
//                  in each channel, or "count ID none";
//   colors         "colors TEXT DIGIT SYMBOL" as #RRGGBB: the revealed runs' three colours;
//   footer         "footer ID=LABEL ..." for the footer's buttons, spaces in labels as "_".
//
//   details_demo [--state STATE] [--screenshot FILE]
// States: login (a weak password with its notice, rows, tags, dates and footer, in an opaque
// window), translucent (the same styled for a translucent window) and revealed (the password
// "ab12!?cd" revealed), share (the share panel with its grantees and an invitation), share-menu
// (the level menu open), share-suggestions (suggestions under "s"), keep (an own recovery code's
// keep sheet with a keeper and an invitation), keep-menu (a keeper's row menu), card (a Visa
// card with its brand) and card-synced (the card opened before its first upload and read again
// once it is on the server, as a sync round does). With --screenshot it writes the page once it is
// still and exits.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/actions/bindings.h"
#include "base/i18n/translate.h"
#include "command/details/details_view.h"
#include "command/details/fields/summary_rows.h"
#include "command/details/history/item_history_view.h"
#include "command/details/keep/keep_dialog_view.h"
#include "command/details/share_view.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/key_context.h"
#include "platform/log.h"
#include "tests/x11/element_answers.h"
#include "tests/x11/still_picture.h"
#include "vault/item/totp_record.h"
#include "vault/model/card.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;

vault::Item demo_item() {
    vault::Login login;
    login.username = vault::SecretString("ana@example.com");
    login.password = vault::SecretString("ab12!?cd");
    login.urls = {vault::SecretString("https://bank.example.com/")};
    vault::Item item;
    item.title = vault::SecretString("Bank");
    item.content = vault::ItemContent(std::move(login));
    item.notes = vault::SecretString("Branch 0042, ask for Maria.");
    item.tags = {vault::SecretString("work"), vault::SecretString("finance")};
    return item;
}

vault::Item demo_card() {
    vault::CreditCard card;
    card.issuer = vault::SecretString("Test Bank");
    card.cardholder_name = vault::SecretString("ANA LIMA");
    card.number = vault::SecretString("4111111111111111");
    card.expiry = vault::CardExpiry{8, 2030};
    card.security_code = vault::SecretString("123");
    vault::Item item;
    item.title = vault::SecretString("Visa");
    item.content = vault::ItemContent(std::move(card));
    return item;
}

DetailsModel demo_model(const vault::Item& item) {
    DetailsModel model;
    model.rows = item_summary_rows(item, "");
    model.title = vault::SecretString(item.title.view());
    model.subtitle = i18n::kind_label(vault::ContentKind::Login);
    model.dates = i18n::translate("details.dates", {{"updated", local_date(1'804'248'000'000)},
                                                    {"created", local_date(1'772'712'000'000)}});
    model.notices.push_back(
        {"icons/triangle-alert.svg", i18n::translate("details.weak"),
         NoticeLink{i18n::translate("details.changePassword"),
                    {NoticeAction::Kind::EditField, {DetailField::Password, 0}}},
         NoticeTone::Warning});
    model.field_warnings.push_back(
        {{DetailField::Password, 0}, i18n::translate("security.kinds.weak"), NoticeTone::Warning});
    model.default_row = 1;
    for (const vault::SecretString& tag : item.tags) {
        model.tags.emplace_back(tag.view());
    }
    return model;
}

vorlamen::vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id.fill(n);
    return id;
}

sync::VerifiedBackupInvitation demo_invitation() {
    sync::VerifiedBackupInvitation invitation;
    invitation.email = "e@example.org";
    invitation.share = true;
    return invitation;
}

// Answers at once: the item of a space "Team" shared with the space, one group and two people.
ShareServices demo_share_services() {
    ShareServices services;
    services.can_load = [] { return true; };
    services.load_access = [](const vault::ItemId&) {
        sync::ItemAccess access;
        access.owner_space = id_of(1);
        access.space_members = 12;
        access.everyone_level = vault::ItemPermission::View;
        access.groups = {{"Ops", id_of(12), vault::ItemPermission::Edit}};
        sync::AccessPerson ana;
        ana.email = "ana@example.org";
        ana.name = "Ana Souza";
        ana.user_id = id_of(40);
        ana.level = vault::ItemPermission::Manage;
        ana.member = true;
        sync::AccessPerson bo;
        bo.email = "bo@example.org";
        bo.user_id = id_of(41);
        bo.member = false;
        access.people = {ana, bo};
        return backup::ready_future<sync::ItemAccess>(std::move(access));
    };
    services.space_groups = [](const std::optional<vault::IdBytes>&) {
        SpaceGroups groups;
        groups.name = "Team";
        groups.groups = {{"Sales", id_of(10), 0}, {"Ops", id_of(12), 0}, {"Support", id_of(13), 0}};
        groups.key_ring_loaded = true;
        groups.everyone_id = id_of(9);
        return std::optional<SpaceGroups>(std::move(groups));
    };
    services.invitations = [](const vault::ItemId&) {
        return std::vector<sync::VerifiedBackupInvitation>{demo_invitation()};
    };
    services.keepers = [](const vault::ItemId&) {
        backup::ItemKeepers keepers;
        keepers.keepers = {{"carla@example.org", "Carla Dias", id_of(50)},
                           {"dan@example.org", std::nullopt, id_of(51)}};
        keepers.invitations = {demo_invitation()};
        return keepers;
    };
    services.keep_entry = [](const vault::ItemId&) {
        return std::pair<bool, std::uint32_t>{true, 3};
    };
    services.reference_email = [] { return std::string("me@example.org"); };
    return services;
}

// The keep sheet's entries as the share services give them, a safety code for the invitee and
// the sentence on who sees a new code.
KeepServices demo_keep_services(const ShareServices& share) {
    KeepServices services;
    services.keepers = share.keepers;
    services.safety_code = [](const sync::VerifiedBackupInvitation&) {
        return std::optional<std::string>(
            "123450987654321135792468009876112233445566778899001357924680");
    };
    services.new_code_text = [](const vault::ItemId&) {
        return i18n::translate("backup.newCodeOne", {{"name", "Carla"}});
    };
    return services;
}

// The login with two previous passwords, and two earlier versions, the second one a conflict.
std::vector<sync::ItemVersion> demo_versions(const vault::Item& item) {
    std::vector<sync::ItemVersion> versions(2);
    versions[0].item = item;
    versions[0].item.content.login()->password = vault::SecretString("an-older-password");
    versions[0].version = 7;
    versions[0].created_at = 1'741'194'420'000;
    versions[1].item = item;
    versions[1].item.title = vault::SecretString("Example (laptop)");
    versions[1].version = 6;
    versions[1].created_at = 1'741'000'000'000;
    versions[1].conflict = true;
    return versions;
}

QImage grab_screen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->grabWindow(0).toImage() : QImage();
}

// The window around the page: the command window's key context and its background.
class Host final : public QWidget {
  public:
    explicit Host(const framework::AppGlobals& globals) {
        setObjectName("details-host");
        framework::set_key_context(this, "CommandWindow");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, design::kit::kit_color(globals, "background"));
        setPalette(colours);
        setAutoFillBackground(true);
    }
};

}  // namespace

int main(int argc, char** argv) {
    framework::Application app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"state", "The page's state.", "STATE", "login"});
    parser.addOption({"screenshot", "Write the page to FILE (PNG) and exit.", "FILE"});
    parser.process(app);

    framework::AppContext context(app);
    design::start_design(context);
    if (!context.keymap().install(default_key_bindings())) {
        return EXIT_FAILURE;
    }
    const vault::Item item = demo_item();
    const vault::Item card = demo_card();
    DetailsSource source;
    QString shown_state;
    // Whether the shown item has reached the server yet.
    bool uploaded = true;
    source.build_model = [&item, &card, &shown_state, &uploaded](const vault::ItemId&,
                                                                 const std::optional<HeldFor>&)
        -> std::expected<DetailsModel, std::pair<ReadFailure, std::string>> {
        if (shown_state.startsWith("card")) {
            DetailsModel model;
            model.rows = item_summary_rows(card, "");
            model.title = vault::SecretString(card.title.view());
            model.subtitle = i18n::kind_label(vault::ContentKind::CreditCard);
            model.kind = static_cast<std::uint8_t>(vault::ContentKind::CreditCard);
            model.card_brand = vault::detect_card_brand(card.content.credit_card()->number.view());
            model.on_server = uploaded;
            model.share_count = 4;
            return model;
        }
        DetailsModel model = demo_model(item);
        model.on_server = true;
        model.share_count = 4;
        if (shown_state.startsWith("keep")) {
            model.account_role = 0;
            model.keep_hint = 1;
            model.title = vault::SecretString("Recovery code");
            model.kind = static_cast<std::uint8_t>(vault::ContentKind::Account);
        }
        return model;
    };
    source.read_field = [&item, &card, &shown_state](const vault::ItemId&, const FieldRef& field) {
        return field_display_value(shown_state.startsWith("card") ? card : item, field.field,
                                   field.index);
    };
    DetailsHooks hooks;
    hooks.item_action_codes = [](const ItemActionFlags&) {
        return std::vector<std::uint8_t>{1, 3, 7, 8};
    };
    hooks.copy_item_field = [](const FieldRef&) {};
    hooks.toggle_favorite = [] {};
    Host host(context.globals());
    auto* view = new DetailsView(
        context.globals(), context.scheduler(), std::move(source), std::move(hooks),
        [](const DetailsEvent&) {}, {}, &host);
    host.layout()->addWidget(view);
    view->bind_keys(context.keys(), context.keymap());
    PageSharing sharing =
        install_sharing(*view, context.globals(), demo_share_services(), &context);
    const PageKeeping keeping =
        install_keeping(*view, sharing, context, demo_keep_services(demo_share_services()), false);
    vault::Item history_item = item;
    history_item.updated_at = 1'741'300'000'000;
    history_item.content.login()->previous_passwords = {
        {vault::SecretString("first-old-password"), 1'700'000'000'000},
        {vault::SecretString("second-old-password"), 1'720'000'000'000}};
    HistoryServices history_services;
    history_services.read_current = [&history_item] {
        return std::optional<vault::Item>(history_item);
    };
    auto* history = new ItemHistoryView(context.globals(), history_item, true, true,
                                        std::move(history_services), std::nullopt, &host);
    history->bind_keys(context.keys());
    history->hide();
    host.layout()->addWidget(history);
    host.resize(560, 640);
    host.show();
    // Without a window manager the keyboard comes only to a window that takes it.
    host.activateWindow();
    view->setFocus();

    const auto show_state = [&](const QString& state) {
        static const QStringList known{"login",         "translucent", "revealed",
                                       "share",         "share-menu",  "share-suggestions",
                                       "keep",          "keep-menu",   "keep-remove",
                                       "keep-new-code", "keep-check",  "history",
                                       "card",          "card-synced"};
        if (!known.contains(state)) {
            return false;
        }
        shown_state = state;
        history->setVisible(state == "history");
        view->setVisible(state != "history");
        if (state == "history") {
            history->history().set_versions(demo_versions(history_item));
            history->setFocus();
            return true;
        }
        // "card-synced" opens the card before its first upload and reads it again after it.
        uploaded = state != "card-synced";
        if (!view->open_item(item.id)) {
            return false;
        }
        if (!uploaded) {
            uploaded = true;
            (void)view->refresh_item();
        }
        view->set_opaque_backdrop(state != "translucent");
        view->setFocus();
        if (state == "revealed") {
            view->press(DetailsKey::ToggleReveal);
        }
        if (state.startsWith("share")) {
            sharing.controller->toggle_share_sheet();
            // The access list answers from the event loop.
            QCoreApplication::processEvents();
        }
        if (state == "share-menu") {
            sharing.controller->open_share_menu(MenuSection::NextShare, 0);
        }
        if (state == "share-suggestions") {
            sharing.panel->input()->setText("s");
        }
        if (state.startsWith("keep")) {
            sharing.controller->open_keep_sheet();
        }
        if (state == "keep-menu") {
            sharing.controller->open_keep_entry_menu(0);
        }
        if (state == "keep-remove") {
            keeping.controller->run_keep_entry_action(1, 1);
        }
        if (state == "keep-check") {
            keeping.controller->run_keep_entry_action(2, 0);
        }
        if (state == "keep-new-code") {
            keeping.controller->close_keep_dialog();
            view->controller().state().keep_sheet.reset();
            keeping.controller->open_keep_dialog({backup::KeepDialog::NewCode{}});
        }
        return true;
    };
    if (!show_state(parser.value("state"))) {
        std::fprintf(stderr, "details_demo: unknown state\n");
        return EXIT_FAILURE;
    }
    const auto window_shot = [&host] {
        const QImage screen = grab_screen();
        return screen.copy(QRect(host.mapToGlobal(QPoint(0, 0)), host.size()));
    };

    x11_testing::Verbs verbs;
    verbs["state"] = [&](const std::string& rest) -> std::optional<std::string> {
        const bool known = show_state(QString::fromStdString(rest));
        return "state " + rest + (known ? "" : " unknown");
    };
    verbs["shot"] = [&](const std::string& rest) -> std::optional<std::string> {
        // Drawn now, so that the screen holds the state just shown.
        QCoreApplication::processEvents();
        host.repaint();
        const bool saved = window_shot().save(QString::fromStdString(rest), "PNG");
        return "shot " + rest + (saved ? "" : " failed");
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
    verbs["count"] = [&](const std::string& rest) -> std::optional<std::string> {
        std::istringstream words(rest);
        std::string id;
        std::string colour;
        words >> id >> colour;
        QWidget* element = x11_testing::visible_element(host, QString::fromStdString(id));
        const QColor wanted(QString::fromStdString(colour));
        if (element == nullptr || !wanted.isValid()) {
            return "count " + id + " none";
        }
        QCoreApplication::processEvents();
        host.repaint();
        const QImage screen = grab_screen();
        const QRect box(element->mapToGlobal(QPoint(0, 0)), element->size());
        long count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (!screen.rect().contains(x, y)) {
                    continue;
                }
                const QColor at = screen.pixelColor(x, y);
                if (std::abs(at.red() - wanted.red()) <= 24 &&
                    std::abs(at.green() - wanted.green()) <= 24 &&
                    std::abs(at.blue() - wanted.blue()) <= 24) {
                    ++count;
                }
            }
        }
        return "count " + id + " " + std::to_string(count);
    };
    verbs["colors"] = [&](const std::string&) -> std::optional<std::string> {
        const design::palette::Palette& palette = design::palette::palette(context.globals());
        return "colors " +
               design::kit::kit_color(context.globals(), "foreground").name().toStdString() + " " +
               palette.key.name().toStdString() + " " + palette.error.name().toStdString();
    };
    verbs["footer"] = [&](const std::string&) -> std::optional<std::string> {
        std::string line = "footer";
        for (const FooterButton& button : view->footer()) {
            std::string label = button.label;
            std::replace(label.begin(), label.end(), ' ', '_');
            line += " " + button.id + "=" + label;
        }
        return line;
    };
    if (!parser.isSet("screenshot")) {
        x11_testing::ElementAnswers answers(
            host,
            [](QWidget& element) -> std::optional<QString> {
                if (auto* label = qobject_cast<QLabel*>(&element)) {
                    return label->text();
                }
                if (!element.accessibleName().isEmpty()) {
                    return element.accessibleName();
                }
                return std::nullopt;
            },
            std::move(verbs));
        return QCoreApplication::exec();
    }
    return x11_testing::save_when_still(
        host, [&] { return host.grab().toImage(); }, parser.value("screenshot"));
}
