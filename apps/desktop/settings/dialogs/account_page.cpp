/*
 * Builds the settings window's account page and supplies the functions through which the window
 * reaches the account dialogs. A refresh condenses the person store and the backup state into one
 * comparable value and rebuilds the cards only when that value differs from the last one drawn. If
 * loading the person failed, the account record in the locked vault stands in for it, and the page
 * then offers another try in place of editing. Clicks do their work through a guarded pointer to
 * the window, mostly by opening a dialog. The installer at the end has to run before the window
 * looks up its hooks and dialog slots in the globals.
 */
#include "settings/dialogs/account_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/elements/small_elements.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/tracked_text.h"
#include "session/backup/backup_state.h"
#include "session/backup/backup_texts.h"
#include "session/session.h"
#include "settings/dialogs/account_dialogs.h"
#include "settings/dialogs/account_tasks.h"
#include "settings/elements/person_rows.h"
#include "settings/pages/pages.h"
#include "settings/stores/stores.h"
#include "settings/window/controls.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/page_body.h"
#include "settings/window/settings_window.h"
#include "vault/store/pending.h"

namespace vorlamen::settings {

namespace {

QString tr_key(i18n::TextKey key) {
    return QString::fromStdString(i18n::translate(key));
}

design::TextStyle rubik(int size, int weight, double line, QColor color) {
    return {QStringLiteral("Rubik"), size, weight, line, std::move(color)};
}

// The own code items of the backup state as the pill reads them.
std::vector<BackupItemFacts> own_items(const backup::State& state) {
    // Items that are not the account's own are left out, so they cannot affect the pill. The last
    // field of each entry is true for an account key and false for any other kind of code.
    std::vector<BackupItemFacts> items;
    for (const backup::BackupCodeItem& item : state.account_items) {
        if (item.own) {
            items.push_back(
                {item.item_id, item.access_count, item.kind == backup::CodeKind::AccountKey});
        }
    }
    return items;
}

// Returns the first own item of that kind in list order, so later duplicates are ignored. The
// pointer leads into `state` and is valid only while that state and its item list stay unchanged.
// A null state gives null, which lets callers pass on a failed lookup unchecked.
const backup::BackupCodeItem* first_own(const backup::State* state, backup::CodeKind kind) {
    if (state == nullptr) {
        return nullptr;
    }
    for (const backup::BackupCodeItem& item : state->account_items) {
        if (item.own && item.kind == kind) {
            return &item;
        }
    }
    return nullptr;
}

// The row of one code item: its summary's text, when the state has one.
std::optional<std::string> summary_text(const backup::State& state,
                                        const backup::BackupCodeItem& item) {
    const auto summary = backup::backup_summary(state, vault::ItemId(item.item_id));
    if (!summary) {
        return std::nullopt;
    }
    return backup::backup_summary_text(*summary);
}

// What the page shows; the cards are built again only when it changes.
struct AccountLook {
    int person_state = 0;  // 0 loading, 1 loaded, 2 from the account record, 3 failed
    std::string email;
    std::optional<std::string> name;
    vault::IdBytes id{};
    // The picture's cache key stands for its pixels, so comparing two looks costs one integer
    // comparison. It is 0 when there is no picture.
    qint64 picture = 0;
    BackupStatus pill = BackupStatus::Hidden;
    // Empty when the account has no own key item; the secret key row is then left out altogether.
    std::optional<vault::IdBytes> key_item;
    std::optional<std::string> key_hint;
    std::optional<vault::IdBytes> recovery_item;
    // Never optional, unlike the key's hint: without a summary it holds the general translated
    // hint.
    std::string recovery_hint;
    // Not drawn itself. It is here so that a change of language makes the looks differ and the
    // translated labels are built again even when the data stayed the same.
    std::string locale;
    // Compares all the fields, so anything new that the cards draw must become a field here, or a
    // change to it will not redraw the page.
    friend bool operator==(const AccountLook&, const AccountLook&) = default;
};

// The person as the vault's account record knows them: email and id, but no name or picture. Gives
// nothing when there is no session, no vault, or the lock yields no open store.
std::optional<Person> record_person(const framework::AppGlobals& globals) {
    const auto vault = [&]() -> std::shared_ptr<sync::SharedVault> {
        const auto* session = globals.find<Session>();
        return session != nullptr ? session->vault : nullptr;
    }();
    if (vault == nullptr) {
        return std::nullopt;
    }
    auto held = vault->lock();
    if (!held) {
        return std::nullopt;
    }
    // This refers into the locked store. The values are copied into the result while `held` is
    // still alive, so the caller needs no lock.
    const vault::AccountRow& account = held->store().account();
    return Person{.email = account.email, .name = std::nullopt, .id = account.id, .picture = {}};
}

// Collects what the page shows and also hands the person out through `person`, which the caller
// passes in empty. It is filled for states 1 and 2 and stays empty for 0 and 3, and build() relies
// on that.
AccountLook look_of(const SettingsWindow& window, std::optional<Person>& person) {
    const framework::AppGlobals& globals = window.context().globals();
    AccountLook look;
    const auto& value = store_value<Person>(globals);
    if (const auto* loaded = std::get_if<Person>(&value)) {
        look.person_state = 1;
        person = *loaded;
    } else if (std::holds_alternative<StoreFailed>(value)) {
        // Example: loading failed but the vault opens, so the record gives a person and the state
        // is 2. If the vault gives nothing either, the state is 3. A store that has neither loaded
        // nor failed leaves it at 0.
        person = record_person(globals);
        look.person_state = person ? 2 : 3;
    }
    if (person) {
        look.email = person->email;
        look.name = person->name;
        look.id = person->id;
        look.picture = person->picture ? person->picture->cacheKey() : 0;
    }
    const backup::State* state = backup::find_backup_state(window.context());
    look.pill = backup_status(state);
    // A found item implies that `state` is not null, so it is dereferenced here without a second
    // check. The same holds for the recovery code below.
    if (const auto* key = first_own(state, backup::CodeKind::AccountKey)) {
        look.key_item = key->item_id;
        look.key_hint = summary_text(*state, *key);
    }
    const auto* recovery = first_own(state, backup::CodeKind::RecoveryCode);
    if (recovery != nullptr) {
        look.recovery_item = recovery->item_id;
    }
    std::optional<std::string> recovery_hint =
        recovery != nullptr ? summary_text(*state, *recovery) : std::nullopt;
    look.recovery_hint =
        recovery_hint ? *recovery_hint : i18n::translate("settingsWindow.recoveryCodeHint");
    look.locale = std::string(i18n::current_locale());
    return look;
}

QWidget* pill(const framework::AppGlobals& globals, BackupStatus status) {
    // `key` already holds the translated text, not a translation key.
    const auto [key, icon, colour] = [&]() -> std::tuple<std::string, const char*, QColor> {
        const design::palette::Palette& colors = design::palette::palette(globals);
        switch (status) {
            case BackupStatus::Protected:
                return {i18n::translate("backup.statusProtected"), "icons/circle-check.svg",
                        design::kit::kit_color(globals, "success")};
            case BackupStatus::InvitationPending:
                return {i18n::translate("backup.statusPending"), "icons/clock.svg",
                        design::kit::kit_color(globals, "muted.foreground")};
            case BackupStatus::NoSpareKey:
                return {i18n::translate("backup.statusNone"), "icons/triangle-alert.svg",
                        colors.error};
            case BackupStatus::KeyHasNoCopy:
            // Hidden shares the text of KeyHasNoCopy only to complete the switch; build() draws no
            // pill at all for Hidden.
            case BackupStatus::Hidden:
                break;
        }
        return {i18n::translate("backup.statusNoneForKey"), "icons/triangle-alert.svg",
                colors.error};
    }();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("backup-status"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* image = new QLabel;
    image->setPixmap(design::icon_pixmap(icon, QSize(14, 14), colour, box->devicePixelRatioF()));
    row->addWidget(image);
    auto* text = new design::TextLabel(QString::fromStdString(key), rubik(12, 600, 16, colour));
    text->setObjectName(QStringLiteral("backup-status-text"));
    row->addWidget(text);
    return box;
}

QWidget* share_button(SettingsWindow& window, const QString& id, const vault::IdBytes& item) {
    design::kit::Button* button =
        design::compact_button(window.context(), id, tr_key("settingsWindow.share"));
    QPointer<SettingsWindow> view(&window);
    // The item id is captured by value because the reference passed in leads into the page's look,
    // which the next differing refresh replaces. With the button as context object, the connection
    // ends when the button is deleted.
    QObject::connect(button, &QAbstractButton::clicked, button, [view, item] {
        if (!view.isNull()) {
            backup::request_backup_dialog(view->context(), vault::ItemId(item));
        }
    });
    return button;
}

// The page hands one lasting holder to its base class and swaps the cards inside it, so
// set_cards() is called once however often the content is rebuilt.
class AccountPage final : public PageView {
  public:
    explicit AccountPage(SettingsWindow& window)
        : PageView(SettingsPage::Account), window_(window) {
        holder_ = new QWidget;
        auto* column = new QVBoxLayout(holder_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        set_cards({holder_});
        refresh();
    }

    void refresh() override {
        std::optional<Person> person;
        AccountLook look = look_of(window_, person);
        // `look_` is empty on the first call from the constructor, so that call builds in every
        // case. Later calls with an equal look leave the existing widgets as they are.
        if (look_ && *look_ == look) {
            return;
        }
        // Stored before build(), which reads everything except the person from `look_`.
        look_ = std::move(look);
        build(person);
    }

    // Counts the real rebuilds, not the refresh calls; account_page_builds() reads it.
    std::size_t builds = 0;

  private:
    void build(const std::optional<Person>& person) {
        ++builds;
        // Null on the first build, where delete does nothing. Afterwards it destroys the old cards
        // with all their buttons and connections, and Qt takes them out of the holder's layout, so
        // only one set is ever present.
        delete cards_;
        cards_ = new QWidget;
        auto* column = new QVBoxLayout(cards_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(24);
        const framework::AppGlobals& globals = window_.context().globals();
        QPointer<SettingsWindow> view(&window_);
        // Makes a click handler for a given dialog. The handler owns its dialog value and cannot
        // alter it, so each click starts from the same state. If the window is gone, the click
        // does nothing.
        const auto open = [view](SettingsDialog dialog) {
            return [view, dialog = std::move(dialog)] {
                if (!view.isNull()) {
                    new_dialog_input(*view, dialog);
                }
            };
        };

        QWidget* first = nullptr;
        switch (look_->person_state) {
            case 0: {
                first = new QWidget;
                first->setObjectName(QStringLiteral("account-loading"));
                auto* rows = new QVBoxLayout(first);
                rows->setContentsMargins(0, 0, 0, 0);
                for (QWidget* row : loading_rows(globals, 0, 1)) {
                    rows->addWidget(row);
                }
                break;
            }
            case 1:
            case 2:
                // Dereferencing the person relies on look_of() setting states 1 and 2 only when it
                // has one. State 2 passes false, which brings the notice and the try-again button.
                first = profile_row(window_, *person, look_->person_state == 1);
                break;
            default:
                first = load_failed_block(window_, QStringLiteral("account-failed"));
                break;
        }
        column->addWidget(
            settings_card(globals, tr_key("settingsWindow.yourAccount"), nullptr, {first}));

        std::vector<QWidget*> access;
        design::kit::Button* change = design::compact_button(
            window_.context(), QStringLiteral("change-password"), tr_key("settingsWindow.change"));
        QObject::connect(change, &QAbstractButton::clicked, change, open(ChangePassword{}));
        access.push_back(option_row(globals, tr_key("settingsWindow.masterPassword"), {}, change));
        if (look_->key_item) {
            access.push_back(option_row(
                globals, tr_key("account.secretKey"),
                RowHint{look_->key_hint ? RowHint::Kind::Hint : RowHint::Kind::None,
                        look_->key_hint.value_or("")},
                share_button(window_, QStringLiteral("share-secret-key"), *look_->key_item)));
        }
        auto* recovery = new QWidget;
        auto* buttons = new QHBoxLayout(recovery);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(8);
        design::kit::Button* make =
            design::borderless_button(window_.context(), QStringLiteral("new-recovery-code"),
                                      tr_key("settingsWindow.newRecoveryCode"));
        QObject::connect(make, &QAbstractButton::clicked, make, open(NewRecoveryCode{}));
        buttons->addWidget(make, 0, Qt::AlignVCenter);
        // A new recovery code can be requested at any time, but sharing needs an existing one, so
        // this button depends on the item.
        if (look_->recovery_item) {
            buttons->addWidget(
                share_button(window_, QStringLiteral("share-recovery-code"), *look_->recovery_item),
                0, Qt::AlignVCenter);
        }
        access.push_back(option_row(globals, tr_key("accountSettings.recoveryCode"),
                                    RowHint{RowHint::Kind::Hint, look_->recovery_hint}, recovery));
        column->addWidget(settings_card(
            globals, tr_key("settingsWindow.accountAccess"),
            look_->pill == BackupStatus::Hidden ? nullptr : pill(globals, look_->pill), access));

        design::kit::Button* remove = design::compact_button(
            window_.context(), QStringLiteral("delete-account"), tr_key("settingsWindow.delete"));
        QObject::connect(remove, &QAbstractButton::clicked, remove, open(DeleteAccount{}));
        column->addWidget(settings_card(
            globals, tr_key("settingsWindow.closing"), nullptr,
            {option_row(
                globals, tr_key("settingsWindow.deleteAccount"),
                RowHint{RowHint::Kind::Hint, i18n::translate("settingsWindow.deleteAccountHint")},
                remove)}));
        holder_->layout()->addWidget(cards_);
        // A child added to a parent that is already visible stays hidden until it is shown, which
        // is the case at every rebuild while the page is open.
        cards_->show();
    }

    // A plain reference, so the window must outlive any refresh() of this page. The click handlers
    // hold a QPointer instead.
    SettingsWindow& window_;
    QWidget* holder_ = nullptr;
    QWidget* cards_ = nullptr;
    std::optional<AccountLook> look_;
};

}  // namespace

BackupStatus backup_status(const backup::State* state) {
    if (state == nullptr) {
        // Without a state the pill's status is worked out as not present and not loaded, with no
        // items and no invitation check.
        return backup_status(false, false, {}, {});
    }
    const std::vector<BackupItemFacts> items = own_items(*state);
    // The callback holds the raw state pointer, so it may be called only while the state exists.
    // It answers whether at least one invitation exists for the item.
    return backup_status(true, state->loaded, items, [state](const vault::IdBytes& id) {
        return !backup::invitations_for(*state, vault::ItemId(id)).empty();
    });
}

// Prepares the sign-out dialog with the number of pending changes. No session or vault gives 0,
// since nothing can be waiting; a vault that cannot be opened or counted gives an empty count,
// meaning unknown. Keep the two apart: 0 is a statement, empty is not.
SignOut sign_out_dialog(const framework::AppGlobals& globals) {
    const auto* session = globals.find<Session>();
    if (session == nullptr || session->vault == nullptr) {
        return SignOut{0, false};
    }
    auto held = session->vault->lock();
    if (!held) {
        return SignOut{std::nullopt, false};
    }
    auto count = vault::count_pending(held->store());
    return SignOut{count ? std::optional<std::uint64_t>(*count) : std::nullopt, false};
}

// Lays out avatar, texts and buttons in one row. `loaded` decides between the edit button and the
// notice with a retry; signing out is offered in both cases.
QWidget* profile_row(SettingsWindow& window, const Person& person, bool loaded) {
    const framework::AppGlobals& globals = window.context().globals();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("profile-row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(16);
    // A view into the caller's `person`, so no copy is made; it is used only during this call.
    const std::optional<std::string_view> name =
        person.name ? std::optional<std::string_view>(*person.name) : std::nullopt;
    QWidget* avatar = person_avatar(globals, person.email, name, person.picture,
                                    AvatarLook{.diameter = 48, .font_px = 16, .line_height = 24});
    avatar->setObjectName(QStringLiteral("profile-avatar"));
    line->addWidget(avatar);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QColor foreground = design::kit::kit_color(globals, "foreground");
    auto* first =
        new person_rows::OneLine(rubik(16, 500, 24, foreground),
                                 QString::fromStdString(name ? std::string(*name) : person.email));
    first->setObjectName(QStringLiteral("profile-name"));
    texts->addWidget(first);
    // Without a name the email already fills the first line, so a second line would repeat it.
    // With a name, the name comes first and the email below it.
    if (name) {
        auto* email = new person_rows::OneLine(
            rubik(14, 400, 20, design::kit::kit_color(globals, "muted.foreground")),
            QString::fromStdString(person.email));
        email->setObjectName(QStringLiteral("profile-email"));
        texts->addWidget(email);
    }
    if (!loaded) {
        auto* notice =
            new person_rows::OneLine(rubik(14, 400, 20, design::palette::palette(globals).error),
                                     tr_key("settingsWindow.profileNotLoaded"));
        notice->setObjectName(QStringLiteral("profile-not-loaded"));
        texts->addWidget(notice);
    }
    // The stretch of 1 gives the texts all the spare width and keeps the buttons at the right
    // edge.
    line->addLayout(texts, 1);

    QPointer<SettingsWindow> view(&window);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (loaded) {
        design::kit::Button* edit = design::compact_button(
            window.context(), QStringLiteral("edit-profile"), tr_key("settingsWindow.editProfile"));
        QObject::connect(edit, &QAbstractButton::clicked, edit, [view] {
            if (!view.isNull()) {
                new_dialog_input(*view, EditProfile{});
            }
        });
        buttons->addWidget(edit);
    } else {
        design::kit::Button* again = design::compact_button(
            window.context(), QStringLiteral("try-again"), tr_key("settingsWindow.tryAgain"));
        QObject::connect(again, &QAbstractButton::clicked, again, [view] {
            if (!view.isNull()) {
                view->reload();
            }
        });
        buttons->addWidget(again);
    }
    design::kit::Button* sign_out = design::compact_button(
        window.context(), QStringLiteral("sign-out"), tr_key("settingsWindow.signOut"));
    QObject::connect(sign_out, &QAbstractButton::clicked, sign_out, [view] {
        if (!view.isNull()) {
            // The pending count is taken at the moment of the click, not when the row was built,
            // so the dialog reflects changes made since then.
            new_dialog_input(*view, sign_out_dialog(view->context().globals()));
        }
    });
    buttons->addWidget(sign_out);
    line->addLayout(buttons);
    return row;
}

PageView* account_page(SettingsWindow& window) {
    return new AccountPage(window);
}

// The page class is local to this file, so callers hold a PageView and the cast finds out whether
// it is this page. Any other page gives 0.
std::size_t account_page_builds(const PageView& page) {
    const auto* account = dynamic_cast<const AccountPage*>(&page);
    return account != nullptr ? account->builds : 0;
}

void install_settings_dialogs(framework::AppContext& context) {
    // The Devices page's row menu opens the remove-device dialog.
    const auto* filled = context.globals().find<SettingsPagesHooks>();
    // Starts from a copy of the hooks already set, changes one of them and sets the whole again,
    // so hooks filled in earlier survive. With none set, it starts from the defaults.
    SettingsPagesHooks hooks = filled != nullptr ? *filled : SettingsPagesHooks{};
    hooks.remove_device = [](SettingsWindow& window, const vault::IdBytes& id,
                             const std::string& name) {
        new_dialog_input(window, RemoveDevice{name, id});
    };
    context.globals().set(std::move(hooks));
    context.globals().set(SettingsDialogSlots{
        .render = &render_account_dialog,
        .submit = &submit_account_dialog,
        .account_page = &account_page,
        .start_add_phone = &start_add_phone,
    });
}

}  // namespace vorlamen::settings
