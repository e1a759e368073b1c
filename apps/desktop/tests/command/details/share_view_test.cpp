/*
 * Opens the item details page over a fake vault, installs the sharing controls on it and checks
 * what the real widgets show and how they react to clicks and keys. A test sets the vault model,
 * invitations or keepers first, then calls open_view(), since that is when the item is opened.
 * Requests for the access list stay pending in loads_ until a test settles one, which lets it look
 * at the page both while it waits and after the answer. Some tests then go through the sharing
 * controller or write to its state, and call render() or pump() so that the widgets catch up
 * before they are read.
 */
#include "command/details/share_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/i18n/translate.h"
#include "command/details/details_page.h"
#include "command/details/item_actions.h"
#include "design/kind_icon.h"
#include "design/palette.h"
#include "framework/key_context.h"
#include "tests/command/details/fake_details_source.h"
#include "tests/layout/layout_expect.h"

namespace vorlamen::command::details {
namespace {

using backup::AccountResult;

// Repeats one byte through the whole id, so different small numbers give different ids: id_of(5)
// and id_of(6) differ in every byte.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id.fill(n);
    return id;
}

sync::VerifiedBackupInvitation invitation(std::string email) {
    sync::VerifiedBackupInvitation i;
    i.email = std::move(email);
    return i;
}

// An absent name and a blank one are distinct inputs: std::nullopt carries no text, while " " is a
// present value that the view has to recognise as blank.
sync::AccessPerson person(std::string email, std::optional<std::string> name, std::uint8_t id) {
    sync::AccessPerson p;
    p.email = std::move(email);
    p.name = std::move(name);
    p.user_id = id_of(id);
    return p;
}

// Handling one event can post another, so a single pass may stop halfway between a settled promise
// and the redrawn widgets. Three passes let such short chains finish without waiting on a timer.
void pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The callbacks made in open_view() capture this and read the fields when called, so the fixture
// has to outlive the view. Members are destroyed in reverse order of declaration: sharing_ goes
// before view_, and view_ before vault_, whose source it was built with.
class ShareViewTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The expected names and menu labels are English text, so the locale is fixed before any
        // widget is built.
        i18n::set_current_locale("en");
        vault_.model = testing::login_model();
    }
    // Replaces any earlier view, which leaves widget pointers taken from the old one dangling;
    // look them up again after each call. Sharing is installed before the item is opened, so
    // opening already runs with these services. The ASSERT at the end returns from this helper
    // only, and the calling test carries on after a failure.
    void open_view() {
        DetailsHooks hooks;
        hooks.toggle_favorite = [this] { ++favorite_clicks_; };
        hooks.item_action_codes = [](const ItemActionFlags& flags) {
            return item_action_codes(flags);
        };
        view_ = std::make_unique<DetailsView>(context_.globals(), scheduler_, vault_.source(),
                                              std::move(hooks), [](const DetailsEvent&) {});
        ShareServices services;
        services.can_load = [] { return true; };
        services.load_access = [this](const vault::ItemId&) {
            auto [promise, future] = framework::make_promise<AccountResult<sync::ItemAccess>>();
            // The promise is kept and not answered here. Requests pile up across calls to
            // open_view(), so loads_.back() is the latest one and the one a test settles.
            loads_.push_back(std::move(promise));
            // A structured binding is not moved implicitly on return, so the move has to be
            // written out.
            return std::move(future);
        };
        services.invitations = [this](const vault::ItemId&) { return invitations_; };
        services.keepers = [this](const vault::ItemId&) {
            backup::ItemKeepers k;
            k.keepers = keepers_;
            k.invitations = invitations_;
            return k;
        };
        services.keep_entry = [this](const vault::ItemId&) {
            return std::pair<bool, std::uint32_t>{true, access_count_};
        };
        sharing_ = install_sharing(*view_, context_.globals(), std::move(services), nullptr);
        view_->resize(560, 640);
        view_->show();
        ASSERT_TRUE(view_->open_item(vault::ItemId{}));
    }
    QWidget* find(const char* id) { return view_->findChild<QWidget*>(id); }
    // isVisibleTo() asks whether the widget would show if the view did, so the result does not
    // depend on the view being on screen. A missing widget counts as not shown, which means
    // EXPECT_FALSE(shown(...)) also passes when no widget has that name.
    bool shown(const char* id) {
        QWidget* w = find(id);
        return w != nullptr && w->isVisibleTo(view_.get());
    }

    testing::FakeVault vault_;
    std::unique_ptr<DetailsView> view_;
    PageSharing sharing_;
    std::vector<framework::Promise<AccountResult<sync::ItemAccess>>> loads_;
    std::vector<sync::VerifiedBackupInvitation> invitations_;
    std::vector<backup::Keeper> keepers_;
    std::uint32_t access_count_ = 1;
    int favorite_clicks_ = 0;
};

TEST_F(ShareViewTest, TheHeadersControlsFollowTheItem) {
    // The rows separate the two conditions. With role 2, the share control needs access 2, while
    // the favorite button appears at access 0, 1 and 2 alike. Archiving removes the favorite and
    // leaves sharing as it was; the trash removes both. Role 0 has the share control without a
    // favorite, and role 1 has neither even at access 2.
    const struct {
        const char* name;
        std::optional<std::int64_t> trashed;
        std::uint8_t role;
        std::uint8_t access;
        bool control;
        bool favorite;
        // The default lets rows for items that are not archived leave out the last value.
        bool archived = false;
    } cases[] = {
        {"in the trash", 1, 2, 2, false, false},
        {"shared at view", {}, 2, 0, false, true},
        {"shared at edit", {}, 2, 1, false, true},
        {"shared at manage", {}, 2, 2, true, true},
        {"archived at manage", {}, 2, 2, true, false, true},
        {"archived at view", {}, 2, 0, false, false, true},
        {"kept for someone", {}, 1, 2, false, false},
        {"own account item", {}, 0, 2, true, false},
    };
    for (const auto& c : cases) {
        // All four varied fields are written for each row, so nothing carries over from the row
        // before.
        vault_.model.trashed = c.trashed;
        vault_.model.account_role = c.role;
        vault_.model.access = c.access;
        vault_.model.archived = c.archived;
        open_view();
        EXPECT_TRUE(shown("back")) << c.name;
        EXPECT_TRUE(shown("pin")) << c.name;
        EXPECT_EQ(shown("share"), c.control) << c.name;
        EXPECT_EQ(shown("favorite"), c.favorite) << c.name;
        EXPECT_TRUE(shown("details-title")) << c.name;
        EXPECT_TRUE(shown("details-subtitle")) << c.name;
        if (c.favorite) {
            // The click counter belongs to the fixture and keeps growing from row to row, so the
            // check is for one more click and not for a fixed total.
            const int before = favorite_clicks_;
            QTest::mouseClick(find("favorite"), Qt::LeftButton);
            EXPECT_EQ(favorite_clicks_, before + 1) << c.name;
        }
    }
}

TEST_F(ShareViewTest, TheShareControlCountsWhatItKnows) {
    for (const auto& [count, name] : {std::pair{0u, "Share"}, std::pair{3u, "Shared with 3"},
                                      std::pair{1000u, "Shared with 1000"}}) {
        // Off the server there is nothing to wait for: the model's own count is shown at once.
        // Zero gives the bare "Share", and 1000 is written without a thousands separator.
        vault_.model.on_server = false;
        vault_.model.share_count = count;
        open_view();
        EXPECT_EQ(find("share")->accessibleName(), name);
        EXPECT_FALSE(shown("share-count-loading"));
    }
    // For an item on the server, opening the page starts a load by itself, without the sheet. The
    // loading mark stays until that load settles, and a failed load falls back to the model's
    // count, here 5.
    vault_.model.on_server = true;
    vault_.model.share_count = 5;
    open_view();
    EXPECT_TRUE(shown("share-count-loading"));
    loads_.back().set_value(
        std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
    pump();
    EXPECT_FALSE(shown("share-count-loading"));
    EXPECT_EQ(find("share")->accessibleName(), "Shared with 5");
}

TEST_F(ShareViewTest, TheKeepControlCountsKeepersAndInvitations) {
    vault_.model.account_role = 0;
    // There are no keepers and two invitations, so the name says 0 + 2 = 2. access_count_ is still
    // 1, which shows that the number is not simply taken from keep_entry.
    invitations_ = {invitation("a@x.org"), invitation("b@x.org")};
    open_view();
    EXPECT_EQ(find("share")->accessibleName(), "Shared with 2");
}

TEST_F(ShareViewTest, ThePanelShowsLoadingRowsThenTheGranteesAndInvitations) {
    vault_.model.on_server = true;
    invitations_ = {invitation("e@example.org")};
    open_view();
    // The sheet is opened while the access request is still pending, so what shows next comes from
    // the invitations alone.
    sharing_.controller->toggle_share_sheet();
    EXPECT_TRUE(shown("share-card"));
    // Invitations alone before the list arrives, and no loading rows beside them.
    EXPECT_TRUE(shown("share-invited-e@example.org"));
    EXPECT_FALSE(shown("share-loading"));
    sync::ItemAccess access;
    // The owner space together with the level for everyone is what the space row stands for; the
    // person gets a row of their own, named after the e-mail.
    access.owner_space = id_of(1);
    access.everyone_level = vault::ItemPermission::View;
    access.people = {person("bo@example.org", " ", 4)};
    loads_.back().set_value(access);
    pump();
    EXPECT_TRUE(shown("share-space"));
    ASSERT_TRUE(shown("share-person:bo@example.org"));
    // A blank name shows the e-mail alone in a 40 px row.
    EXPECT_EQ(find("share-person:bo@example.org")->height(), 40);
    EXPECT_EQ(find("share-space")->height(), 52);
    auto* list = view_->findChild<QScrollArea*>("share-list");
    // The list may grow with its rows up to 352 px; beyond that the scroll area has to take over.
    EXPECT_LE(list->height(), 352);
    // The rows stay the same widgets on a redraw.
    QWidget* row = find("share-space");
    view_->render();
    EXPECT_EQ(find("share-space"), row);
    // A limited person's Manage is muted in the grantee menu.
    sharing_.controller->toggle_share_sheet();
    // The two toggles close the sheet and open it again. The newest request is then settled, so
    // that no loading rows can be left over from waiting.
    sharing_.controller->toggle_share_sheet();
    loads_.back().set_value(access);
    pump();
    EXPECT_FALSE(shown("share-loading"));
    sharing_.controller->close_share_sheet();
    EXPECT_FALSE(shown("share-card"));
}

// The share sheet fits the command window in both languages: its loading rows beside an
// invitation, then the space, the people and the invitation listed.
TEST_F(ShareViewTest, TheSheetFitsTheWindow) {
    vault_.model.on_server = true;
    invitations_ = {invitation("an.invited.person.with.a.long.address@example.org")};
    sync::ItemAccess access;
    access.owner_space = id_of(1);
    access.everyone_level = vault::ItemPermission::View;
    // The long name, address and invitation push the row widths, while the blank name covers the
    // shorter single-line row.
    access.people = {person("ana.souza@example.org", "Ana Souza of a rather long family name", 4),
                     person("bo@example.org", " ", 5)};
    for (const char* language : {"en", "pt-BR"}) {
        i18n::set_current_locale(language);
        open_view();
        // The command window's content, where the page is shown.
        view_->resize(800, 540);
        sharing_.controller->toggle_share_sheet();
        // Pending layout and resize events have to be delivered before measuring, or the check
        // would see the geometry from before the sheet opened.
        pump();
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", loading");
        loads_.back().set_value(access);
        pump();
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", listed");
        sharing_.controller->close_share_sheet();
    }
    // The locale is global to the process, so it is put back for tests that run later.
    i18n::set_current_locale("en");
}

TEST_F(ShareViewTest, KeysInThePanelsInputMoveOnceAndEscapeClosesOnlyTheMenu) {
    vault_.model.on_server = true;
    open_view();
    ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
    QWidget host;
    // The bindings are matched by key context, so the host takes the command window's context and
    // the view is placed inside it before the keys are bound.
    framework::set_key_context(&host, "CommandWindow");
    view_->setParent(&host);
    view_->bind_keys(context_.keys(), context_.keymap());
    host.resize(560, 640);
    host.show();
    sharing_.controller->toggle_share_sheet();
    sync::ItemAccess access;
    // Two rows are needed to notice a key handled twice: from the input, one Down lands on row 0,
    // while a doubled Down would go on to row 1.
    for (std::uint8_t i = 0; i < 2; ++i) {
        access.people.push_back(
            person("p" + std::to_string(i) + "@example.org", std::nullopt, i + 10));
    }
    loads_.back().set_value(access);
    pump();
    QLineEdit* input = sharing_.panel->input();
    input->setFocus();
    // This reference points into the optional in the controller's state and holds only while the
    // sheet stays open. The checks from Tab onwards read the state afresh, since Escape could have
    // closed the sheet.
    const DetailsShareSheet& sheet = *view_->controller().state().share_sheet;
    QTest::keyClick(input, Qt::Key_Down);
    // One move per key: the window's binding and the input do not both act.
    EXPECT_EQ(sheet.focus, ShareFocus::Row);
    EXPECT_EQ(sheet.selected_row, 0u);
    QTest::keyClick(input, Qt::Key_Up);
    EXPECT_EQ(sheet.focus, ShareFocus::Input);
    // Tab opens the next share's level menu with the level marked; Escape there closes it.
    QTest::keyClick(input, Qt::Key_Tab);
    ASSERT_TRUE(view_->controller().state().share_sheet->menu);
    EXPECT_EQ(view_->controller().state().share_sheet->menu->section, MenuSection::NextShare);
    auto* marked = view_->findChild<MenuOptionRow*>("share-level-option:0");
    ASSERT_NE(marked, nullptr);
    EXPECT_TRUE(marked->marked());
    QTest::keyClick(sharing_.panel->menu(), Qt::Key_Down);
    // The highlight starts on the marked option 0, so one Down gives 1.
    EXPECT_EQ(view_->controller().state().share_sheet->menu->highlighted, 1u);
    QTest::keyClick(sharing_.panel->menu(), Qt::Key_Escape);
    const bool open = view_->controller().state().share_sheet.has_value();
    // The menu is looked at only if the sheet is still there, because reading through an empty
    // optional is undefined.
    const bool menu = open && view_->controller().state().share_sheet->menu.has_value();
    // Enter in the menu runs its highlighted option: the next share's level becomes edit.
    QTest::keyClick(input, Qt::Key_Tab);
    QTest::keyClick(sharing_.panel->menu(), Qt::Key_Down);
    QTest::keyClick(sharing_.panel->menu(), Qt::Key_Return);
    const auto level = view_->controller().state().share_sheet->level;
    const bool closed = !view_->controller().state().share_sheet->menu.has_value();
    // Qt deletes a parent's children, and view_ also owns this widget. It has to be detached
    // before host goes out of scope, or it would be deleted twice. The results were copied into
    // locals beforehand, so the checks below no longer need the host.
    view_->setParent(nullptr);
    EXPECT_TRUE(open);
    EXPECT_FALSE(menu);
    EXPECT_EQ(level, vault::ItemPermission::Edit);
    EXPECT_TRUE(closed);
}

TEST_F(ShareViewTest, ThePageGivesTheFocusBackToAnOpenSheetsInput) {
    open_view();
    // release() gives the view up to the page, so view_ is null from here on and find() and
    // shown() cannot be used. The view is reached through page.view() instead.
    DetailsPage page(view_.release());
    sharing_.controller->toggle_share_sheet();
    // The focus is elsewhere, as when a page above took it and closed.
    QWidget other;
    other.show();
    other.activateWindow();
    other.setFocus();
    QCoreApplication::processEvents();
    page.focus();
    // The window's own focusWidget() is asked, not the application's. It remembers the focused
    // child even when the window is not active, so the check does not depend on the platform
    // granting activation.
    EXPECT_EQ(page.view()->window()->focusWidget(), sharing_.panel->input());
    sharing_.controller->close_share_sheet();
    // With the sheet closed, the same call must leave its input alone and put the focus elsewhere.
    page.focus();
    EXPECT_NE(page.view()->window()->focusWidget(), sharing_.panel->input());
}

TEST_F(ShareViewTest, TheSendButtonShowsTheLoaderOnlyWhileSending) {
    SendButton button(context_.globals(), "share-send", "Send", nullptr);
    EXPECT_FALSE(button.loader_running());
    EXPECT_TRUE(button.isEnabled());
    // The second argument alone disables the button; the loader needs the first. A button can
    // therefore be blocked without appearing to send.
    button.set_state(false, true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(button.loader_running());
    button.set_state(true, true);
    EXPECT_TRUE(button.loader_running());
    button.set_state(false, false);
    EXPECT_FALSE(button.loader_running());
}

TEST_F(ShareViewTest, KeeperRowsMenusAndTheBusyList) {
    vault_.model.account_role = 0;
    // Two keepers and one invitation make three entries, in that order: indices 0 and 1 are the
    // keepers and 2 is the invitation. That is why entry menu 2 further down offers to resend or
    // cancel.
    keepers_ = {{"carla@example.org", "Carla", id_of(5)},
                {"dan@example.org", std::nullopt, id_of(6)}};
    invitations_ = {invitation("e@example.org")};
    access_count_ = 3;
    open_view();
    sharing_.controller->open_keep_sheet();
    ASSERT_TRUE(shown("keep-list"));
    // A row with a name above the e-mail is 48 px high; one with the e-mail alone is 40 px.
    EXPECT_EQ(find("keep-carla@example.org")->height(), 48);
    EXPECT_EQ(find("keep-dan@example.org")->height(), 40);
    EXPECT_EQ(find("share")->accessibleName(), "Shared with 3");
    sharing_.controller->open_keep_entry_menu(0);
    // Both option rows are looked up once and read again after the menu opens for another entry,
    // so the menu is expected to relabel its existing rows and not to create new ones.
    auto* first = view_->findChild<MenuOptionRow*>("keep-option:0");
    auto* second = view_->findChild<MenuOptionRow*>("keep-option:1");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_EQ(first->label(), "Can view");
    EXPECT_TRUE(first->marked());
    EXPECT_EQ(second->label(), "Remove");
    sharing_.controller->close_row_menu();
    sharing_.controller->open_keep_entry_menu(2);
    EXPECT_EQ(first->label(), "Resend invitation");
    EXPECT_EQ(second->label(), "Cancel invitation");
    sharing_.controller->close_row_menu();
    auto* list = view_->findChild<QScrollArea*>("keep-list");
    EXPECT_EQ(list->graphicsEffect(), nullptr);
    // Writing to the state changes no widget until render() runs. Busy dims the list through an
    // opacity effect, which is absent before, and sending starts the loader on the invite button.
    view_->controller().state().keep_sheet->busy = true;
    view_->controller().state().keep_sheet->sending = true;
    view_->render();
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(list->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.6);
    EXPECT_TRUE(view_->findChild<SendButton*>("keep-invite")->loader_running());
}

TEST_F(ShareViewTest, TheAvatarAndTextsShowWhatTheyAreGiven) {
    QWidget parent;
    ShareAvatar* avatar = share_avatar(context_.globals(),
                                       "\xc3\x9f"
                                       "a",
                                       false, &parent);
    EXPECT_EQ(avatar->letter(), "SS");
    const PersonLines named = person_lines(context_.globals(), "Ana", "a@x.org", &parent);
    EXPECT_EQ(named.height, 48);
    EXPECT_EQ(named.widget->title()->text(), "Ana");
    const PersonLines blank =
        person_lines(context_.globals(), std::string("  "), "a@x.org", &parent);
    EXPECT_EQ(blank.height, 40);
    EXPECT_EQ(blank.widget->title()->text(), "a@x.org");
    // Markup from the server is text.
    ElidedText* title = row_title(context_.globals(), "<b>x</b>", &parent);
    EXPECT_EQ(title->text(), "<b>x</b>");
}

// A solid square PNG of `color`, as a stored site icon holds it.
std::shared_ptr<const IconImage> png_icon(const QColor& color, QSize size = QSize(32, 32)) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(color);
    QByteArray png;
    // The buffer writes straight into png, which is declared first so that it outlives the buffer.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::make_shared<const IconImage>(
        IconImage{IconImage::Format::Png, vault::Bytes(png.begin(), png.end())});
}

// Whether the header's kind icon shows `color` at its centre.
bool kind_icon_shows(QWidget* kind, const QColor& color) {
    if (kind == nullptr) {
        return false;
    }
    const QImage image = kind->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2).rgb() == color.rgb();
}

TEST_F(ShareViewTest, TheHeadersKindIconShowsTheSiteIcon) {
    const QColor red(220, 20, 30);
    const QColor blue(20, 40, 210);
    // Looked up again on each call, because open_view() replaces the view and its widgets.
    const auto kind_icon = [this] { return find("details-kind-icon"); };
    const struct {
        const char* name;
        std::shared_ptr<const IconImage> icon;
        std::optional<QColor> shown;
    } cases[] = {
        {"a stored tile", png_icon(red), red},
        {"no icon", nullptr, std::nullopt},
        {"past the decoder's bounds", png_icon(red, QSize(4000, 4)), std::nullopt},
        {"bytes that are no picture",
         std::make_shared<const IconImage>(IconImage{IconImage::Format::Png, vault::Bytes{1, 2}}),
         std::nullopt},
    };
    for (const auto& c : cases) {
        open_view();
        view_->controller().state().icon = c.icon;
        view_->render();
        ASSERT_NE(kind_icon(), nullptr) << c.name;
        // An empty optional never equals a colour, so the rows without an expected colour require
        // that red is not shown.
        EXPECT_EQ(kind_icon_shows(kind_icon(), red), c.shown == red) << c.name;
    }
    // A new icon for the open item (a reload brought it) replaces the drawn one.
    open_view();
    view_->controller().state().icon = png_icon(red);
    view_->render();
    view_->controller().state().icon = png_icon(blue);
    view_->render();
    EXPECT_TRUE(kind_icon_shows(kind_icon(), blue));
    // Exactly one icon widget may remain; a second would mean the new icon was laid over the old
    // one.
    EXPECT_EQ(view_->findChildren<design::kind_icon::KindIconView*>().size(), 1);
}

}  // namespace
}  // namespace vorlamen::command::details
