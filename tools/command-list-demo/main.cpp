// The command window with a list of made-up entries in one of its states, for screenshots and
// the X11 check of the list. It answers element queries on standard input (element_answers.h)
// and takes these lines besides:
//   state NAME   shows state NAME and answers "state NAME" (or "state NAME unknown");
//   shot FILE    writes the window's part of the screen to FILE (PNG), answers "shot FILE";
//   row N        "row N X Y W H" in screen pixels for flat row N, or "row N none";
//   pixel X Y    "pixel X Y #RRGGBB" for the screen pixel;
//   picker       "picker N" for the new-item picker's selected row, or "picker none".
// States: home, search, picker, chips, trash, trash-empty, archive-empty, shared-empty,
// first-pull, codes, page-request, code-link, empty, no-results, bulk (two entries selected),
// notices (two invitations), scope-open (the scope menu open); generator, generator-easy,
// generator-pinned, generator-none (the generator over the list); security, security-ignored,
// security-empty (the review over a made-up vault, opened on its own session); form-login,
// form-card, form-person, form-company, form-wifi, form-note (the item form, filled).
//
//   command_list_demo [--state STATE] [--screenshot FILE]
// shows STATE (home by default); with --screenshot it writes the screen once the window is still
// and exits.

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QTemporaryDir>

#include "account/place_lookup.h"
#include "command/command_menus.h"
#include "command/command_window_view.h"
#include "command/entries/testing/plain_entries.h"
#include "command/form/item_form_view.h"
#include "command/form/openers.h"
#include "command/form/picker/new_item_view.h"
#include "command/generator/generator_page.h"
#include "command/list_globals.h"
#include "command/list_selection.h"
#include "command/security_list/security_list_page.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "locked/session/session.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "shell/actions/bindings.h"
#include "shell/globals/code_links.h"
#include "shell/globals/globals.h"
#include "shell/globals/window_globals.h"
#include "shell/i18n/translate.h"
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

QImage grab_screen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->grabWindow(0).toImage() : QImage();
}

class Demo {
  public:
    explicit Demo(framework::AppContext& context) : context_(context) {
        install_page_request(context);
        install_session(context);
        // The real bindings, so that the checks' keys reach the views' actions.
        (void)context.keymap().install(default_key_bindings());
        view_.reset(CommandWindow::open(context, nullptr));
        form::install_item_form_openers(*view_, context);
        view_->set_read_current_code([](const vault::ItemId&) -> std::optional<CurrentCode> {
            return CurrentCode{vault::SecretString("123456"), 22, 30};
        });
    }

    [[nodiscard]] CommandWindowView& view() { return *view_; }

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
        record.open_menu.reset();
        if (state == QStringLiteral("home") || state == QStringLiteral("codes")) {
        } else if (state == QStringLiteral("scope-open")) {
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
                   state == QStringLiteral("item-menu") || state == QStringLiteral("purge")) {
            // Opened below, over the list.
        } else if (state.startsWith(QStringLiteral("form-"))) {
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
            } else if (state == QStringLiteral("item-menu")) {
                open_item_menu(shown, *view_, true);
            } else if (state == QStringLiteral("bulk-menu")) {
                open_bulk_menu(shown, *view_, true);
            } else if (state == QStringLiteral("scope-open")) {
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
        if (state.startsWith(QStringLiteral("form-"))) {
            return show_form(state);
        }
        return true;
    }

  private:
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
                   name != QStringLiteral("emails")) {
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
        for (const auto& child : view.record().child_views) {
            if (child->kind() == ChildViewKind::NewItem) {
                const auto* picker = static_cast<form::picker::NewItemView*>(child.get());
                return "picker " + std::to_string(picker->picker().selected);
            }
        }
        return std::string("picker none");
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
