// Building the move view and committing a move for 10,000 items of a vault holding 3,000 of them
// in 20 signed spaces, beside the reads they cannot do without: one `stored_spaces` listing and a
// `read_server_item` per item under one hold of the vault. Target: within 1.3x. The reading of
// every item with a listing of the spaces of its own is timed beside it, without a target, for
// 1,000 items.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "command/details/move_to/move_to_space.h"
#include "paired_timing.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/records/shared_vault.h"
#include "sync_bench_items.h"
#include "vault/base/item_id.h"
#include "vault/crypto/statements.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;
using command::details::move_to::MoveToSpace;
using command::details::move_to::MoveToSpaceController;

// Fills one vault and times three benchmarks against it. The fixture is made on the first request
// and then shared, so no benchmark may leave the vault changed for the next. Every iteration runs
// the timed work, then the plain reads as its baseline, and checks the results of both, so a run
// that did less work than expected ends with an error instead of a good figure. The counts below
// feed the fixture and the checks alike.
constexpr std::size_t item_count = 10'000;
constexpr std::size_t in_spaces = 3'000;
// Has to divide in_spaces evenly, since the commit check takes in_spaces / space_count as the
// number of items in the chosen space: 3,000 / 20 = 150.
constexpr std::size_t space_count = 20;
// Must not exceed item_count, because this many ids are cut from the front of the full list by
// iterator.
constexpr std::size_t listed_per_item = 1'000;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "move_view_vaults";

struct MoveVault {
    std::shared_ptr<sync::SharedVault> shared;
    std::vector<vault::ItemId> ids;

    MoveVault() {
        std::filesystem::create_directories(bench_dir);
        const vault::SecretBytes unlock_key(vault::key_bytes);
        vault::VaultStore store = bench::fresh_vault(
            bench_dir / "moves.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes));
        const vault::IdBytes account_id = store.account().id;
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");

        std::vector<sync::SpaceJson> spaces;
        for (std::size_t i = 0; i < space_count; ++i) {
            sync::SpaceJson space;
            space.id = vault::new_item_id().bytes();
            space.name = "Space " + std::to_string(i);
            space.role = "member";
            space.key_epoch = 1;
            const vault::SecretBytes secret(vault::key_bytes);
            const vault::PublicKey public_key =
                vault::x25519_public_key(vault::KeyView(secret.data(), vault::key_bytes));
            space.public_key.assign(public_key.begin(), public_key.end());
            // The signed statement covers the space id, epoch 1 and the public key, so all three
            // must equal what this entry stores. The account's own key signs, which is why
            // signed_by names the account.
            const vault::Signature signed_key = vault::sign_statement(
                keyset.signing_key, vault::org_public_key_transcript(space.id, 1, public_key));
            space.public_key_signature.assign(signed_key.begin(), signed_key.end());
            space.signed_by = account_id;
            spaces.push_back(std::move(space));
        }
        // The spaces are passed without being moved from, because the item loop below still takes
        // the owner ids from them.
        bench::check(sync::store_circles(store, spaces, {}), "store_circles");

        // One transaction spans the writes of all 10,000 items and their server rows, so they are
        // committed together rather than one by one.
        auto transaction = must(store.transaction(), "transaction");
        for (std::size_t i = 0; i < item_count; ++i) {
            vault::Item item = bench::mixed_item(i);
            bench::check(vault::save_item(store, item), "save_item");
            ids.push_back(item.id);
            vault::ServerItemRow row;
            row.id = item.id;
            row.version = 1;
            row.key_epoch = 1;
            row.ciphertext = vault::Bytes{1};
            row.author = account_id;
            // The signatures and the wrapped key are fixed fill bytes that no key produced, so
            // these rows suit paths that read ownership, not ones that verify or unwrap.
            row.signature.fill(0x55);
            row.permission = vault::ItemPermission::Manage;
            row.level = vault::ItemPermission::Manage;
            row.item_key_epoch = 1;
            row.grantee_key_epoch = 1;
            row.wrapped_key.enc.fill(0x11);
            row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
            row.granted_by = account_id;
            row.access_signature.fill(0x66);
            row.updated_at = 1;
            // The first 3,000 items go round the spaces in turn: items 0 and 20 land in space 0,
            // item 2,999 in space 19, which gives 150 to each. Items from 3,000 on belong to the
            // account itself.
            row.owner = i < in_spaces ? vault::ItemOwner{vault::ItemOwner::Kind::Space,
                                                         spaces[i % space_count].id}
                                      : vault::ItemOwner{vault::ItemOwner::Kind::User, account_id};
            row.grantee = {vault::ItemGrantee::Kind::User, account_id};
            bench::check(vault::upsert_server_item(store, row, true), "upsert_server_item");
        }
        bench::check(transaction.commit(), "commit");
        shared = std::make_shared<sync::SharedVault>(std::move(store));
    }
};

// The static is filled on the first call and kept until the program ends. Each benchmark calls
// this before its loop, so the filling is never timed.
MoveVault& move_vault() {
    static MoveVault made;
    return made;
}

// The reads a move view needs at the least: one listing, one server row per item.
std::size_t direct_reads(sync::SharedVault& shared, const std::vector<vault::ItemId>& ids) {
    // The guard lives until the function returns, so the listing and all the row reads share one
    // hold.
    auto guard = must(shared.lock(), "lock");
    auto spaces = must(sync::stored_spaces(guard.store()), "stored_spaces");
    std::size_t placed = 0;
    for (const vault::ItemId& id : ids) {
        auto row = must(vault::read_server_item(guard.store(), id), "read_server_item");
        // The condition covers the whole `row && ...` test, so an item without a server row adds 0
        // and shows up as a shortfall in the caller's check.
        placed += row && row->owner.kind == vault::ItemOwner::Kind::Space ? 1 : 0;
    }
    benchmark::DoNotOptimize(spaces);
    return placed;
}

void BuildMoveView(benchmark::State& state) {
    MoveVault& v = move_vault();
    PairedTiming timing;
    for (auto _ : state) {
        // Declared outside the timed lambda, so destroying the finished view at the end of the
        // iteration is not counted.
        std::optional<MoveToSpace> built;
        timing.measured([&] { built = MoveToSpace::make(*v.shared, v.ids, nullptr); });
        // Expects 21 targets, one more than the 20 spaces, and a mixed selection, since the items
        // lie in the spaces and with the account.
        if (!built || built->targets.size() != space_count + 1 || !built->mixed) {
            state.SkipWithError("the view was not built as expected");
            return;
        }
        std::size_t placed = 0;
        timing.baseline([&] { placed = direct_reads(*v.shared, v.ids); });
        if (placed != in_spaces) {
            state.SkipWithError("the direct reads missed items");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "make", "direct_reads");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
// With manual time the library counts the time set by hand, not the loop's wall time, which also
// holds the baseline and the checks.
BENCHMARK(BuildMoveView)->Unit(benchmark::kMillisecond)->UseManualTime();

// The view is built and the target chosen once, before the loop. The same controller then commits
// in every iteration, so a commit must leave it able to give the same answer again.
void CommitMove(benchmark::State& state) {
    MoveVault& v = move_vault();
    auto built = MoveToSpace::make(*v.shared, v.ids, nullptr);
    if (!built) {
        state.SkipWithError("no view");
        return;
    }
    MoveToSpaceController controller(std::move(*built),
                                     command::details::move_to::vault_place_reader(v.shared));
    (void)controller.choose(2);
    PairedTiming timing;
    for (auto _ : state) {
        std::size_t requests = 0;
        timing.measured([&] {
            const auto event = controller.commit_move();
            const auto* many =
                std::get_if<command::details::move_to::MoveEvent::MoveMany>(&event.value);
            // Any event other than MoveMany counts as 0 requests and so fails the check below.
            requests = many != nullptr ? many->requests.size() : 0;
        });
        // Every item but those already in the chosen space.
        if (requests != item_count - in_spaces / space_count) {
            // 150 items are already in the chosen space, so 10,000 - 150 = 9,850 requests are due.
            // This holds only while the choice made above is a space: the account's own place
            // already has 7,000 items and would give 3,000.
            state.SkipWithError("the commit left out the wrong items");
            return;
        }
        std::size_t placed = 0;
        timing.baseline([&] { placed = direct_reads(*v.shared, v.ids); });
        // Also shows that committing only produces requests: had the moves been written to the
        // vault, all 10,000 items would now count as placed.
        if (placed != in_spaces) {
            state.SkipWithError("the direct reads missed items");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "commit_move", "direct_reads");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(CommitMove)->Unit(benchmark::kMillisecond)->UseManualTime();

// Every item's place read with a listing of the spaces of its own, for 1,000 items; reported
// beside one listing for all of them.
void PlacesListedPerItem(benchmark::State& state) {
    MoveVault& v = move_vault();
    const std::vector<vault::ItemId> ids(v.ids.begin(), v.ids.begin() + listed_per_item);
    PairedTiming timing;
    for (auto _ : state) {
        std::size_t placed = 0;
        timing.measured([&] {
            // Held once around the loop, as in the baseline, so the two sides differ in the
            // listings, 1,000 against 1, and not in locking.
            auto guard = must(v.shared->lock(), "lock");
            for (const vault::ItemId& id : ids) {
                auto row = must(vault::read_server_item(guard.store(), id), "read_server_item");
                auto spaces = must(sync::stored_spaces(guard.store()), "stored_spaces");
                placed += row && row->owner.kind == vault::ItemOwner::Kind::Space ? 1 : 0;
                benchmark::DoNotOptimize(spaces);
            }
        });
        std::size_t direct = 0;
        timing.baseline([&] { direct = direct_reads(*v.shared, ids); });
        // The two counts are compared with each other, not with in_spaces: the first 1,000 items
        // all belong to spaces, so both should be 1,000.
        if (placed != direct) {
            state.SkipWithError("the two readings disagree");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "listed_per_item", "listed_once");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(listed_per_item));
}
BENCHMARK(PlacesListedPerItem)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
