// Trust on first use of 10,000 identities beside raw SQLite on the same file system with the same
// pragmas: new ones (ours: read the contact, then insert it and queue the contacts change in one
// transaction; raw: the same insert and pending upsert in one transaction each), then the same
// identities again, unchanged (ours: read the contact and compare; beside one read_contact each).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "platform/random_bytes.h"
#include "raw_contacts.h"
#include "shared_fixture.h"
#include "sync/records/identities.h"
#include "sync/records/people.h"
#include "vault/base/item_id.h"
#include "vault/store/people_rows.h"

namespace {

using namespace vorlamen;

constexpr std::size_t identity_count = 10000;

// Random-looking ids from a fixed seed, so that the shared vault of remembered identities holds
// the ones every run compares against.
class SeededRandom final : public platform::RandomSource {
  public:
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        for (std::uint8_t& byte : out) {
            byte = static_cast<std::uint8_t>(engine_());
        }
        return {};
    }

  private:
    std::mt19937_64 engine_{20260101};
};

const std::vector<sync::VerifiedPerson>& identities() {
    static const std::vector<sync::VerifiedPerson> people = [] {
        SeededRandom random;
        std::vector<sync::VerifiedPerson> made;
        for (std::size_t i = 0; i < identity_count; ++i) {
            sync::VerifiedPerson person;
            person.id = vault::new_item_id(random).bytes();
            person.email = "person" + std::to_string(i) + "@example.test";
            person.identity_epoch = 1;
            person.encryption_public_key.fill(static_cast<std::uint8_t>(i));
            person.signing_public_key.fill(static_cast<std::uint8_t>(i >> 8));
            made.push_back(std::move(person));
        }
        return made;
    }();
    return people;
}

const std::filesystem::path bench_dir = std::filesystem::current_path() / "identities_vaults";

vault::VaultStore fresh_vault(const std::filesystem::path& path) {
    const vault::SecretBytes unlock_key(vault::key_bytes);
    return bench::fresh_vault(path, vault::KeyView(unlock_key.data(), vault::key_bytes));
}

// A copy at `path` of a vault that has remembered every identity once, as new. Filled in one
// transaction: the benchmarks time what they do with it, not its filling.
vault::VaultStore remembered_vault(const std::filesystem::path& path) {
    static const std::filesystem::path fixture =
        bench::shared_fixture("identities", identity_count, 1, [](const auto& filling) {
            vault::VaultStore store = fresh_vault(filling);
            auto transaction = bench::must(store.transaction(), "transaction");
            for (const sync::VerifiedPerson& person : identities()) {
                auto status = bench::must(sync::remember_person_identity(store, person),
                                          "remember_person_identity");
                if (status != sync::IdentityStatus::New) {
                    bench::fail("remember_person_identity", "an identity was not new");
                }
            }
            bench::check(transaction.commit(), "commit");
        });
    const vault::SecretBytes unlock_key(vault::key_bytes);
    return bench::copied_vault(fixture, path, vault::KeyView(unlock_key.data(), vault::key_bytes));
}

void remember_all(benchmark::State& state, vault::VaultStore& store, sync::IdentityStatus wanted) {
    for (const sync::VerifiedPerson& person : identities()) {
        auto status = sync::remember_person_identity(store, person);
        if (!bench::succeeded(state, status, "remember_person_identity")) {
            return;
        }
        if (*status != wanted) {
            state.SkipWithError("an identity was not remembered as expected");
            return;
        }
    }
}

void clear(vault::VaultStore& store) {
    bench::check(store.conn().execute("DELETE FROM contacts WHERE 1"), "clear contacts");
    bench::check(store.conn().execute("DELETE FROM pending WHERE 1"), "clear pending");
}

void RememberNewIdentities(benchmark::State& state) {
    vault::VaultStore store = fresh_vault(bench_dir / "new.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        clear(store);
        state.ResumeTiming();
        remember_all(state, store, sync::IdentityStatus::New);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(identity_count));
}
BENCHMARK(RememberNewIdentities)->Unit(benchmark::kMillisecond)->Iterations(1);

void RawSqliteTwoStatements(benchmark::State& state) {
    const auto path = bench_dir / "raw.sqlite";
    { vault::VaultStore store = fresh_vault(path); }
    bench::RawContacts raw(path);
    for (auto _ : state) {
        state.PauseTiming();
        raw.clear();
        state.ResumeTiming();
        for (const sync::VerifiedPerson& person : identities()) {
            raw.insert(person.id, person.email, person.identity_epoch, person.encryption_public_key,
                       person.signing_public_key);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(identity_count));
}
BENCHMARK(RawSqliteTwoStatements)->Unit(benchmark::kMillisecond)->Iterations(1);

void RememberUnchangedIdentities(benchmark::State& state) {
    vault::VaultStore store = remembered_vault(bench_dir / "unchanged.sqlite");
    for (auto _ : state) {
        remember_all(state, store, sync::IdentityStatus::Unchanged);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(identity_count));
}
BENCHMARK(RememberUnchangedIdentities)->Unit(benchmark::kMillisecond);

void ReadContactEach(benchmark::State& state) {
    vault::VaultStore store = remembered_vault(bench_dir / "read.sqlite");
    for (auto _ : state) {
        for (const sync::VerifiedPerson& person : identities()) {
            auto contact = vault::read_contact(store, person.id);
            if (!bench::succeeded(state, contact, "read_contact")) {
                return;
            }
            benchmark::DoNotOptimize(contact);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(identity_count));
}
BENCHMARK(ReadContactEach)->Unit(benchmark::kMillisecond);

}  // namespace
