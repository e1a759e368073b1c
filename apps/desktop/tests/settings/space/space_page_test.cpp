// The space page in the settings window, offscreen: drawn from loaded records, and loaded from
// the dev server (the loading state, the tabs by role, rules flipped at once and back when the
// server does not answer, a refused first read).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "account/accounts.h"
#include "account/texts/settings_texts.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/ui_language.h"
#include "design/menu.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "settings/elements/person_rows.h"
#include "settings/elements/row_number.h"
#include "settings/pages/pages.h"
#include "settings/space/people_section.h"
#include "settings/space/space_page.h"
#include "settings/stores/stores.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "sync/account/account_calls.h"
#include "sync/client/api_client.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"
#include "sync/testing/space_call_context.h"
#include "tests/settings/space/space_page_fixture.h"

namespace vorlamen::settings::space {
namespace {

using testing::id_of;
using SpacePageTest = testing::SpacePageFixture;

// The email is put together before `name` is moved from; the other way round it would lose its
// first part.
SpaceMember person(std::uint8_t n, std::string name, vault::SpaceRole role) {
    SpaceMember m;
    m.user_id = id_of(n);
    m.email = name + "@example.test";
    m.name = std::move(name);
    m.role = role;
    m.confirmed = true;
    return m;
}

// Draws one family at its limit from hand-made records, then works through its menus in turn. Each
// step starts from what the one before left open or closed, so the order of the clicks matters.
TEST_F(SpacePageTest, FullFamilyWithInvitationsAndOutsidePeople) {
    SettingsWindow& window = open_spaces();
    LoadedSpace loaded;
    loaded.name = "Home";
    loaded.family = true;
    loaded.viewer_role = vault::SpaceRole::Owner;
    auto self = person(1, "Olga", vault::SpaceRole::Owner);
    self.is_self = true;
    auto waiting = person(2, "Ben", vault::SpaceRole::Member);
    waiting.sees_nothing = true;
    // Given out of order on purpose: the rows are expected as 2, 1, 4, 3, which neither this order
    // nor that of the ids would produce.
    loaded.members = {person(3, "Cy", vault::SpaceRole::Member), self, waiting,
                      person(4, "Ann", vault::SpaceRole::Admin)};
    // One invitation with an expiry and one without, since their lines read differently. Both take
    // a place in the family.
    loaded.invitations = {
        {.expires_at = Instant{1777618800, 0},
         .email = "new@example.test",
         .invitation_id = id_of(60),
         .role = vault::SpaceRole::Admin},
        {.expires_at = std::nullopt,
         .email = "late@example.test",
         .invitation_id = id_of(61),
         .role = vault::SpaceRole::Admin},
    };
    // Counts of 1 and 3 bring out the singular and the plural text.
    loaded.outside = {{.email = "one@example.test", .user_id = id_of(70), .item_count = 1},
                      {.email = "three@example.test", .user_id = id_of(71), .item_count = 3}};
    show_loaded(window, loaded);

    QWidget* page = element(window, QStringLiteral("space-page"));
    ASSERT_NE(page, nullptr);
    // Only Ben, who sees nothing, is counted. The two invitations or the two outside people would
    // have made the number larger.
    EXPECT_EQ(window.state().open_space->attention_count(), 1u);
    // The line counts members alone, but the limit counts invitations too: 4 members and 2
    // invitations make 6, so inviting is switched off although the line says 4.
    EXPECT_TRUE(shows_text(page, QStringLiteral("4 of 6 people")));
    auto* invite = qobject_cast<QAbstractButton*>(element(window, QStringLiteral("invite-people")));
    ASSERT_NE(invite, nullptr);
    EXPECT_FALSE(invite->isEnabled());
    // The dimming is a graphics effect on the button and not part of its enabled state, so it is
    // checked by itself.
    const auto* dimmed = qobject_cast<QGraphicsOpacityEffect*>(invite->graphicsEffect());
    ASSERT_NE(dimmed, nullptr);
    EXPECT_DOUBLE_EQ(dimmed->opacity(), 0.4);
    EXPECT_TRUE(shows_text(
        page, QStringLiteral(
                  "The family already has 6 people. For more people, use the Business plan.")));
    EXPECT_TRUE(shows_text(
        page,
        QStringLiteral("Invitations waiting for an answer count toward the family's 6 people.")));
    EXPECT_TRUE(shows_text(page, QStringLiteral("Only sees or edits what they received")));
    EXPECT_TRUE(shows_text(page, QStringLiteral("Admin")));  // the invitation without expiry
    EXPECT_NE(element(window, QStringLiteral("member-waiting:2")), nullptr);
    EXPECT_EQ(
        qobject_cast<QAbstractButton*>(element(window, QStringLiteral("member-waiting:2")))->text(),
        QStringLiteral("Put in a group"));
    EXPECT_NE(element(window, QStringLiteral("member-role:4")), nullptr);
    EXPECT_EQ(element(window, QStringLiteral("member-role:1")), nullptr);  // the viewer's row
    // Only the start is compared, because the check is about the number and its noun.
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(element(window, QStringLiteral("outsider:70")))
                    ->text()
                    .startsWith(QStringLiteral("1 item")));
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(element(window, QStringLiteral("outsider:71")))
                    ->text()
                    .startsWith(QStringLiteral("3 items")));

    // The waiting member's row first, then the viewer, then the admin.
    std::vector<QString> order;
    // findChildren lists siblings in the order they were added, which stands here for the order of
    // the rows. The colon in the prefix keeps out "member-role:" and "member-waiting:" widgets.
    for (QWidget* row : page->findChildren<QWidget*>()) {
        if (row->objectName().startsWith(QStringLiteral("member:"))) {
            order.push_back(row->objectName());
        }
    }
    EXPECT_EQ(order, (std::vector<QString>{"member:2", "member:1", "member:4", "member:3"}));

    // The owner's role menu: three roles with the current one checked, then the removal.
    const auto click = [&](const QString& id) {
        auto* button = qobject_cast<QAbstractButton*>(element(window, id));
        ASSERT_NE(button, nullptr) << id.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    // Null when there is no popup, when it is hidden or when it is not a menu. The pointer leads
    // into the popup's own view, so it is asked for again after each click.
    const auto open_menu = [&]() -> const design::menu::Menu* {
        const auto* view = qobject_cast<const design::menu::MenuView*>(window.popup());
        return view != nullptr && view->isVisible() ? &view->menu() : nullptr;
    };
    // Turns a menu into plain strings: "-" for an entry that is not an item, and a check mark
    // behind a label whose item has an icon, as the current role has.
    const auto labels = [](const design::menu::Menu& menu) {
        std::vector<QString> found;
        for (const auto& entry : menu.entries) {
            const auto* item = std::get_if<design::menu::MenuItem>(&entry);
            found.push_back(item == nullptr ? QStringLiteral("-")
                            : item->icon    ? item->label + QStringLiteral(" ✓")
                                            : item->label);
        }
        return found;
    };
    click(QStringLiteral("member-role:3"));
    ASSERT_NE(open_menu(), nullptr);
    EXPECT_EQ(window.popup()->objectName(), QStringLiteral("member-role-menu"));
    EXPECT_EQ(labels(*open_menu()),
              (std::vector<QString>{"Member ✓", "Admin", "Owner", "-", "Remove from space…"}));
    // A second click on the same trigger closes the menu instead of opening it again.
    click(QStringLiteral("member-role:3"));
    EXPECT_EQ(open_menu(), nullptr);
    click(QStringLiteral("member-role:3"));
    click(QStringLiteral("member-role:4"));  // another row's menu replaces it
    ASSERT_NE(open_menu(), nullptr);
    EXPECT_EQ(labels(*open_menu()),
              (std::vector<QString>{"Member", "Admin ✓", "Owner", "-", "Remove from space…"}));
    (*std::get<design::menu::MenuItem>(open_menu()->entries[1]).action)();  // the current role
    // Entry 1 is "Admin", which Ann already is, so choosing it closes the menu and asks nothing.
    EXPECT_FALSE(window.dialog_fields().dialog);
    EXPECT_FALSE(window.state().open_menu);
    // The same entry on Cy, a plain member, is a real change and opens the dialog, with Cy's id
    // and the new role filled in.
    click(QStringLiteral("member-role:3"));
    (*std::get<design::menu::MenuItem>(open_menu()->entries[1]).action)();
    ASSERT_TRUE(window.dialog_fields().dialog);
    const auto* dialog = std::get_if<SpaceDialog>(&*window.dialog_fields().dialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(*dialog, SpaceDialog(ChangeRole{.name = "Cy",
                                              .user_id = id_of(3),
                                              .ask_password = true,
                                              .role = vault::SpaceRole::Admin}));
    close_settings_dialog(window);

    // The invitation menu opens and closes on two clicks, and a third on another row moves it.
    click(QStringLiteral("invitation:60"));
    ASSERT_NE(open_menu(), nullptr);
    EXPECT_EQ(window.popup()->objectName(), QStringLiteral("invitation-menu"));
    EXPECT_EQ(labels(*open_menu()),
              (std::vector<QString>{"Resend invitation", "Cancel invitation"}));
    click(QStringLiteral("invitation:60"));
    EXPECT_EQ(open_menu(), nullptr);
    click(QStringLiteral("invitation:60"));
    click(QStringLiteral("invitation:61"));
    ASSERT_NE(open_menu(), nullptr);
    // Both rows' menus have the same object name, so only the id in the state tells that the menu
    // has moved from 60 to 61.
    EXPECT_EQ(window.state().open_menu, (OpenMenu{MenuKind::Invitation, MenuId(id_of(61))}));
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(element(window, QStringLiteral("invitation:61")))
                    ->isChecked());  // drawn active while open
    window.close_open_menu();

    // The press on another row's trigger moves the menu, however late its release comes: the
    // rows are drawn anew in between, and the release meets a new trigger.
    click(QStringLiteral("invitation:60"));
    ASSERT_NE(open_menu(), nullptr);
    auto* pressed =
        qobject_cast<QAbstractButton*>(element(window, QStringLiteral("invitation:61")));
    ASSERT_NE(pressed, nullptr);
    // Kept in window coordinates before the press, since the button may be deleted before the
    // release.
    const QPoint at = pressed->mapTo(&window, pressed->rect().center());
    QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->rect().center());
    QCoreApplication::processEvents();
    // processEvents alone does not carry out deleteLater calls made at this loop level, so they
    // are sent by hand. From here on `pressed` may dangle and is not touched again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The release goes to whatever widget now lies under the same point, as it would with a real
    // mouse.
    if (QWidget* under = window.childAt(at)) {
        QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(&window, at));
    }
    EXPECT_EQ(window.state().open_menu, (OpenMenu{MenuKind::Invitation, MenuId(id_of(61))}));
    window.close_open_menu();

    // A space without groups: "Put in a group" opens only "New group…".
    click(QStringLiteral("member-waiting:2"));
    ASSERT_NE(open_menu(), nullptr);
    EXPECT_EQ(window.popup()->objectName(), QStringLiteral("put-in-group-menu"));
    EXPECT_EQ(labels(*open_menu()), std::vector<QString>{"New group…"});
    // Clicked while the group menu is still open, so this also moves the menu from a member's row
    // to an outside person's. Its first entry asks to remove that person.
    click(QStringLiteral("outsider:71"));
    ASSERT_NE(open_menu(), nullptr);
    (*std::get<design::menu::MenuItem>(open_menu()->entries[0]).action)();
    ASSERT_TRUE(window.dialog_fields().dialog);
    EXPECT_EQ(*std::get_if<SpaceDialog>(&*window.dialog_fields().dialog),
              SpaceDialog(RemoveOutside{.email = "three@example.test", .user_id = id_of(71)}));
    close_settings_dialog(window);

    // Busy: dimmed, its action inert, the role a plain label.
    window.update_state([](SettingsWindowState& state) {
        // Marks Ben as having a call under way. Going through update_state makes the window draw
        // the rows again.
        open_space_page(state)->state().busy_ids.push_back(id_of(2));
    });
    auto* action =
        qobject_cast<QAbstractButton*>(element(window, QStringLiteral("member-waiting:2")));
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isEnabled());
    // The role's button is gone altogether and not just disabled.
    EXPECT_EQ(element(window, QStringLiteral("member-role:2")), nullptr);
}

// The page of space 99 stays open after show_loaded because open_spaces has already let the window
// answer the first list. The next notification is the one that must close it.
TEST_F(SpacePageTest, ClosesWhenTheSpacesListLosesItsSpace) {
    SettingsWindow& window = open_spaces();
    show_loaded(window, LoadedSpace{});
    ASSERT_NE(element(window, QStringLiteral("space-page")), nullptr);
    // The copy is set back unchanged: setting the global is enough to make the window compare its
    // open page with the list.
    SpacesStore store = *context_->globals().find<SpacesStore>();  // holds no space 99
    context_->globals().set(std::move(store));
    // The window answers the notification through the event loop, so the page is still there right
    // after the set.
    run_until([&] { return window.state().open_space == nullptr; });
    EXPECT_EQ(element(window, QStringLiteral("space-page")), nullptr);
}

// Needs no window, only the language that SetUp has chosen.
TEST_F(SpacePageTest, InvitationLines) {
    const SentInvitation with{.expires_at = Instant{1777618800, 0},
                              .email = "a@example.test",
                              .invitation_id = {},
                              .role = vault::SpaceRole::Admin};
    SentInvitation without = with;
    without.expires_at.reset();
    const std::string english = invitation_line(with);
    // Only the words before the date are compared, so the test does not depend on how the date is
    // written.
    EXPECT_TRUE(english.starts_with("Joins as admin · valid until ")) << english;
    // Without an expiry nothing is left but the role's name.
    EXPECT_EQ(invitation_line(without), "Admin");
    i18n::apply_ui_language("pt-BR");
    EXPECT_TRUE(invitation_line(with).starts_with("Entra como administrador · válido até "))
        << invitation_line(with);
    // A failed EXPECT does not end the test, so this line is reached either way.
    i18n::apply_ui_language("en");
}

// Follows one real space from the loading state to its rules, where a change the server leaves
// unanswered has to be taken back.
TEST_F(SpacePageTest, LoadsTheSpaceAndFlipsARuleAtOnce) {
    const vault::IdBytes space = make_space("Shop", false);
    SettingsWindow& window = open_spaces();
    // open_spaces is content with an empty list, but a page whose space is not listed gets closed,
    // so the list must hold the new space before its page opens.
    run_until([&] {
        const auto* spaces = context_->globals().find<SpacesStore>()->loaded();
        return spaces != nullptr && !spaces->empty();
    });
    show_space_page(window, space);
    // The answer comes through the event loop, so the loading state shows first.
    QWidget* loading = element(window, QStringLiteral("space-loading"));
    ASSERT_NE(loading, nullptr);
    const QWidget* skeleton = loading->findChild<QWidget*>(QStringLiteral("space-loading-card"));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->layout()->count(), 4);  // the People tab's four rows
    for (const char* tab : {"tab-people", "tab-groups", "tab-activity", "tab-rules"}) {
        EXPECT_NE(element(window, QString::fromLatin1(tab)), nullptr) << tab;
    }
    run_until([&] { return window.state().open_space->details_loaded(); });
    EXPECT_EQ(element(window, QStringLiteral("space-loading")), nullptr);

    select_tab(window, SpaceTab::Rules);
    const auto* card_title =
        qobject_cast<const design::TextLabel*>(element(window, QStringLiteral("card-title")));
    ASSERT_NE(card_title, nullptr);
    EXPECT_EQ(card_title->text(), QStringLiteral("Rules"));
    auto* rule = qobject_cast<QAbstractButton*>(element(window, QStringLiteral("rule-export")));
    ASSERT_NE(rule, nullptr);
    EXPECT_FALSE(rule->isChecked());
    // Set up before the click, so that the change ends as Offline and not with a saved rule.
    server_->drop_answer("PATCH", "/v1/spaces/" + sync::uuid_text(space), 2);
    QTest::mouseClick(rule, Qt::LeftButton, {}, rule->rect().center());
    // The click changes the page's state and may draw the button anew, so it is looked up again.
    // No events are run in between, which is what makes "at once" a real check.
    rule = qobject_cast<QAbstractButton*>(element(window, QStringLiteral("rule-export")));
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->isChecked());  // at once, before any answer
    // The notice tells that the call has failed; by then the rule must be unchecked again.
    run_until([&] { return element(window, QStringLiteral("space-notice")) != nullptr; });
    rule = qobject_cast<QAbstractButton*>(element(window, QStringLiteral("rule-export")));
    EXPECT_FALSE(rule->isChecked());
    // The expected text comes from the same function for the same kind of error, so new wording
    // does not break the test.
    EXPECT_TRUE(shows_text(element(window, QStringLiteral("space-notice")),
                           QString::fromStdString(settings_error_text(
                               sync::AccountErrorKind(sync::AccountErrorKind::Offline{})))));
}

TEST_F(SpacePageTest, ARefusedFirstReadShowsTryAgain) {
    const vault::IdBytes space = make_space("Shop", false);
    SettingsWindow& window = open_spaces();
    run_until([&] {
        const auto* spaces = context_->globals().find<SpacesStore>()->loaded();
        return spaces != nullptr && !spaces->empty();
    });
    // Put in place only after the list is there and before the page opens, so that the page's
    // first read is the one refused.
    server_->script("GET", "/v1/spaces/" + sync::uuid_text(space),
                    {{{"status", 500}, {"body", {{"error", "unknown"}}}}});
    ::testing::internal::CaptureStderr();
    show_space_page(window, space);
    // Even if this wait fails the test goes on to the next line, so the capture of stderr is ended
    // in any case.
    run_until([&] { return element(window, QStringLiteral("space-try-again")) != nullptr; });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("vorlamen: could not read the space: Server(\"unknown\")"),
              std::string::npos)
        << log;
    EXPECT_TRUE(shows_text(element(window, QStringLiteral("space-page")),
                           QStringLiteral("Couldn't load. Check your connection and try again.")));
}

// The side reads of a load as the server sees them, and a held load that ends while another
// space's page is open.
TEST_F(SpacePageTest, SideReadsAvatarsAndAHeldLoad) {
    // A small but real JPEG, encoded in memory, so that the avatar can be decoded when the page
    // loads it.
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(photo.save(&buffer, "JPG"));
    // The photo is uploaded before any page opens, because the avatar is read as part of the
    // page's load.
    ASSERT_TRUE(sync::update_profile_call(*device_->accounts, "Olga",
                                          vault::Bytes(jpeg.begin(), jpeg.end())));
    const vault::IdBytes shop = make_space("Shop", false);
    const vault::IdBytes home = make_space("Home", true);
    SettingsWindow& window = open_spaces();
    // Two spaces were made, so a list that is merely not empty could still lack one. `listed`
    // dereferences the list and is called only behind the null check.
    run_until([&] {
        const auto* spaces = context_->globals().find<SpacesStore>()->loaded();
        const auto listed = [&](const vault::IdBytes& id) {
            return std::ranges::any_of(*spaces, [&](const Space& space) { return space.id == id; });
        };
        return spaces != nullptr && listed(shop) && listed(home);
    });
    // The counts below then cover only what opening the page asks for.
    server_->clear_requests();
    show_space_page(window, shop);
    run_until([&] { return window.state().open_space->details_loaded(); });
    // Refers to the state inside the open page, so it must not be used once another page takes its
    // place; `after` is fetched anew for that reason.
    const SpacePageState& shown = open_space_page(window.state())->state();
    ASSERT_EQ(shown.loaded()->members.size(), 1u);
    EXPECT_NE(shown.loaded()->members[0].avatar, nullptr);
    // Counts GET requests by the start of their path, so "/members/" takes in the reads of any
    // member.
    const auto count = [&](std::string_view prefix) {
        std::size_t found = 0;
        for (const auto& request : server_->requests()) {
            if (request["method"] == "GET" &&
                request["path"].get<std::string>().starts_with(prefix)) {
                ++found;
            }
        }
        return found;
    };
    const std::string self = sync::uuid_text(account_->signed_in.account.id);
    EXPECT_EQ(count("/v1/users/" + self + "/avatar"), 1u);
    EXPECT_EQ(count("/v1/spaces/" + sync::uuid_text(shop) + "/outside"), 1u);
    // Nobody else is a plain member outside every group: no member's items are read.
    EXPECT_EQ(count("/v1/spaces/" + sync::uuid_text(shop) + "/members/"), 0u);

    // The first page's reload is held while the second page loads. The second page's own
    // reload is held longer, so a late answer applied to the wrong page would show first.
    server_->hold("/v1/spaces/", {{sync::uuid_text(shop), 0.5}});
    // Sent while Shop is open. Its answer is still held when Home takes over the window, and must
    // then be dropped.
    reload_space(window);
    show_space_page(window, home);
    run_until([&] { return window.state().open_space->details_loaded(); });
    // Taken after Home's first load, so a higher number later means that one more answer was
    // applied to this page.
    const std::size_t revision = open_space_page(window.state())->state().revision;
    server_->hold("/v1/spaces/", {{sync::uuid_text(shop), 0.5}, {sync::uuid_text(home), 1.5}});
    reload_space(window);
    // Shop's answer is due after 0.5 and Home's after 1.5. If Shop's were applied to this page,
    // the revision would rise on it first and the name checked below would be "Shop".
    run_until([&] { return open_space_page(window.state())->state().revision > revision; });
    server_->hold("/v1/spaces/", nlohmann::json::object());
    // Shop was read twice since the requests were cleared, by its first load and by the held
    // reload. This shows that the late answer was really asked for, as without it the checks below
    // would prove nothing.
    EXPECT_EQ(std::ranges::count_if(server_->requests(),
                                    [&](const auto& request) {
                                        return request["path"] ==
                                               "/v1/spaces/" + sync::uuid_text(shop);
                                    }),
              2);
    const SpacePageState& after = open_space_page(window.state())->state();
    EXPECT_TRUE(after.shows(home));
    EXPECT_EQ(after.loaded()->name, "Home");
    EXPECT_TRUE(after.loaded()->family);
}

// A refused reload of a loaded page leaves what it shows; the next answer is applied.
TEST_F(SpacePageTest, ALaterRefusedReloadKeepsTheLoadedPage) {
    const vault::IdBytes space = make_space("Shop", false);
    SettingsWindow& window = open_spaces();
    run_until([&] {
        const auto* spaces = context_->globals().find<SpacesStore>()->loaded();
        return spaces != nullptr &&
               std::ranges::any_of(*spaces, [&](const Space& s) { return s.id == space; });
    });
    show_space_page(window, space);
    run_until([&] { return window.state().open_space->details_loaded(); });
    // The first load may have raised the number by any amount, so the later check is made against
    // this value.
    const std::size_t revision = open_space_page(window.state())->state().revision;
    const std::string path = "/v1/spaces/" + sync::uuid_text(space);
    // A single scripted answer: the first reload takes the refusal and the second one gets the
    // real space.
    server_->script("GET", path, {{{"status", 500}, {"body", {{"error", "unknown"}}}}});
    ::testing::internal::CaptureStderr();
    reload_space(window);
    // The next read is held, so that a refusal applied to the page would show first.
    server_->hold("/v1/spaces/", {{sync::uuid_text(space), 0.5}});
    reload_space(window);
    // The refusal must not raise the revision, so this waits for the second reload's answer.
    run_until([&] { return open_space_page(window.state())->state().revision > revision; });
    server_->hold("/v1/spaces/", nlohmann::json::object());
    const std::string log = ::testing::internal::GetCapturedStderr();
    const SpacePageState& shown = open_space_page(window.state())->state();
    ASSERT_NE(shown.loaded(), nullptr);
    EXPECT_EQ(shown.loaded()->name, "Shop");
    // Two reloads but one step: had the refusal been applied as well, the number would have risen
    // by 2.
    EXPECT_EQ(shown.revision, revision + 1);
    // The button belongs to a page that has never loaded; this one still has its content to show.
    EXPECT_EQ(element(window, QStringLiteral("space-try-again")), nullptr);
    // The log proves that the refusal did arrive. Otherwise the page could look the same simply
    // because both reads went well.
    EXPECT_NE(log.find("vorlamen: could not read the space: Server(\"unknown\")"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace vorlamen::settings::space
