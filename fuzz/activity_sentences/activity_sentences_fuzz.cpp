// A page of a space's log as the server may send it, read strictly, then told as sentences and
// grouped by day, against a fixed loaded space, a locked vault (no item titles) and a
// translation table some of whose texts hold unclosed or unknown placeholders. Every shown event
// gives at least one part, the same told alone or within its page, and the parts joined are the
// text drawn; nothing crashes. The times and item ids read as the general readers read them.
// The page read is the page the text holds: written back as JSON it reads the same, and a second,
// plain JSON parse of the text finds each event's strings and its "details" where the reader put
// them.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/texts/instant.h"
#include "audit_page_model.h"
#include "fuzz_check.h"
#include "settings/space/activity_log.h"
#include "settings/space/activity_sentences.h"
#include "sync/spaces/space_audit.h"
#include "vault/item_reader/uuid_text.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::settings::space;

vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[15] = n;
    return id;
}

LoadedSpace fixed_space() {
    LoadedSpace space;
    space.name = "Acme";
    for (std::uint8_t n = 1; n <= 3; ++n) {
        SpaceMember member;
        member.user_id = id_of(n);
        member.email = "m" + std::to_string(n) + "@example.com";
        if (n != 2) {
            member.name = "Member " + std::to_string(n);
        }
        space.members.push_back(member);
    }
    space.groups.push_back({.name = "Finance", .member_ids = {id_of(1)}, .group_id = id_of(10)});
    return space;
}

// The real texts, but a few broken the ways a translation can be.
std::string broken_table(std::string_view key) {
    if (key == "spaces.activity.sentences.group.created") {
        return "%{actor} made %{group";
    }
    if (key == "spaces.activity.sentences.member.left") {
        return "%{nobody}%{actor}%{}%{";
    }
    if (key == "spaces.activity.sentences.item.shared") {
        return "";
    }
    return current_text(key);
}

std::optional<LocalTime> in_utc(settings::Instant instant) {
    using namespace std::chrono;
    // Outside what a calendar date holds, the event is not shown.
    if (instant.seconds < -62135596800 || instant.seconds > 253402300799) {
        return std::nullopt;
    }
    const sys_seconds at{seconds(instant.seconds)};
    const auto day = floor<days>(at);
    const auto time = hh_mm_ss(at - day);
    return LocalTime{.date = year_month_day(day),
                     .hour = static_cast<int>(time.hours().count()),
                     .minute = static_cast<int>(time.minutes().count())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const LoadedSpace space = fixed_space();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto page = sync::read_audit_list_json(text);
    if (!page) {
        return 0;
    }
    // The page read is the page the text holds.
    fuzz::require(fuzz::audit_page_reads_back(*page));
    fuzz::require(fuzz::audit_page_agrees(text, *page));
    const ItemTitles titles;  // the vault is locked
    const TextLookup lookup = &broken_table;
    const auto days =
        activity_days(page->events, std::chrono::year(2026) / std::chrono::March / 9, &in_utc);
    // The page's sentences, built in one call, are each event's own.
    const PageSentences sentences = activity_sentences(page->events, space, titles, lookup);
    fuzz::require(sentences.size() == page->events.size());
    std::vector<bool> shown(page->events.size(), false);
    for (const ActivityDay& day : days) {
        fuzz::require(!day.rows.empty());
        fuzz::require(day.first == settings::parse_offset_date_time(
                                       page->events[day.rows.front().event].created_at));
        for (const ActivityRow& row : day.rows) {
            fuzz::require(row.event < page->events.size());
            shown[row.event] = true;
            fuzz::require(row.time.size() == 5 && row.time[2] == ':');
            const auto parts = activity_sentence(page->events[row.event], space, titles, lookup);
            fuzz::require(!parts.empty());
            std::string drawn;
            for (const SentencePart& part : parts) {
                drawn.append(part.text);
            }
            fuzz::require(drawn == joined_text(parts));
            fuzz::require(sentences.parts(row.event) == parts);
        }
    }
    const auto named = named_items(page->events);
    for (std::size_t i = 0; i < page->events.size(); ++i) {
        const sync::AuditJson& event = page->events[i];
        const auto at = settings::parse_offset_date_time(event.created_at);
        fuzz::require(shown[i] == (at && in_utc(*at)));
        if (event.target_type == "item" && event.target_id) {
            const auto id = vault::parse_uuid_text(*event.target_id);
            fuzz::require(!id || std::ranges::find(named, id->bytes()) != named.end());
        }
    }
    fuzz::require(named.size() <= page->events.size());
    for (const ActivityCategory& category : activity_categories) {
        fuzz::require(!activity_category_label(category.word, lookup).empty());
    }
    return 0;
}
