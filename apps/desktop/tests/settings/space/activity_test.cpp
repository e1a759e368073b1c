/*
 * Checks the activity page of a space from the server's events to what is shown. Events are read
 * page by page into a log, turned into sentences with the names of people, groups and items filled
 * in, and grouped into cards by local day. Small builders make the space and its events, so a test
 * states only what differs. The log tests follow a fixed order: start a read, then apply its
 * answer with the query that the start returned. The sentence tests expect English texts, so the
 * locale has to be "en" when they run.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/i18n/translate.h"
#include "settings/space/activity_log.h"
#include "settings/space/activity_sentences.h"
#include "sync/client/api_client.h"

namespace vorlamen::settings::space {
namespace {

using nlohmann::ordered_json;

// Ids made here differ only in their last byte. The fixed 0xab puts letters into the text form, as
// in ab000000-0000-0000-0000-000000000002 for 2, and without them the upper case row of the id
// test would equal the plain one.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[0] = 0xab;
    id[15] = n;
    return id;
}

// The tests lean on two absences: nobody is a member or group of no space built here, and trashed
// has no title, so sentences about them have to fall back to general words. Keep new ids clear of
// 99 and 21.
const vault::IdBytes ana = id_of(1);
const vault::IdBytes bo = id_of(2);
const vault::IdBytes finance = id_of(10);
const vault::IdBytes wifi = id_of(20);
const vault::IdBytes trashed = id_of(21);
const vault::IdBytes nobody = id_of(99);

// Ana has a name and Bo only an email, so the sentences show both ways to name a member. The order
// counts as well: a later test renames members[0] and drops Bo with pop_back.
LoadedSpace acme() {
    LoadedSpace space;
    space.name = "Acme";
    SpaceMember a;
    a.user_id = ana;
    a.email = "ana@example.com";
    a.name = "Ana";
    SpaceMember b;
    b.user_id = bo;
    b.email = "bo@example.com";
    space.members = {a, b};
    space.groups = {SpaceGroup{.name = "Finance", .member_ids = {ana}, .group_id = finance}};
    return space;
}

// The constructor isn't explicit and defaults all but the action, so event({"member.left"}) is an
// event by Ana with no target or details. An event without an actor needs std::nullopt spelled
// out.
struct EventSpec {
    EventSpec(std::string action_, std::optional<vault::IdBytes> actor_ = ana,
              std::optional<std::string> target_type_ = {},
              std::optional<std::string> target_id_ = {}, std::optional<ordered_json> details_ = {})
        : action(std::move(action_)),
          actor(actor_),
          target_type(std::move(target_type_)),
          target_id(std::move(target_id_)),
          details(std::move(details_)) {}
    std::string action;
    std::optional<vault::IdBytes> actor;
    std::optional<std::string> target_type;
    std::optional<std::string> target_id;
    std::optional<ordered_json> details;
};

sync::AuditJson event(EventSpec spec) {
    sync::AuditJson e;
    e.action = std::move(spec.action);
    e.actor_id = spec.actor;
    e.target_type = std::move(spec.target_type);
    e.target_id = std::move(spec.target_id);
    e.details = std::move(spec.details);
    // The same valid time for every event. The day tests overwrite it after the event is built.
    e.created_at = "2026-03-05T09:05:00Z";
    return e;
}

std::string uuid(const vault::IdBytes& id) {
    return sync::uuid_text(id);
}

// Keeps the order and any repeats, so it also shows where in the sentence each emphasised name
// stands.
std::vector<std::string> emphasised(const std::vector<SentencePart>& parts) {
    std::vector<std::string> names;
    for (const SentencePart& part : parts) {
        if (part.emphasised) {
            names.push_back(part.text);
        }
    }
    return names;
}

// Covers where each placeholder takes its value from, and the words used when that value is
// missing, of the wrong type or refers to something gone.
TEST(ActivitySentence, FillsEachPlaceholderFromTheEventAndTheSpace) {
    struct Case {
        const char* name;
        EventSpec spec;
        std::string text;
        std::vector<std::string> emphasised;
    };
    // Details win or lose by their type. An enabled that is absent or the text "no" reads as on,
    // and only a real false turns the rule off; the email 5 reads as "someone"; details that are
    // an array count as empty, so the new space name is blank. A group role comes from "role",
    // though the same details also hold "to": the row with manager and owner gives Manager.
    // Emphasis goes to the actor and to members, including the fallback "someone", but not to
    // groups, items, rules or an invited email.
    const std::vector<Case> cases{
        {"person and group from details",
         {"group.member_added", ana, "user", uuid(bo), ordered_json{{"group", uuid(finance)}}},
         "Ana put bo@example.com in the group Finance",
         {"Ana", "bo@example.com"}},
        {"group from the target",
         {"group.deleted", ana, "group", uuid(finance), std::nullopt},
         "Ana deleted the group Finance",
         {"Ana"}},
        {"gone group named by details",
         {"group.created", ana, "group", uuid(nobody), ordered_json{{"name", "Ops"}}},
         "Ana created the group Ops",
         {"Ana"}},
        {"gone group without a name",
         {"group.created", ana, "group", uuid(nobody), std::nullopt},
         "Ana created the group a group",
         {"Ana"}},
        {"rule turned off",
         {"policy.changed", ana, "space", std::nullopt,
          ordered_json{{"policy", "memberExport"}, {"enabled", false}}},
         "Ana turned off the rule \u201cMembers can export the space's items\u201d",
         {"Ana"}},
        {"rule without enabled turns on",
         {"policy.changed", ana, "space", std::nullopt, ordered_json{{"policy", "confirmMembers"}}},
         "Ana turned on the rule \u201cConfirm each new person\u201d",
         {"Ana"}},
        {"unknown rule unchanged",
         {"policy.changed", ana, "space", std::nullopt,
          ordered_json{{"policy", "beta"}, {"enabled", "no"}}},
         "Ana turned on the rule \u201cbeta\u201d",
         {"Ana"}},
        {"space role",
         {"member.role_changed", ana, "user", uuid(bo), ordered_json{{"to", "owner"}}},
         "Ana made bo@example.com Owner",
         {"Ana", "bo@example.com"}},
        {"space role absent reads member",
         {"member.role_changed", ana, "user", uuid(bo), std::nullopt},
         "Ana made bo@example.com Member",
         {"Ana", "bo@example.com"}},
        {"group role",
         {"group.role_changed", ana, "user", uuid(bo),
          ordered_json{{"role", "manager"}, {"group", uuid(finance)}, {"to", "owner"}}},
         "Ana made bo@example.com Manager in the group Finance",
         {"Ana", "bo@example.com"}},
        {"shared with the space",
         {"item.shared", ana, "item", uuid(wifi), ordered_json{{"granteeType", "space"}}},
         "Ana shared Wi-Fi with Acme",
         {"Ana"}},
        {"shared with an unknown group",
         {"item.shared", ana, "item", uuid(wifi),
          ordered_json{{"granteeType", "group"}, {"granteeId", uuid(nobody)}}},
         "Ana shared Wi-Fi with a group",
         {"Ana"}},
        {"shared with a person",
         {"item.shared", ana, "item", uuid(wifi),
          ordered_json{{"granteeType", "user"}, {"granteeId", uuid(bo)}}},
         "Ana shared Wi-Fi with bo@example.com",
         {"Ana", "bo@example.com"}},
        {"unshared from a gone person",
         {"item.unshared", ana, "item", uuid(wifi), ordered_json{{"granteeId", "not an id"}}},
         "Ana removed someone from Wi-Fi",
         {"Ana", "someone"}},
        {"item not in the vault",
         {"item.trashed", ana, "item", uuid(trashed), std::nullopt},
         "Ana moved an item to the trash",
         {"Ana"}},
        {"system event",
         {"space.key_rotated", std::nullopt, "space", std::nullopt, std::nullopt},
         "Someone changed the space's key",
         {"Someone"}},
        {"former member",
         {"member.left", nobody, "user", uuid(nobody), std::nullopt},
         "Someone left the space",
         {"Someone"}},
        {"invitation",
         {"invitation.created", ana, "invitation", uuid(nobody),
          ordered_json{{"email", "cy@example.com"}}},
         "Ana invited cy@example.com",
         {"Ana"}},
        {"details member of the wrong type",
         {"invitation.created", ana, "invitation", std::nullopt, ordered_json{{"email", 5}}},
         "Ana invited someone",
         {"Ana"}},
        {"details not an object",
         {"space.renamed", ana, "space", std::nullopt, ordered_json::array({"name"})},
         "Ana renamed the space to ",
         {"Ana"}},
        {"target id that does not parse",
         {"member.removed", ana, "user", "bo", std::nullopt},
         "Ana removed someone from the space",
         {"Ana", "someone"}},
        {"unknown action",
         {"space.exploded", ana, "space", std::nullopt, std::nullopt},
         "space.exploded",
         {}},
    };
    const LoadedSpace space = acme();
    // Only the Wi-Fi item has a title. The trashed one is left out on purpose, which gives "an
    // item".
    const ItemTitles titles{{wifi, "Wi-Fi"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parts = activity_sentence(event(c.spec), space, titles);
        // The joined text alone can't show how the sentence was split, so the emphasised parts are
        // compared as well.
        EXPECT_EQ(joined_text(parts), c.text);
        EXPECT_EQ(emphasised(parts), c.emphasised);
    }
}

TEST(ActivitySentence, PartsFollowTheTextAndItsPlaceholders) {
    const LoadedSpace space = acme();
    const auto parts = activity_sentence(event({"group.member_added", ana, "user", uuid(bo),
                                                ordered_json{{"group", uuid(finance)}}}),
                                         space, {});
    // Text between placeholders makes parts of its own, with its spaces kept, so that joining the
    // parts needs no separator. The group's name is a separate part even though it isn't
    // emphasised.
    const std::vector<SentencePart> expected{{"Ana", true},
                                             {" put ", false},
                                             {"bo@example.com", true},
                                             {" in the group ", false},
                                             {"Finance", false}};
    EXPECT_EQ(parts, expected);

    // A table's text may be broken: an unknown name fills nothing, an unclosed one stays text.
    const TextLookup broken = [](std::string_view key) {
        // Handing back the key itself is how a lookup says that it has no text. Here that holds
        // for every key but one.
        return key == "spaces.activity.sentences.member.left"
                   ? std::string("%{actor} did %{nothing} and %{actor")
                   : std::string(key);
    };
    // The unknown %{nothing} still yields a part, an empty one, while the unclosed %{actor at the
    // end is kept letter for letter.
    const auto odd = activity_sentence(event({"member.left"}), space, {}, broken);
    const std::vector<SentencePart> kept{
        {"Ana", true}, {" did ", false}, {"", false}, {" and ", false}, {"%{actor", false}};
    EXPECT_EQ(odd, kept);
    // Without its own text the action shows raw, even where other keys are missing too.
    EXPECT_EQ(activity_sentence(event({"group.left"}), space, {}, broken),
              (std::vector<SentencePart>{{"group.left", false}}));
}

// A page's people are looked up through an index of the space: many members whose ids differ
// in one byte share its slots, and a repeated id names its first member, as the list reads.
TEST(ActivitySentences, APageNamesEachMemberOfALargeSpace) {
    LoadedSpace space = acme();
    for (int n = 0; n < 200; ++n) {
        SpaceMember member;
        // The last byte runs from 100 to 249 and then starts over, with byte 1 raised to keep ids
        // unique. Member 0 and member 150 both end in 100 and differ only in byte 1, so an index
        // that looked at the last byte alone would mix them up. The range also stays clear of the
        // ids named at the top.
        member.user_id = id_of(static_cast<std::uint8_t>(100 + n % 150));
        member.user_id[1] = static_cast<std::uint8_t>(n / 150);
        member.email = "p" + std::to_string(n) + "@example.com";
        space.members.push_back(member);
    }
    // Repeats Bo's id under another email and stands last, so the lookup has to keep the first
    // entry rather than overwrite it.
    SpaceMember again;
    again.user_id = bo;
    again.email = "bo.again@example.com";
    space.members.push_back(again);
    std::vector<sync::AuditJson> events;
    std::vector<std::string> expected;
    // One event for each of the 203 members, the repeated one included, so the last of them
    // expects Bo's first email. One more event with an unknown actor and target follows.
    for (std::size_t n = 0; n < space.members.size(); ++n) {
        events.push_back(event({"member.removed", ana, "user", uuid(space.members[n].user_id)}));
        const std::string name =
            n == space.members.size() - 1 ? "bo@example.com" : display_name(space.members[n]);
        expected.push_back("Ana removed " + name + " from the space");
    }
    events.push_back(event({"member.removed", nobody, "user", uuid(nobody)}));
    expected.emplace_back("Someone removed someone from the space");
    const PageSentences page = activity_sentences(events, space, {});
    // Stops here on a wrong size, because the loop below indexes the page by the number of events.
    ASSERT_EQ(page.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(joined_text(page.parts(i)), expected[i]);
    }
}

// The page's sentences follow the space they are built from: a member renamed or gone since
// the last page, or a group renamed, never shows the old name.
TEST(ActivitySentences, FollowTheSpaceFromOnePageToTheNext) {
    // Between them the two events name each person both as actor and as target, and the group
    // once, so the edits below touch every kind of looked-up name.
    const std::vector<sync::AuditJson> events{
        event({"member.removed", ana, "user", uuid(bo)}),
        event(
            {"group.member_added", bo, "user", uuid(ana), ordered_json{{"group", uuid(finance)}}}),
    };
    LoadedSpace space = acme();
    const PageSentences before = activity_sentences(events, space, {});
    EXPECT_EQ(joined_text(before.parts(0)), "Ana removed bo@example.com from the space");
    EXPECT_EQ(joined_text(before.parts(1)), "bo@example.com put Ana in the group Finance");

    // Every read of the earlier page comes before these edits. The test therefore says nothing
    // about whether a page may still be read once its space has changed.
    space.members[0].name = "Ana Maria";
    space.members.pop_back();
    space.groups[0].name = "Money";
    const PageSentences after = activity_sentences(events, space, {});
    EXPECT_EQ(joined_text(after.parts(0)), "Ana Maria removed someone from the space");
    EXPECT_EQ(joined_text(after.parts(1)), "Someone put Ana Maria in the group Money");
    EXPECT_EQ(emphasised(after.parts(1)), (std::vector<std::string>{"Someone", "Ana Maria"}));
}

// Actions the server invents are kept only up to a bound: a page holding more of them than that
// still tells every event, the known ones among them by their own texts.
TEST(ActivitySentences, APageOfManyUnknownActionsTellsEveryEvent) {
    const LoadedSpace space = acme();
    std::vector<sync::AuditJson> events;
    // Every third event is a known action, which makes 200 of them among 400 invented ones that
    // are all different. The known ones are spread to the end, so they are also met after many
    // unknown actions have been seen.
    for (int n = 0; n < 600; ++n) {
        events.push_back(
            event({n % 3 == 0 ? std::string("member.left") : "made.up." + std::to_string(n)}));
    }
    // Forwards to the same texts that are used when no lookup is given. Both ways of calling must
    // therefore agree, though one of them goes through a function that the caller supplies.
    const TextLookup table = [](std::string_view key) { return current_text(key); };
    for (const PageSentences& page :
         {activity_sentences(events, space, {}), activity_sentences(events, space, {}, table)}) {
        ASSERT_EQ(page.size(), events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            // An unknown action has no text, so the sentence is the action itself, such as
            // "made.up.1" for the second event.
            EXPECT_EQ(joined_text(page.parts(i)),
                      i % 3 == 0 ? std::string("Ana left the space") : events[i].action);
        }
    }
}

// Upper case, braces, a urn:uuid: prefix in any mix of case, and bare digits all find Bo. A hyphen
// out of place, a digit that isn't hex, a missing character or a trailing space makes the id
// unreadable, and the sentence then says "someone" instead of failing.
TEST(ActivitySentence, ReadsIdsInEveryTextForm) {
    const LoadedSpace space = acme();
    std::string upper = uuid(bo);
    std::ranges::transform(upper, upper.begin(), [](char c) {
        return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    std::string digits = uuid(bo);
    std::erase(digits, '-');
    std::string moved_hyphen = uuid(bo);
    // Index 8 holds the first hyphen, after eight digits. The swap moves it one place on and keeps
    // length and characters the same, so only the position can be what is refused.
    std::swap(moved_hyphen[8], moved_hyphen[9]);
    std::string bad_digit = uuid(bo);
    // Index 35 is the last of the 36 characters.
    bad_digit[35] = 'g';
    const std::vector<std::pair<std::string, std::string>> rows{
        {uuid(bo), "bo@example.com"},
        {upper, "bo@example.com"},
        {"{" + uuid(bo) + "}", "bo@example.com"},
        {"URN:uuid:" + uuid(bo), "bo@example.com"},
        {digits, "bo@example.com"},
        {moved_hyphen, "someone"},
        {bad_digit, "someone"},
        {uuid(bo).substr(1), "someone"},
        {uuid(bo) + " ", "someone"},
    };
    for (const auto& [id, name] : rows) {
        SCOPED_TRACE(id);
        EXPECT_EQ(
            emphasised(activity_sentence(event({"member.removed", ana, "user", id}), space, {})),
            (std::vector<std::string>{"Ana", name}));
    }
}

// There is no fixture here to restore the locale, so the last line does it. The checks are EXPECT,
// which carry on after a failure; an ASSERT would return early and leave Portuguese set for the
// tests that follow.
TEST(ActivitySentence, FollowsTheLanguage) {
    i18n::set_current_locale("pt-BR");
    const LoadedSpace space = acme();
    EXPECT_EQ(joined_text(activity_sentence(event({"group.member_added", ana, "user", uuid(bo),
                                                   ordered_json{{"group", uuid(finance)}}}),
                                            space, {})),
              "Ana colocou bo@example.com no grupo Finance");
    EXPECT_EQ(joined_text(activity_sentence(
                  event({"policy.changed", ana, "space", std::nullopt,
                         ordered_json{{"policy", "memberExport"}, {"enabled", false}}}),
                  space, {})),
              "Ana desligou a regra \u201cMembros podem exportar os itens do espaço\u201d");
    EXPECT_EQ(activity_category_label("group"), "Grupos");
    i18n::set_current_locale("en");
}

// Ids come back once each, in the order they are first named. The second Wi-Fi event adds nothing,
// a user target is passed over, and so is an item id that doesn't parse. The trashed item is
// listed, since no titles are involved at this step.
TEST(ActivitySentence, NamedItemsAreDistinctTargets) {
    const std::vector<sync::AuditJson> events{
        event({"item.created", ana, "item", uuid(wifi)}),
        event({"item.shared", ana, "item", uuid(trashed)}),
        event({"item.trashed", ana, "item", uuid(wifi)}),
        event({"member.left", ana, "user", uuid(bo)}),
        event({"item.moved", ana, "item", "not an id"}),
    };
    EXPECT_EQ(named_items(events), (std::vector<vault::IdBytes>{wifi, trashed}));
}

// Words are matched exactly: "Group" with a capital isn't "group" and falls to Outside, as does an
// empty word.
TEST(ActivityCategories, LabelEveryWordAndFallBackToOutside) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"member", "People"},   {"invitation", "Invitations"},
        {"group", "Groups"},    {"item", "Items"},
        {"policy", "Rules"},    {"space", "Space"},
        {"outside", "Outside"}, {"", "Outside"},
        {"Group", "Outside"}};
    for (const auto& [word, label] : rows) {
        SCOPED_TRACE(word);
        EXPECT_EQ(activity_category_label(word), label);
    }
}

// Builds a server answer. The cursor in next leads to the page after it, and std::nullopt marks
// the last page.
sync::AuditListJson page_of(std::vector<std::string> actions, std::optional<std::string> next) {
    sync::AuditListJson page;
    for (auto& action : actions) {
        page.events.push_back(event({std::move(action)}));
    }
    page.next = std::move(next);
    return page;
}

std::vector<std::string> actions(const ActivityLog& log) {
    std::vector<std::string> out;
    for (const auto& e : log.events) {
        out.push_back(e.action);
    }
    return out;
}

// Walks one log through a first page, a failed further page, its retry and an answer for another
// space. Each step builds on the state left by the one before, so the order of the blocks can't be
// changed.
TEST(ActivityLog, ReadsAppendsAndGuardsAgainstOverlap) {
    const vault::IdBytes space = id_of(50);
    ActivityLog log;
    log.filters.actor = bo;
    // The last argument tells a further page from a fresh read. A fresh read carries the filters
    // but no cursor; a further one sends the cursor kept from the last answer.
    auto first = start_activity_read(log, space, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->query.actor, bo);
    EXPECT_FALSE(first->query.cursor);
    EXPECT_TRUE(log.loading);
    // A request while a read is under way is dropped, not queued.
    EXPECT_FALSE(start_activity_read(log, space, true));

    EXPECT_EQ(apply_activity_page(log, space, *first, page_of({"a", "b"}, "c1")),
              MergeOutcome::Applied);
    EXPECT_EQ(actions(log), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(log.cursor, "c1");
    EXPECT_TRUE(log.loaded);

    auto more = start_activity_read(log, space, true);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->query.cursor, "c1");
    EXPECT_EQ(actions(log).size(), 2U);  // a further page keeps what is shown
    // A failed further page keeps the list and the cursor, so it can be asked for again.
    EXPECT_EQ(
        apply_activity_page(log, space, *more, std::unexpected(sync::AccountErrorKind::Offline{})),
        MergeOutcome::Applied);
    EXPECT_TRUE(log.failed);
    EXPECT_EQ(log.cursor, "c1");
    EXPECT_EQ(actions(log).size(), 2U);

    // The failure also ended the read, or this start would be refused. Starting again clears the
    // failed mark right away, before any answer is in.
    more = start_activity_read(log, space, true);
    ASSERT_TRUE(more);
    EXPECT_FALSE(log.failed);
    // An answer without "next" ends the pages.
    apply_activity_page(log, space, *more, page_of({"c"}, std::nullopt));
    EXPECT_EQ(actions(log), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(log.cursor);

    // Another space's late answer leaves this page alone.
    auto fresh = start_activity_read(log, space, false);
    ASSERT_TRUE(fresh);
    // A fresh read empties the list when it starts, not when its answer arrives.
    EXPECT_TRUE(log.events.empty());
    ActivityQuery elsewhere = *fresh;
    elsewhere.space_id = id_of(51);
    EXPECT_EQ(apply_activity_page(log, space, elsewhere, page_of({"x"}, "n")),
              MergeOutcome::Ignored);
    // Still loading, because the answer that this log waits for has yet to come. An ignored answer
    // must not end that wait.
    EXPECT_TRUE(log.loading);
    EXPECT_TRUE(log.events.empty());
}

// Changing the filters doesn't cancel a read under way. Its answer is told apart by the query it
// was asked with, so the query passed to the apply step has to be the one the start returned.
TEST(ActivityLog, AnswerUnderOldFiltersIsDroppedForAFreshRead) {
    const vault::IdBytes space = id_of(50);
    ActivityLog log;
    auto first = start_activity_read(log, space, false);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->query.category);
    apply_activity_page(log, space, *first, page_of({"member.left"}, "n"));
    auto more = start_activity_read(log, space, true);
    ASSERT_TRUE(more);
    // The kind changes while a further page is held: what was read under the old one goes.
    EXPECT_TRUE(set_activity_filters(log, {.kind = "group", .actor = std::nullopt}));
    EXPECT_TRUE(log.events.empty());
    // Setting equal filters reports no change, which lets a caller skip a needless read.
    EXPECT_FALSE(set_activity_filters(log, {.kind = "group", .actor = std::nullopt}));
    // The old read still holds the log, so a fresh one is refused until that answer has come in.
    EXPECT_FALSE(start_activity_read(log, space, false));
    // Stale differs from Ignored: the events are dropped, but the read is over and loading is
    // cleared. That is what lets the next start succeed with the new category.
    EXPECT_EQ(apply_activity_page(log, space, *more, page_of({"member.left"}, "n")),
              MergeOutcome::Stale);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(log.loading);
    auto again = start_activity_read(log, space, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->query.category, "group");
    EXPECT_EQ(apply_activity_page(log, space, *again, page_of({"group.created"}, std::nullopt)),
              MergeOutcome::Applied);
    EXPECT_EQ(actions(log), (std::vector<std::string>{"group.created"}));
}

// The zone is captured by value, so the returned function may outlive the argument. A time that Qt
// can't represent gives no local time, and fractions of a second are dropped, as only hours and
// minutes are shown.
ToLocal in_zone(const QTimeZone& zone) {
    return [zone](Instant instant) -> std::optional<LocalTime> {
        const QDateTime time = QDateTime::fromSecsSinceEpoch(instant.seconds, zone);
        if (!time.isValid()) {
            return std::nullopt;
        }
        const QDate date = time.date();
        return LocalTime{.date = std::chrono::year_month_day(
                             std::chrono::year(date.year()),
                             std::chrono::month(static_cast<unsigned>(date.month())),
                             std::chrono::day(static_cast<unsigned>(date.day()))),
                         .hour = time.time().hour(),
                         .minute = time.time().minute()};
    };
}

// The fifth text has no offset and the sixth is no time at all, so indices 4 and 5 appear on no
// card. The last event falls on the same day as the second but isn't next to it, so it opens a
// second card for that day instead of joining the first.
TEST(ActivityDays, GroupConsecutiveEventsByLocalDay) {
    using std::chrono::March;
    using std::chrono::year;
    std::vector<sync::AuditJson> events;
    for (const char* at :
         {"2026-03-09T00:05:00Z", "2026-03-08T10:30:00Z", "2026-03-08T09:30:00+00:00[Etc/UTC]",
          "2026-03-07T17:05:00Z", "2026-03-07T17:05:00", "not a time", "2026-03-05T23:30:00Z",
          "2026-03-08T10:30:00Z"}) {
        events.push_back(event({"member.left"}));
        events.back().created_at = at;
    }
    struct Card {
        DayName name;
        std::chrono::year_month_day date;
        std::vector<std::string> times;
        // Positions in the events vector, not counts. They keep pointing at the right event even
        // where unreadable ones were skipped.
        std::vector<std::size_t> events;
    };
    struct Case {
        const char* zone;
        std::vector<Card> cards;
    };
    const auto day = [](unsigned d) { return year(2026) / March / d; };
    // Local dates and times as `TZ=<zone> date -d <time> '+%F %H:%M'` gives them.
    const std::vector<Case> cases{
        {"Asia/Tokyo",
         {{DayName::Today, day(9), {"09:05"}, {0}},
          {DayName::Yesterday, day(8), {"19:30", "18:30", "02:05"}, {1, 2, 3}},
          {DayName::Date, day(6), {"08:30"}, {6}},
          {DayName::Yesterday, day(8), {"19:30"}, {7}}}},
        // The 8th has 23 hours there (summer time starts), and is still one day.
        {"America/Los_Angeles",
         {{DayName::Yesterday, day(8), {"17:05", "03:30", "01:30"}, {0, 1, 2}},
          {DayName::Date, day(7), {"09:05"}, {3}},
          {DayName::Date, day(5), {"15:30"}, {6}},
          {DayName::Yesterday, day(8), {"03:30"}, {7}}}},
        {"UTC",
         {{DayName::Today, day(9), {"00:05"}, {0}},
          {DayName::Yesterday, day(8), {"10:30", "09:30"}, {1, 2}},
          {DayName::Date, day(7), {"17:05"}, {3}},
          {DayName::Date, day(5), {"23:30"}, {6}},
          {DayName::Yesterday, day(8), {"10:30"}, {7}}}},
    };
    // The same instants land on different days by zone: 17:05Z on the 7th is 02:05 on the 8th in
    // Tokyo and 09:05 on the 7th in Los Angeles. There the offset changes at 10:00Z on the 8th, so
    // 09:30Z shows as 01:30 but 10:30Z as 03:30. Today is the 9th in all three cases, which makes
    // the first event "Yesterday" in Los Angeles.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        // Fails early where the machine has no data for the zone, rather than with puzzling dates
        // further down.
        ASSERT_TRUE(zone.isValid());
        const ToLocal to_local = in_zone(zone);
        const auto days = activity_days(events, day(9), to_local);
        ASSERT_EQ(days.size(), c.cards.size());
        for (std::size_t i = 0; i < days.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(days[i].name, c.cards[i].name);
            // A card keeps an instant rather than a date, so it goes through the same conversion
            // that grouped it.
            EXPECT_EQ(to_local(days[i].first)->date, c.cards[i].date);
            std::vector<std::string> times;
            std::vector<std::size_t> indices;
            for (const ActivityRow& row : days[i].rows) {
                times.push_back(row.time);
                indices.push_back(row.event);
            }
            EXPECT_EQ(times, c.cards[i].times);
            EXPECT_EQ(indices, c.cards[i].events);
        }
    }
}

// The server's own form is read apart from the others: every text gives the instant, or the
// absence, that the general reader gives.
TEST(ActivityDays, TimesReadAsTheGeneralReaderReadsThem) {
    // The flag pins what the general reader itself accepts. Among the edges, second 60 passes and
    // 61 doesn't, hour 24 is refused, and 29 February exists in 2024 but not in 2025.
    const std::vector<std::pair<std::string, bool>> rows{
        {"2026-03-09T12:00:00Z", true},
        {"2026-03-09T12:00:00.5Z", true},
        {"2026-03-09T12:00:00.123456Z", true},
        {"1969-12-31T23:59:59.999Z", true},
        {"0000-01-01T00:00:00Z", true},
        {"9999-12-31T23:59:60Z", true},
        {"2024-02-29T08:00:00Z", true},
        {"2026-03-09t12:00:00z", true},
        {"2026-03-09 12:00:00Z", true},
        {"2026-03-09T12:00:00+05:30", true},
        {"2026-03-09T12:00:00Z[UTC]", true},
        {"2025-02-29T08:00:00Z", false},
        {"2026-13-01T12:00:00Z", false},
        {"2026-00-01T12:00:00Z", false},
        {"2026-03-00T12:00:00Z", false},
        {"2026-03-09T24:00:00Z", false},
        {"2026-03-09T12:60:00Z", false},
        {"2026-03-09T12:00:61Z", false},
        {"2026-03-09T12:00:00.Z", false},
        {"2026-03-09T12:00:00.1aZ", false},
        {"2026-03-09T12:00:00ZZ", false},
        {"2026-03-09T12:00:0aZ", false},
        {"2026-3-09T12:00:00Z", false},
        {"2026/03/09T12:00:00Z", false},
        {" 2026-03-09T12:00:00Z", false},
        {"2026-03-09T12:00:00", false},
        {"Z", false},
    };
    const auto day = std::chrono::year(2026) / std::chrono::March / 9;
    // Puts every instant at noon on one day, whatever it is. Whether a card appears then depends
    // only on whether the text could be read.
    const ToLocal noon = [day](const Instant&) {
        return LocalTime{.date = day, .hour = 12, .minute = 0};
    };
    for (const auto& [text, valid] : rows) {
        SCOPED_TRACE(text);
        std::vector<sync::AuditJson> events{event({"member.left"})};
        events.back().created_at = text;
        const auto expected = parse_offset_date_time(text);
        // Checks the general reader against the table first. Without this, both readers could be
        // wrong in the same way and still agree below.
        ASSERT_EQ(expected.has_value(), valid);
        const auto days = activity_days(events, day, noon);
        ASSERT_EQ(days.size(), valid ? 1u : 0u);
        if (valid) {
            // Compares the whole instant, so a fraction such as .123456 or a time before 1970 has
            // to match as well.
            EXPECT_EQ(days.front().first, *expected);
        }
    }
    // Every byte at every place of the server's form: read exactly as the general reader reads it.
    const std::string plain = "2026-03-09T12:34:56Z";
    // Tries 20 places with 256 byte values each, 5120 texts in all. They include zero bytes and
    // bytes above 127, which the string carries by its length.
    for (std::size_t place = 0; place < plain.size(); ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = plain;
            text[place] = static_cast<char>(byte);
            std::vector<sync::AuditJson> events{event({"member.left"})};
            events.back().created_at = text;
            const auto expected = parse_offset_date_time(text);
            const auto days = activity_days(events, day, noon);
            // The message gives the byte as a number, since the text itself may not be printable.
            // ASSERT ends the test at the first mismatch instead of reporting thousands.
            ASSERT_EQ(days.size(), expected ? 1u : 0u) << "byte " << byte << " at " << place;
            if (expected) {
                ASSERT_EQ(days.front().first, *expected) << "byte " << byte << " at " << place;
            }
        }
    }
}

}  // namespace
}  // namespace vorlamen::settings::space
