// The Groups and Activity tabs of the space page, offscreen: group cards drawn from loaded
// records with their field and suggestions, and the log read from the dev server a page at a
// time under its filters, grouped by local day.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QTimeZone>

#include <string>
#include <vector>

#include "design/kit/text_input.h"
#include "settings/elements/dates.h"
#include "settings/elements/row_number.h"
#include "settings/space/activity_tab.h"
#include "settings/space/groups_tab.h"
#include "settings/window/controls.h"
#include "tests/layout/layout_expect.h"
#include "tests/settings/space/space_page_fixture.h"

namespace vorlamen::settings::space {
namespace {

using testing::id_of;

class SpaceTabsTest : public testing::SpacePageFixture {
  protected:
    // Finds the widget by its object name and sends a left click to its centre. The ASSERT returns
    // only from this helper, so after a missing widget the failure is recorded and the calling
    // test still runs on.
    void click(SettingsWindow& window, const QString& id) {
        QWidget* target = element(window, id);
        ASSERT_NE(target, nullptr) << id.toStdString();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    // Gives the query part of each audit read of this space, in the order the server logged them.
    // The prefix ends in "?", so ".../audit?category=group" yields "category=group" and a read
    // without filters yields an empty string, which still counts as one read.
    std::vector<std::string> audit_queries(const vault::IdBytes& space) {
        const std::string prefix = "/v1/spaces/" + sync::uuid_text(space) + "/audit?";
        std::vector<std::string> queries;
        for (const auto& request : server_->requests()) {
            const std::string path = request["path"].get<std::string>();
            if (path.starts_with(prefix)) {
                queries.push_back(path.substr(prefix.size()));
            }
        }
        return queries;
    }

    // The titles of the day cards and the sentences under them, in order.
    static std::vector<std::pair<QString, std::vector<QString>>> days(SettingsWindow& window) {
        std::vector<std::pair<QString, std::vector<QString>>> out;
        // findChildren searches the whole widget tree, so cards that are hidden inside the window
        // turn up too. isVisibleTo asks whether a card would show if the window did, which leaves
        // those out without depending on the window being on screen.
        for (QWidget* card : window.findChildren<QWidget*>(QStringLiteral("activity-day"))) {
            if (!card->isVisibleTo(&window)) {
                continue;
            }
            std::vector<QString> sentences;
            for (const SentenceView* line : card->findChildren<SentenceView*>()) {
                sentences.push_back(line->text());
            }
            // The first label in the card is taken as its title. A card without labels still gets
            // an entry with an empty title, so a comparison with the expected days fails instead
            // of losing the card.
            const auto labels = card->findChildren<design::TextLabel*>();
            out.emplace_back(labels.empty() ? QString() : labels.front()->text(), sentences);
        }
        return out;
    }

    // Opens the page in two waits. The space must be in the loaded store before its page is asked
    // for, and the page's details must have arrived before a test picks a tab or clears the
    // request log; otherwise late opening reads would mix with the ones under test.
    SettingsWindow& open_space(const vault::IdBytes& space) {
        SettingsWindow& window = open_spaces();
        run_until([&] {
            const auto* spaces = context_->globals().find<SpacesStore>()->loaded();
            return spaces != nullptr && !spaces->empty();
        });
        show_space_page(window, space);
        run_until([&] { return window.state().open_space->details_loaded(); });
        return window;
    }
};

// Builds a confirmed member whose id comes from n, so that groups can name the same person with
// id_of(n). The email is put together before the name is moved from; swapped, it would be built
// from a moved-out string.
SpaceMember person(std::uint8_t n, std::string name) {
    SpaceMember m;
    m.user_id = id_of(n);
    m.email = name + "@example.test";
    m.name = std::move(name);
    m.confirmed = true;
    return m;
}

// Turns a wall-clock time in the zone the page uses for its dates into the UTC text the server
// stores. In a zone three hours behind UTC, 09:05 becomes 12:05Z, and the page should turn it back
// into 09:05 on the same local day, whatever zone the test runs in.
std::string at_local(QDate date, int hour, int minute) {
    const QDateTime local(date, QTime(hour, minute), system_date_zone());
    return local.toUTC().toString(Qt::ISODate).toStdString();
}

TEST_F(SpaceTabsTest, ActivityReadsOnceGroupsByDayAndFilters) {
    const vault::IdBytes space = make_space("Acme", false);
    const std::string olga = sync::uuid_text(account_->account.id);
    // Taken in the same zone as at_local, so "Today" and "Yesterday" mean the same days to the
    // test and to the page.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(system_date_zone()).date();
    // Events are added oldest first and the page shows them in reverse. Two of them are odd on
    // purpose: member.left has a time that can't be parsed and must not appear in the expected
    // days at all, while space.exploded is an unknown action and must appear under its raw name.
    server_->add_space_activity(
        sync::uuid_text(space),
        {{{"action", "group.created"},
          {"actorId", olga},
          {"createdAt", "2026-03-05T12:00:00Z"},
          {"details", {{"name", "Finance"}}}},
         {{"action", "member.left"}, {"createdAt", "yesterday at noon"}},
         {{"action", "policy.changed"},
          {"actorId", olga},
          {"createdAt", at_local(today.addDays(-1), 12, 0)},
          {"details", {{"policy", "memberExport"}, {"enabled", false}}}},
         {{"action", "space.exploded"}, {"createdAt", at_local(today, 9, 5)}}});
    SettingsWindow& window = open_space(space);
    // Drops the reads made while the page opened, so the counts of 1, 2 and 3 below are the
    // Activity tab's own.
    server_->clear_requests();

    select_tab(window, SpaceTab::Activity);
    run_until([&] { return !days(window).empty(); });
    EXPECT_EQ(audit_queries(space), std::vector<std::string>{""});
    // The year is named only when it isn't the current one: "March 5" during 2026, "March 5, 2026"
    // in any other year.
    const QString march = QString::fromStdString(
        today.year() == 2026 ? std::string("March 5") : std::string("March 5, 2026"));
    // Newest first; the creation of the space is the oldest event and of today again.
    const std::vector<std::pair<QString, std::vector<QString>>> expected{
        {QStringLiteral("Today"), {QStringLiteral("space.exploded")}},
        {QStringLiteral("Yesterday"),
         {QString::fromUtf8(
             "olga@example.test turned off the rule \u201cMembers can export the space's "
             "items\u201d")}},
        {march, {QStringLiteral("olga@example.test created the group Finance")}},
        {QStringLiteral("Today"), {QStringLiteral("olga@example.test created the space")}},
    };
    // Cards follow the order of the log and join only neighbouring events of one day. That is why
    // "Today" stands both first and last here: two other days lie between its two events.
    EXPECT_EQ(days(window), expected);
    const auto times = window.findChildren<design::TextLabel*>(QStringLiteral("activity-time"));
    ASSERT_FALSE(times.empty());
    // The first time label belongs to the newest event, stored as 09:05 local time; the leading
    // zero must survive.
    EXPECT_EQ(times.front()->text(), QStringLiteral("09:05"));
    // Of the events that are shown, space.exploded is the one without an actorId.
    EXPECT_NE(element(window, QStringLiteral("activity-system")), nullptr);

    // A second visit reads nothing.
    select_tab(window, SpaceTab::People);
    select_tab(window, SpaceTab::Activity);
    // Gives a read that the second visit might have queued the chance to go out before the reads
    // are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(audit_queries(space).size(), 1U);

    // The kind menu lists everything and the seven categories; Groups reads "category=group".
    click(window, QStringLiteral("activity-kind"));
    auto* menu = element(window, QStringLiteral("activity-kind-menu"));
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(menu->findChild<QWidget*>(QStringLiteral("activity-kind-menu:%1").arg(i)),
                  nullptr);
    }
    // The server logs a request before the page has drawn its answer, so the wait needs both
    // conditions. The old list had four cards; only group.created matches the new filter, so a
    // single card means the answer is on screen.
    choose_activity_filters(window, {.kind = "group", .actor = std::nullopt});
    run_until([&] { return audit_queries(space).size() == 2 && days(window).size() == 1; });
    EXPECT_EQ(audit_queries(space).back(), "category=group");
    auto* kind =
        qobject_cast<SettingsMenuButton*>(element(window, QStringLiteral("activity-kind")));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->label(), QStringLiteral("Groups"));
    // Each call sets both filters. Leaving the kind empty takes back the group filter, so the
    // query is "actor=" and the id alone, with no category beside it.
    choose_activity_filters(window, {.kind = std::nullopt, .actor = account_->account.id});
    run_until([&] { return audit_queries(space).size() == 3 && !days(window).empty(); });
    EXPECT_EQ(audit_queries(space).back(), "actor=" + olga);
}

TEST_F(SpaceTabsTest, ActivityLoadsMoreAndDropsAnAnswerUnderOldFilters) {
    const vault::IdBytes space = make_space("Acme", false);
    std::vector<nlohmann::json> events;
    // Three events at 12:00, 12:01 and 12:02, and the creation of the space makes four. With a
    // page size of 2 that is exactly two pages, so one click on "more" must reach the end and take
    // the button away.
    for (int i = 0; i < 3; ++i) {
        events.push_back({{"action", "group.deleted"},
                          {"createdAt", "2026-03-05T12:0" + std::to_string(i) + ":00Z"}});
    }
    server_->add_space_activity(sync::uuid_text(space), events);
    server_->audit_page_size(2);
    SettingsWindow& window = open_space(space);
    server_->clear_requests();
    select_tab(window, SpaceTab::Activity);
    run_until([&] { return element(window, QStringLiteral("activity-more")) != nullptr; });
    click(window, QStringLiteral("activity-more"));
    run_until([&] { return element(window, QStringLiteral("activity-more")) == nullptr; });
    const auto queries = audit_queries(space);
    ASSERT_EQ(queries.size(), 2U);
    // The second read carries on from the cursor that the first answer gave, instead of asking for
    // the first page again.
    EXPECT_TRUE(queries[1].starts_with("cursor=")) << queries[1];
    std::size_t shown = 0;
    // The four events lie on more than one day, so the sentences are summed over all cards.
    for (const auto& day : days(window)) {
        shown += day.second.size();
    }
    EXPECT_EQ(shown, 4U);  // three added and the creation

    // A kind chosen while the first page is held shows only that kind once answered.
    server_->audit_page_size(50);
    server_->hold("/v1/spaces/" + sync::uuid_text(space) + "/", {{"audit", 0.5}});
    // The second choice is made with no event processing between the two calls, while audit
    // answers are held back. The first choice is therefore already out of date when its answer
    // could arrive.
    choose_activity_filters(window, {.kind = std::nullopt, .actor = account_->account.id});
    choose_activity_filters(window, {.kind = "space", .actor = std::nullopt});
    // Waits for loading to end as well as for cards, since cards alone could still be those of an
    // earlier answer.
    run_until([&] {
        const auto page = open_space_page(window.state());
        return page != nullptr && !page->state().activity.loading && !days(window).empty();
    });
    server_->hold("/v1/spaces/" + sync::uuid_text(space) + "/", nlohmann::json::object());
    EXPECT_EQ(audit_queries(space).back(), "category=space");
    EXPECT_EQ(days(window).size(), 1U);
    EXPECT_EQ(days(window).front().second,
              std::vector<QString>{QStringLiteral("olga@example.test created the space")});
}

// The page of a space fits the settings window at the size it opens at and at its least, in
// both languages: the people with a waiting member, invitations and people outside, the groups
// and the rules, for an owner and for a member, and the activity log.
TEST_F(SpaceTabsTest, EveryTabFitsTheWindow) {
    const vault::IdBytes space = make_space("Acme", false);
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(system_date_zone()).date();
    server_->add_space_activity(sync::uuid_text(space),
                                {{{"action", "policy.changed"},
                                  {"actorId", sync::uuid_text(account_->account.id)},
                                  {"createdAt", at_local(today, 9, 5)},
                                  {"details", {{"policy", "memberExport"}, {"enabled", false}}}}});
    // A record made by hand, so one page can hold every kind of row at once. The long names and
    // addresses are there to strain the layout at the least width.
    LoadedSpace loaded;
    loaded.name = "Household of a rather long name";
    loaded.family = true;
    auto self = person(1, "Olga");
    self.is_self = true;
    self.role = vault::SpaceRole::Owner;
    auto waiting = person(2, "Benedict Cumberbatch-Fitzgerald");
    waiting.sees_nothing = true;
    auto admin = person(4, "Ann");
    admin.role = vault::SpaceRole::Admin;
    // The viewer's own entry has to stay at index 1: the loop over the cases changes the role of
    // members[1].
    loaded.members = {person(3, "Cy"), self, waiting, admin};
    loaded.groups = {{.name = "Finance and accounting",
                      .member_ids = {id_of(2), id_of(3)},
                      .group_id = id_of(40)},
                     {.name = "Ops", .member_ids = {}, .group_id = id_of(41)}};
    loaded.invitations = {{.expires_at = Instant{1777618800, 0},
                           .email = "a.new.person.with.a.long.address@example.test",
                           .invitation_id = id_of(60),
                           .role = vault::SpaceRole::Admin}};
    loaded.outside = {{.email = "three@example.test", .user_id = id_of(71), .item_count = 3}};
    struct Case {
        const char* name;
        vault::SpaceRole role;
        SpaceTab tab;
    };
    const Case cases[] = {
        {"people, owner", vault::SpaceRole::Owner, SpaceTab::People},
        {"people, member", vault::SpaceRole::Member, SpaceTab::People},
        {"groups, owner", vault::SpaceRole::Owner, SpaceTab::Groups},
        {"groups, member", vault::SpaceRole::Member, SpaceTab::Groups},
        {"rules, owner", vault::SpaceRole::Owner, SpaceTab::Rules},
    };
    for (const char* language : {"en", "pt-BR"}) {
        // The language is set before the window is opened, so all its texts and its sizes are
        // built in that language. Each language gets a new window.
        i18n::apply_ui_language(language);
        QCoreApplication::processEvents();
        SettingsWindow& window = open_space(space);
        // Both sizes are read before the first resize; afterwards window.size() would no longer be
        // the size the window opened at.
        const QSize sizes[] = {window.size(), window.minimumSize()};
        // The log is checked first, while the page still shows the record the server gave. The
        // cases after it put the handmade record in its place.
        select_tab(window, SpaceTab::Activity);
        run_until([&] { return !days(window).empty(); });
        for (const QSize size : sizes) {
            window.resize(size);
            layout_testing::expect_layout_fits(window, std::string(language) + ", activity");
        }
        for (const Case& c : cases) {
            // The viewer's role is held twice, on the space and on the viewer's own member entry.
            // Both change together, so the page never gets a record that contradicts itself.
            loaded.viewer_role = c.role;
            loaded.members[1].role = c.role;
            show_loaded(window, loaded);
            select_tab(window, c.tab);
            for (const QSize size : sizes) {
                window.resize(size);
                layout_testing::expect_layout_fits(
                    window, std::string(language) + ", " + c.name + " at " +
                                std::to_string(size.width()) + "x" + std::to_string(size.height()));
            }
        }
        window.close();
        QCoreApplication::processEvents();
    }
}

TEST_F(SpaceTabsTest, GroupCardsFollowTheViewerAndTheField) {
    SettingsWindow& window = open_spaces();
    LoadedSpace loaded;
    loaded.name = "Acme";
    loaded.viewer_role = vault::SpaceRole::Member;
    loaded.members = {person(1, "Olga"), person(2, "bo"), person(3, "Ann")};
    // One group with a single member, one empty, and one that names id 77, which belongs to nobody
    // in the member list.
    loaded.groups = {{.name = "Finance", .member_ids = {id_of(2)}, .group_id = id_of(40)},
                     {.name = "Ops", .member_ids = {}, .group_id = id_of(41)},
                     {.name = "Old", .member_ids = {id_of(3), id_of(77)}, .group_id = id_of(42)}};
    show_loaded(window, loaded);
    select_tab(window, SpaceTab::Groups);
    // A card's object name ends in the number given to id_of, so the group with id_of(40) is found
    // as "group-card:40".
    const auto count_of = [&](std::uint8_t group) {
        QWidget* card = element(window, QStringLiteral("group-card:%1").arg(group));
        return card->findChild<design::TextLabel*>(QStringLiteral("group-count"))->text();
    };
    EXPECT_EQ(count_of(40), QStringLiteral("1 person"));
    EXPECT_EQ(count_of(41), QStringLiteral("0 people"));
    EXPECT_EQ(count_of(42), QStringLiteral("2 people"));  // a stranger counts, without a chip
    // The pattern is anchored and includes the colon, so it matches chips by id and not other
    // names such as "group-chip-remove". Group 42 has two ids, but only Ann can be drawn.
    EXPECT_EQ(element(window, QStringLiteral("group-people:42"))
                  ->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^group-chip:")))
                  .size(),
              1);
    // A plain member only looks.
    EXPECT_EQ(element(window, QStringLiteral("group-more:40")), nullptr);
    EXPECT_EQ(element(window, QStringLiteral("group-chip-remove")), nullptr);
    EXPECT_TRUE(shows_text(element(window, QStringLiteral("group-people:41")),
                           QStringLiteral("Nobody in the group yet.")));
    EXPECT_EQ(element(window, QStringLiteral("new-group")), nullptr);

    // The same groups again, now for an owner: the empty group offers "Add person" where the plain
    // member read that nobody is in it.
    loaded.viewer_role = vault::SpaceRole::Owner;
    show_loaded(window, loaded);
    select_tab(window, SpaceTab::Groups);
    EXPECT_TRUE(shows_text(element(window, QStringLiteral("group-people:41")),
                           QStringLiteral("Add person")));
    EXPECT_NE(element(window, QStringLiteral("new-group")), nullptr);
    // The button is a toggle: the first click opens the menu and the second closes it.
    click(window, QStringLiteral("group-more:40"));
    EXPECT_NE(element(window, QStringLiteral("group-menu")), nullptr);
    click(window, QStringLiteral("group-more:40"));
    EXPECT_EQ(element(window, QStringLiteral("group-menu")), nullptr);

    // The field offers members outside the group; typed text only filters.
    click(window, QStringLiteral("group-people:41"));
    QWidget* suggestions = element(window, QStringLiteral("group-suggestions"));
    ASSERT_NE(suggestions, nullptr);
    // Group 41 is empty, so all three members of the space are offered.
    EXPECT_EQ(suggestions->findChildren<QAbstractButton*>().size(), 3);
    auto* input = qobject_cast<design::kit::TextInput*>(
        element(window, QStringLiteral("group-field-input:41")));
    ASSERT_NE(input, nullptr);
    // Spaces around the text and its case don't matter: "  ANN " leaves only Ann. The list is read
    // through the same pointer as before, so typing has to refill that widget and not replace it.
    QTest::keyClicks(input, QStringLiteral("  ANN "));
    EXPECT_EQ(suggestions->findChildren<QAbstractButton*>().size(), 1);
    // Opening a second group's field closes the first.
    click(window, QStringLiteral("group-people:40"));
    EXPECT_EQ(element(window, QStringLiteral("group-field-input:41")), nullptr);
    EXPECT_NE(element(window, QStringLiteral("group-field-input:40")), nullptr);

    // Enter on the empty field puts the first suggestion in: the card dims until the answer.
    input = qobject_cast<design::kit::TextInput*>(
        element(window, QStringLiteral("group-field-input:40")));
    // Bo is already in group 40, so the field has Olga and Ann to offer and Enter has a first
    // suggestion to take.
    QTest::keyClick(input, Qt::Key_Return);
    QWidget* card = element(window, QStringLiteral("group-card:40"));
    ASSERT_NE(card, nullptr);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.6);
    // The records name no real group, so the server refuses and the page says so.
    run_until([&] { return element(window, QStringLiteral("space-notice")) != nullptr; });
    // A refusal must bring the card back to full strength. The card is looked up afresh, as the
    // page may have rebuilt it since.
    EXPECT_EQ(element(window, QStringLiteral("group-card:40"))->graphicsEffect(), nullptr);

    // Alone in the space, an owner is told when invited people show up.
    loaded.members = {person(1, "Olga")};
    show_loaded(window, loaded);
    select_tab(window, SpaceTab::Groups);
    EXPECT_TRUE(shows_text(element(window, QStringLiteral("group-card:41")),
                           QStringLiteral("People you invited show up here after they accept.")));
}

}  // namespace
}  // namespace vorlamen::settings::space
