// The backup state's two hot paths, each beside its baseline in the same run:
// - ReadAccountItems: one pass of the account-item loader over 10,000 live items, two of them
//   the account's own code items with server rows, beside listing the live items and reading
//   those two server rows, both over the store's warm cache of decrypted items;
// - RefreshUnchanged: the refresh after a round whose report equals the stored lists (200
//   invitations, 50 keeping requests, 10 code items whose keepers are current), beside copying
//   both lists and comparing them with ==.
//
// Its own main: a Qt application on the offscreen platform first.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "account/joining/account_items.h"
#include "account/keepers/account_code_items.h"
#include "bench_check.h"
#include "bench_vault.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "session/backup/account_items.h"
#include "session/backup/backup_state.h"
#include "session/backup/keeper_tasks.h"
#include "shared_fixture.h"
#include "vault/crypto/code_text.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;

constexpr int live_items = 10000;

vault::ItemId save_code_item(vault::VaultStore& store, std::uint8_t fill, std::string_view prefix) {
    std::array<std::uint8_t, vault::code_payload_bytes> bytes{};
    bytes.fill(fill);
    vault::Item item = bench::must(account::joining::make_account_code_item(
                                       store.account().email, "code", "",
                                       vault::format_secret_key(bytes, prefix), 1700000000000),
                                   "make_account_code_item");
    const vault::ItemId id = item.id;
    bench::check(vault::save_item(store, item), "save_item");
    vault::ServerItemRow row;
    row.id = id;
    row.version = 1;
    row.ciphertext = vault::Bytes{1};
    row.wrapped_key.ciphertext = vault::Bytes(48, 1);
    row.owner = vault::ItemOwner{vault::ItemOwner::Kind::User, store.account().id};
    row.access_count = 2;
    row.grantee = vault::ItemGrantee{vault::ItemGrantee::Kind::User, store.account().id};
    bench::check(vault::upsert_server_item(store, row, true), "upsert_server_item");
    return id;
}

// A vault of `live_items` live items: notes, and the account's two code items with server rows.
// Filled in one transaction, once for every run (shared_fixture.h).
std::filesystem::path code_items_fixture(vault::KeyView unlock_key) {
    return bench::shared_fixture("backup-code-items", live_items, 1, [&](const auto& filling) {
        vault::VaultStore store = bench::fresh_vault(filling, unlock_key);
        auto transaction = bench::must(store.transaction(), "transaction");
        for (int i = 0; i < live_items - 2; ++i) {
            vault::Item note;
            note.id = vault::new_item_id();
            note.title = vault::SecretString("note " + std::to_string(i));
            note.created_at = note.updated_at = 1700000000000;
            bench::check(vault::save_item(store, note), "save_item");
        }
        save_code_item(store, 1, vault::secret_key_prefix);
        save_code_item(store, 2, vault::recovery_code_prefix);
        bench::check(transaction.commit(), "commit");
    });
}

void ReadAccountItems(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "vorlamen-backup-bench";
    const vault::SecretBytes unlock_key(std::vector<std::uint8_t>(vault::key_bytes, 7));
    const vault::KeyView key(unlock_key.data(), vault::key_bytes);
    vault::VaultStore store =
        bench::copied_vault(code_items_fixture(key), dir / "vault.sqlite", key);
    // The code items are the only ones with server rows.
    std::vector<vault::ItemId> codes;
    for (const vault::ServerItemRow& row :
         bench::must(vault::list_server_items(store), "list_server_items")) {
        codes.push_back(row.id);
    }
    if (codes.size() != 2) {
        bench::fail("the fixture", "does not hold two code items");
    }

    // The first listing of an unlocked store opens every row and fills the store's cache of
    // decrypted items; every later one reads that cache. Listed once here, so both sides time
    // a warm cache instead of the first turn paying for opening all 10,000 rows.
    bench::check(vault::list_items(store, vault::ItemFilter::Live), "list_items");

    bench::PairedTiming timing;
    std::size_t found = 0;
    for (auto _ : state) {
        timing.measured([&] {
            auto listed = account::keepers::list_backup_code_items(store);
            bench::check(listed, "list_backup_code_items");
            found = listed->size();
        });
        timing.baseline([&] {
            auto live = vault::list_items(store, vault::ItemFilter::Live);
            bench::check(live, "list_items");
            for (const vault::ItemId& id : codes) {
                bench::check(vault::read_server_item(store, id), "read_server_item");
            }
            benchmark::DoNotOptimize(live);
        });
        timing.next(state);
    }
    if (found != codes.size()) {
        bench::fail("the pass", "did not find the two code items");
    }
    timing.report(state, "pass", "listing");
    state.counters["pass_us_per_item"] =
        timing.measured_seconds() * 1e6 / static_cast<double>(state.iterations()) / live_items;
    std::filesystem::remove_all(dir);
}
// A pass takes well under a millisecond: enough turns that one preemption on a shared machine
// does not decide a repetition.
BENCHMARK(ReadAccountItems)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);

vault::IdBytes id_of(int n) {
    vault::IdBytes id{};
    id[0] = static_cast<std::uint8_t>(n);
    id[1] = static_cast<std::uint8_t>(n >> 8);
    id[2] = 0xbe;
    return id;
}

sync::Backup reported_lists() {
    sync::Backup backup;
    for (int i = 0; i < 200; ++i) {
        sync::VerifiedBackupInvitation invitation;
        invitation.id = id_of(i);
        invitation.item = id_of(1000 + i % 10);
        invitation.email = "invitee" + std::to_string(i) + "@example.com";
        invitation.sent_at = "2026-01-01T00:00:00Z";
        if (i % 3 == 0) {
            sync::VerifiedPerson person;
            person.id = id_of(2000 + i);
            person.email = invitation.email;
            person.name = "Invitee " + std::to_string(i);
            invitation.person = person;
        }
        backup.invitations.push_back(std::move(invitation));
    }
    for (int i = 0; i < 50; ++i) {
        sync::KeptBackup request;
        request.from.id = id_of(3000 + i);
        request.from.email = "asker" + std::to_string(i) + "@example.com";
        request.id = id_of(4000 + i);
        request.agreed = i % 2 == 0;
        backup.keeping.push_back(std::move(request));
    }
    return backup;
}

void RefreshUnchanged(benchmark::State& state) {
    framework::AppContext context(*framework::Application::instance());
    backup::State stored = backup::empty_backup_state();
    for (int i = 0; i < 10; ++i) {
        const vault::IdBytes item = id_of(1000 + i);
        stored.account_items.push_back({item, 3, backup::CodeKind::RecoveryCode, true});
        stored.keepers[vault::ItemId(item)] =
            backup::KeeperEntry{{{"k@example.com", "Keeper", id_of(5000 + i)},
                                 {"l@example.com", std::nullopt, id_of(6000 + i)}},
                                std::nullopt,
                                3};
    }
    const sync::Backup report = reported_lists();
    stored.backup = report;
    stored.loaded = true;
    backup::set_backup_state(context, stored);
    int notified = 0;
    framework::Subscription counted =
        context.globals().observe<backup::State>([&](const backup::State&) { ++notified; });

    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { backup::refresh_backup_state(context, report); });
        timing.baseline([&] {
            const std::vector invitations = report.invitations;
            const std::vector keeping = report.keeping;
            const bool same = invitations == backup::backup_state(context).backup->invitations &&
                              keeping == backup::backup_state(context).backup->keeping;
            benchmark::DoNotOptimize(same);
        });
        timing.next(state);
    }
    if (notified != 0) {
        bench::fail("an unchanged refresh", "notified the observers");
    }
    timing.report(state, "refresh", "copy_compare");
}
BENCHMARK(RefreshUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    framework::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
