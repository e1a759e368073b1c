// The security review's groups over 10,000 alerts with mixed-script labels (Latin, Greek with a
// final sigma, Cyrillic, CJK, accented and empty): each label lower-cased and the alerts grouped
// by kind then lower-cased bytes, timed in turns beside one ICU u_strToLower per label (UTF-8 in
// and out through UTF-16) and a std::stable_sort by (kind, bytes) of the same indices (target:
// within 1.5x).
// The review's refresh over the 10,000-item vault of security_review_vault.h with a list entry
// per item: the pass into plain entries, then the model's filter, labels, groups and rows, timed
// in turns beside the vault core's pass alone (target: within 1.1x).
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "bench_check.h"
#include "command/entries/testing/plain_entries.h"
#include "command/security_list/model/review_model.h"
#include "paired_timing.h"
#include "security_review_vault.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::security_list;

constexpr std::size_t alert_count = 10'000;

struct Alerts {
    std::vector<SecurityEntry> entries;
    std::vector<std::string> labels;
};

Alerts make_alerts() {
    constexpr std::array<std::string_view, 7> stems{"Bank ",
                                                    "\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3 ",
                                                    "\xD0\x91\xD0\xB0\xD0\xBD\xD0\xBA ",
                                                    "\xE9\x8A\x80\xE8\xA1\x8C ",
                                                    "Caf\xC3\xA9 ",
                                                    "ZEBRA ",
                                                    ""};
    Alerts alerts;
    alerts.entries.reserve(alert_count);
    alerts.labels.reserve(alert_count);
    for (std::size_t i = 0; i < alert_count; ++i) {
        std::array<std::uint8_t, vault::item_id_bytes> id{};
        id[14] = std::uint8_t(i >> 8);
        id[15] = std::uint8_t(i);
        SecurityEntry entry;
        entry.kind = FindingKind((i * 7) % 5);
        entry.item_id = vault::ItemId(id);
        entry.ignored = i % 11 == 0;
        alerts.entries.push_back(entry);
        const std::string_view stem = stems[i % stems.size()];
        alerts.labels.push_back(
            stem.empty() ? std::string() : std::string(stem) + std::to_string((i * 7919) % 10007));
    }
    return alerts;
}

// The floor: ICU's own lowering of each label, then a stable sort of the not-ignored indices.
std::size_t icu_lower_and_sort(const Alerts& alerts) {
    std::vector<std::string> keys;
    keys.reserve(alerts.labels.size());
    std::vector<UChar> wide(512);
    std::vector<UChar> lowered(512);
    for (const std::string& label : alerts.labels) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t wide_length = 0;
        u_strFromUTF8(wide.data(), int32_t(wide.size()), &wide_length, label.data(),
                      int32_t(label.size()), &status);
        const int32_t lowered_length = u_strToLower(lowered.data(), int32_t(lowered.size()),
                                                    wide.data(), wide_length, "", &status);
        std::string key(std::size_t(lowered_length) * 3, '\0');
        int32_t key_length = 0;
        u_strToUTF8(key.data(), int32_t(key.size()), &key_length, lowered.data(), lowered_length,
                    &status);
        key.resize(std::size_t(key_length));
        if (U_FAILURE(status)) {
            vorlamen::bench::fail("u_strToLower", u_errorName(status));
        }
        keys.push_back(std::move(key));
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < alerts.entries.size(); ++i) {
        if (!alerts.entries[i].ignored) {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (alerts.entries[a].kind != alerts.entries[b].kind) {
            return alerts.entries[a].kind < alerts.entries[b].kind;
        }
        return keys[a] < keys[b];
    });
    return order.size();
}

void BM_ReviewGroups10000(benchmark::State& state) {
    const Alerts alerts = make_alerts();
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        std::size_t grouped = 0;
        timing.measured([&] {
            std::vector<vault::SecretString> keys;
            keys.reserve(alerts.labels.size());
            for (const std::string& label : alerts.labels) {
                keys.push_back(vault::to_lower_case(label));
            }
            std::vector<std::string_view> views;
            views.reserve(keys.size());
            for (const vault::SecretString& key : keys) {
                views.push_back(key.view());
            }
            const std::vector<ReviewGroup> groups = review_groups(alerts.entries, views);
            for (const ReviewGroup& group : groups) {
                grouped += group.entries.size();
            }
            benchmark::DoNotOptimize(groups.data());
        });
        std::size_t sorted = 0;
        timing.baseline([&] { sorted = icu_lower_and_sort(alerts); });
        if (grouped != sorted) {
            state.SkipWithError("the groups and the sort disagree");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "groups", "icu_lower_and_sort");
    state.SetItemsProcessed(state.iterations() * std::int64_t(alert_count));
}
BENCHMARK(BM_ReviewGroups10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefreshJob10000(benchmark::State& state) {
    namespace fixture = vorlamen::bench::security_review;
    vault::VaultStore& store = *fixture::vault("security_list_bench_data").store;
    // One list entry per item, as the command window's reload gives them; the listing also warms
    // the item cache.
    auto items = vault::list_items(store, vault::ItemFilter::Live);
    if (!vorlamen::bench::succeeded(state, items, "list_items")) {
        return;
    }
    std::vector<command::testing::PlainEntry> plain;
    plain.reserve(items->size());
    for (const vault::SharedItem& item : *items) {
        command::testing::PlainEntry entry = command::testing::plain_entry(
            std::string(item->title.view()), std::uint8_t(item->content.kind()));
        entry.fields.id = item->id;
        plain.push_back(std::move(entry));
    }
    ReviewModel model;
    model.set_list_entries(ListEntries(command::testing::entry_list_of(plain)));
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            model.apply_pass(review_pass(store, fixture::review_now));
            benchmark::DoNotOptimize(model.rows().data());
        });
        std::size_t shown = 0;
        timing.baseline([&] { shown = fixture::review_pass(store); });
        const auto kept = std::count_if(model.entries().begin(), model.entries().end(),
                                        [](const SecurityEntry& entry) { return !entry.ignored; });
        if (std::size_t(kept) != shown) {
            state.SkipWithError("the refresh and the pass disagree");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "refresh", "pass");
    state.SetItemsProcessed(state.iterations() * std::int64_t(fixture::item_count));
}
BENCHMARK(BM_RefreshJob10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
