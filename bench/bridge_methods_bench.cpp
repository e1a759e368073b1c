// The extension's search over 10,000 items of the command window's mix, through `handle` with its
// reply written: with the summary cache warm, against the command window's own rebuild of the same
// query over an entry list of the same items; and after a save, which rebuilds the cache, against
// the uncached rule (listing, summarising and folding every item).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_check.h"
#include "bench_vault.h"
#include "bridge/handler_state.h"
#include "bridge/methods.h"
#include "bridge/request_entry.h"
#include "command/entries/sections.h"
#include "command_entries_mix.h"
#include "platform/user_verifier.h"
#include "sync/records/shared_vault.h"
#include "vault/base/search_fold.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace vorlamen::bench {
namespace {

// Makes one vault in a temporary folder on first use and times searches over it, each beside a
// baseline run in the same loop. Both benchmarks share that fixture, including its copies of the
// items, which the second benchmark changes as it goes. A search is a JSON call handed as bytes to
// `bridge::handle`, and the reply comes back as bytes. Vault work done outside `handle` takes the
// shared vault's lock within a block or lambda, so the lock is free again before the next search.
constexpr std::size_t item_count = 10'000;
constexpr std::string_view queries[] = {"git", "mail ex", "zzqx"};

vault::KeyView key() {
    // Static because the returned view only points at these bytes; a local buffer would be gone
    // when the caller used the view.
    static const vault::SecretBytes bytes(std::vector<std::uint8_t>(vault::key_bytes, 7));
    return vault::KeyView(bytes.data(), vault::key_bytes);
}

// An access row as sync leaves one: owned by the account, one person.
vault::ServerItemRow server_row(const vault::ItemId& id, const vault::IdBytes& account) {
    vault::ServerItemRow row;
    row.id = id;
    row.version = 1;
    row.key_epoch = 1;
    row.ciphertext = vault::Bytes{1};
    row.author = account;
    // The signatures and wrapped key are filler bytes; the row has only to be stored, and nothing
    // in this benchmark opens or verifies them.
    row.signature.fill(0x55);
    row.permission = row.level = vault::ItemPermission::Manage;
    row.item_key_epoch = row.grantee_key_epoch = 1;
    row.wrapped_key.enc.fill(0x11);
    row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
    row.granted_by = account;
    row.access_signature.fill(0x66);
    row.updated_at = 1700000000000;
    row.owner = {vault::ItemOwner::Kind::User, account};
    row.grantee = {vault::ItemGrantee::Kind::User, account};
    return row;
}

class NoEvents final : public bridge::BridgeEventSink {
  public:
    void send_bridge_event(bridge::BridgeEvent) override {}
};

// The vault, the handler state over it and the program's methods, made once.
struct Served {
    std::filesystem::path path;
    std::vector<vault::Item> items;
    std::shared_ptr<sync::SharedVault> vault;
    std::shared_ptr<bridge::HandlerState> state;
    std::unique_ptr<bridge::VaultMethods> methods;
    std::shared_ptr<const command::EntryList> list = entries_mix_list(item_count);

    Served() {
        // The process id keeps two runs at once apart. The database gets a folder of its own, so
        // the destructor can remove it by deleting the parent folder.
        path = std::filesystem::temp_directory_path() /
               ("vorlamen-bridge-methods-bench-" + std::to_string(::getpid())) / "vault.sqlite";
        vault::VaultStore store = fresh_vault(path, key());
        // Read before the store is moved into the shared vault below.
        const vault::IdBytes account = store.account().id;
        {
            // One transaction covers all the items, so filling the vault costs one commit rather
            // than one for each item. The block ends it before the store is moved.
            auto transaction = must(store.transaction(), "transaction");
            std::size_t i = 0;
            for (MixItem& mixed : entries_mix(item_count)) {
                check(vault::save_item(store, mixed.item), "save_item");
                if (mixed.trashed) {
                    check(vault::trash_item(store, mixed.item.id, mixed.trashed_at), "trash_item");
                }
                // Gives three items in every five a server row: i = 0, 1 and 2 get one, 3 and 4 do
                // not, 5 does again. Trashed items count in i like the others.
                if (i++ % 5 < 3) {
                    check(
                        vault::upsert_server_item(store, server_row(mixed.item.id, account), true),
                        "upsert_server_item");
                }
                // Moved last, since the calls above still read the item and its id.
                items.push_back(std::move(mixed.item));
            }
            check(transaction.commit(), "commit");
        }
        vault = std::make_shared<sync::SharedVault>(std::move(store));
        state = std::make_shared<bridge::HandlerState>(bridge::HandlerStateInit{
            [] { return true; }, std::make_shared<NoEvents>(), vault, {"Ctrl", "L"}});
        methods = std::make_unique<bridge::VaultMethods>(state->summaries(), nullptr);
    }
    // The destructor deletes the folder, so a copy would take the database away from the other
    // object.
    Served(const Served&) = delete;
    ~Served() {
        // The handler state was given a share of the vault, so it goes before the vault's own
        // pointer, and the folder goes after both. The error code overload keeps a failed removal
        // from throwing out of a destructor.
        state.reset();
        vault.reset();
        std::error_code ignored;
        std::filesystem::remove_all(path.parent_path(), ignored);
    }

    vault::SecretBytes search(std::string_view query) {
        // The query is pasted in unescaped, so it must hold no quote, backslash or control
        // character. "mail ex" gives {"id":1,"method":"search","query":"mail ex"}.
        const std::string call =
            R"({"id":1,"method":"search","query":")" + std::string(query) + R"("})";
        // A new entry for each call, so building it is part of the measured time.
        bridge::RequestEntry entry{*state, *methods, platform::no_user_verifier(), {}};
        return bridge::handle(entry, 1,
                              {reinterpret_cast<const std::uint8_t*>(call.data()), call.size()});
    }
};

Served& served() {
    // Built on the first call and kept until exit. The library may call a benchmark function
    // several times to settle its iteration count, and those calls must not fill the vault again.
    static Served made;
    return made;
}

void Search10k(benchmark::State& state) {
    Served& bench = served();
    const std::string_view query = queries[state.range(0)];
    command::ListLabels labels = command::ListLabels::for_current_locale();
    command::RebuildInput input;
    input.list = bench.list;
    input.search_text = query;
    input.labels = &labels;
    command::RebuildResult result;
    // One rebuild outside the timing, into the same result object that the timed rebuilds reuse,
    // so the baseline starts as warm as the search does.
    command::build_sections(input, result);
    const vault::SecretBytes first = bench.search(query);  // the cache warm, as after a search
    if (first.size() < 40) {
        fail("Search10k", "no reply");
    }
    PairedTiming timing;
    std::size_t bytes = 0;
    for (auto _ : state) {
        timing.measured([&] {
            vault::SecretBytes reply = bench.search(query);
            bytes = reply.size();
            benchmark::DoNotOptimize(reply.data());
        });
        timing.baseline([&] {
            command::build_sections(input, result);
            benchmark::DoNotOptimize(result.rows.data());
        });
        timing.next(state);
    }
    timing.report(state, "search", "rebuild");
    // Both counters hold the last round's sizes; query and items stay the same through the loop,
    // so one round stands for the rest.
    state.counters["reply_bytes"] = static_cast<double>(bytes);
    state.counters["rows"] = static_cast<double>(result.rows.size());
}

void SearchAfterChange(benchmark::State& state) {
    Served& bench = served();
    const std::string_view query = queries[state.range(0)];
    (void)bench.search(query);
    PairedTiming timing;
    std::size_t saved = 0;
    for (auto _ : state) {
        {
            auto guard = must(bench.vault->lock(), "lock");
            // Walks through the items and wraps round: with 10,000 of them, round 9,999 saves the
            // last and round 10,000 the first again.
            vault::Item& item = bench.items[saved++ % bench.items.size()];
            // The reference reaches the fixture's own copy, so the time keeps rising even when the
            // library calls this function again and `saved` restarts at 0. Each save therefore
            // writes a value that differs from the one this loop stored before.
            item.updated_at += 1;
            check(vault::save_item(guard.store(), item), "save_item");
        }
        // Starts after the save's block has closed, so neither the save nor its lock is in the
        // measured time.
        timing.measured([&] {
            vault::SecretBytes reply = bench.search(query);
            benchmark::DoNotOptimize(reply.data());
        });
        timing.baseline([&] {
            auto guard = must(bench.vault->lock(), "lock");
            vault::VaultStore& store = guard.store();
            // The same single snapshot the rebuild reads in, so the pair compares the work.
            auto snapshot = must(store.read_transaction(), "read_transaction");
            const auto icons = must(vault::list_site_icons(store), "list_site_icons");
            const auto items =
                must(vault::list_items(store, vault::ItemFilter::Live), "list_items");
            bridge::SummaryContext context{{&store, true}, &icons, nullptr, {}, nullptr};
            // Sums the folded lengths only to give the compiler a result it must keep; the
            // baseline never compares anything with the query.
            std::size_t folded = 0;
            for (const vault::SharedItem& item : items) {
                if (!bridge::is_visible_kind(item->content.kind())) {
                    continue;
                }
                const bridge::ItemSummary summary = bridge::summarize_item(*item, context);
                // Joins the fields with single spaces: title "Git", subtitle "ana" and tag "dev"
                // fold as "Git ana dev", with the addresses after them.
                std::string joined = summary.title + " " + summary.subtitle;
                for (const std::string& tag : summary.tags) {
                    joined += " " + tag;
                }
                for (const std::string& url : summary.urls) {
                    joined += " " + url;
                }
                folded += vault::fold_for_search(joined).size();
            }
            benchmark::DoNotOptimize(folded);
        });
        timing.next(state);
    }
    timing.report(state, "rebuilt", "uncached");
}

// DenseRange includes both ends, so this runs with 0, 1 and 2, the indexes of `queries`. A new
// query needs a wider range here.
BENCHMARK(Search10k)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SearchAfterChange)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlamen::bench
