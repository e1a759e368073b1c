// The details page's model over a vault of 10,000 mixed items (stocked_vault.h) with one synced
// login of user name, password, code and site:
// - BuildModel: `build_details_model` with a shared review context, beside the reads it cannot
//   avoid: `read_item`, `item_trashed_at`, `read_server_item`, `SecurityState::load` and
//   `findings_for_item` (target: within 1.3x);
// - UncachedFlags: the action flags through an empty `ActionFlagsCache`, beside `read_item`,
//   `item_trashed_at` and `read_server_item` (target: within 1.2x);
// - CachedFlags: the same flags asked again at the same change count, beside the uncached read
//   (target: at most 0.02x): a guard that a repeat reads nothing;
// - CachedFlagsLookup: a batch of those repeats beside as many look-ups of the same id in a bare
//   hash map of the cache's own entry type (target: within 3x).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "bench_check.h"
#include "command/details/model/details_model.h"
#include "paired_timing.h"
#include "stocked_vault.h"
#include "vault/security/security_review.h"
#include "vault/security/security_state.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace vorlamen::bench {
namespace {

using command::details::ActionFlagsCache;
using command::details::ModelInputs;

constexpr std::size_t item_count = 10'000;
constexpr std::int64_t now_ms = 1'800'000'000'000;

struct Stock {
    std::filesystem::path folder;
    std::unique_ptr<vault::VaultStore> store;
    vault::ItemId login;
    vault::SecurityState state;
    std::unique_ptr<vault::ReviewContext> review;

    ~Stock() {
        review.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

vault::ServerItemRow server_row(const vault::ItemId& id, const vault::IdBytes& account) {
    vault::ServerItemRow row;
    row.id = id;
    row.version = 1;
    row.key_epoch = 1;
    row.ciphertext = vault::Bytes{1};
    row.author = account;
    row.signature.fill(0x55);
    row.permission = row.level = vault::ItemPermission::Manage;
    row.item_key_epoch = row.grantee_key_epoch = 1;
    row.wrapped_key.enc.fill(0x11);
    row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
    row.granted_by = account;
    row.access_signature.fill(0x66);
    row.updated_at = 1'700'000'000'000;
    row.owner = {vault::ItemOwner::Kind::User, account};
    row.grantee = {vault::ItemGrantee::Kind::User, account};
    row.access_count = 2;
    return row;
}

void fill(Stock& s) {
    s.folder = std::filesystem::temp_directory_path() /
               ("vorlamen-details-model-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s.folder);
    const SyncAccount account;
    s.store = std::make_unique<vault::VaultStore>(
        stocked_copy(account, s.folder / "vault.sqlite", item_count));
    vault::Item login = mixed_item(1);
    vault::Login fields;
    fields.username = vault::SecretString("ana@example.com");
    fields.password = vault::SecretString("correct horse battery staple 9!");
    fields.urls = {vault::SecretString("https://bank.example.com/")};
    login.content = vault::ItemContent(std::move(fields));
    login.title = vault::SecretString("Bank");
    check(vault::save_item(*s.store, login), "save_item");
    check(vault::upsert_server_item(*s.store, server_row(login.id, s.store->account().id), true),
          "upsert_server_item");
    s.login = login.id;
    s.state = vault::SecurityState::load(*s.store);
    s.review = std::make_unique<vault::ReviewContext>(
        vault::ReviewContext::build(s.state.salt.view(), vault::list_live_items(*s.store)));
}

Stock& stock() {
    static Stock made;
    static const bool filled = (fill(made), true);
    (void)filled;
    return made;
}

void BM_BuildModel(benchmark::State& state) {
    Stock& s = stock();
    ModelInputs inputs;
    inputs.review = s.review.get();
    inputs.now_ms = now_ms;
    PairedTiming timing;
    for (auto _ : state) {
        bool built = true;
        timing.measured([&] {
            auto model = command::details::build_details_model(*s.store, s.login, inputs);
            built = model.has_value();
            benchmark::DoNotOptimize(model);
        });
        if (!built) {
            state.SkipWithError("build_details_model failed");
            return;
        }
        timing.baseline([&] {
            auto item = vault::read_item(*s.store, s.login);
            benchmark::DoNotOptimize(vault::item_trashed_at(*s.store, s.login));
            benchmark::DoNotOptimize(vault::read_server_item(*s.store, s.login));
            const vault::SecurityState loaded = vault::SecurityState::load(*s.store);
            if (item) {
                benchmark::DoNotOptimize(
                    vault::findings_for_item(loaded, *item, *s.review, now_ms));
            }
        });
        timing.next(state);
    }
    timing.report(state, "model", "reads");
}
BENCHMARK(BM_BuildModel)->UseManualTime();

std::optional<command::details::ItemActionFlags> flags_through(ActionFlagsCache& cache, Stock& s) {
    return cache.flags(s.store.get(), s.store->change_count(), s.login,
                       [&s](const vault::ItemId& id) {
                           return command::details::read_item_facts(*s.store, id, std::nullopt);
                       });
}

void BM_UncachedFlags(benchmark::State& state) {
    Stock& s = stock();
    PairedTiming timing;
    for (auto _ : state) {
        bool read = true;
        timing.measured([&] {
            ActionFlagsCache cache;
            read = flags_through(cache, s).has_value();
        });
        if (!read) {
            state.SkipWithError("the flags were not read");
            return;
        }
        timing.baseline([&] {
            benchmark::DoNotOptimize(vault::read_item(*s.store, s.login));
            benchmark::DoNotOptimize(vault::item_trashed_at(*s.store, s.login));
            benchmark::DoNotOptimize(vault::read_server_item(*s.store, s.login));
        });
        timing.next(state);
    }
    timing.report(state, "flags", "three_reads");
}
BENCHMARK(BM_UncachedFlags)->UseManualTime();

void BM_CachedFlags(benchmark::State& state) {
    Stock& s = stock();
    ActionFlagsCache cache;
    if (!flags_through(cache, s)) {
        state.SkipWithError("the flags were not read");
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { benchmark::DoNotOptimize(flags_through(cache, s)); });
        timing.baseline([&] {
            ActionFlagsCache fresh;
            benchmark::DoNotOptimize(flags_through(fresh, s));
        });
        timing.next(state);
    }
    timing.report(state, "cached", "uncached");
}
// Fixed iterations: the cached side takes nanoseconds, so growing them until it fills the minimum
// time would run the uncached side for hours.
BENCHMARK(BM_CachedFlags)->UseManualTime()->Iterations(iterations(2000));

// Look-ups per turn: one takes nanoseconds, so a batch keeps the clock reads small beside it.
constexpr int lookup_batch = 1000;

void BM_CachedFlagsLookup(benchmark::State& state) {
    Stock& s = stock();
    ActionFlagsCache cache;
    const std::optional<command::details::ItemActionFlags> flags = flags_through(cache, s);
    if (!flags) {
        state.SkipWithError("the flags were not read");
        return;
    }
    std::unordered_map<vault::ItemId, std::optional<command::details::ItemActionFlags>,
                       vault::RandomlyKeyedHash>
        bare;
    bare.emplace(s.login, flags);
    time_in_turns(
        state, "cached",
        [&] {
            for (int i = 0; i < lookup_batch; ++i) {
                benchmark::DoNotOptimize(flags_through(cache, s));
            }
        },
        "bare_map",
        [&] {
            for (int i = 0; i < lookup_batch; ++i) {
                const auto found = bare.find(s.login);
                std::optional<command::details::ItemActionFlags> copy =
                    found != bare.end() ? found->second : std::nullopt;
                benchmark::DoNotOptimize(copy);
            }
        });
}
BENCHMARK(BM_CachedFlagsLookup)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlamen::bench
