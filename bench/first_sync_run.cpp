// The first push of a large new vault against the dev server, end to end: the server started on
// a file database, an account signed up and signed in, N items of the benchmarks' mix saved the
// way an import saves them, then one `push_changes` timed until it returns. Prints the items the
// server accepted, the seconds and the items per second; exits 1 when not every item was
// delivered or any stayed pending.
//
//     first_sync_run [N]    (10000 by default)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_item_mix.h"
#include "sync/account/sign_in.h"
#include "sync/engine/sync_push.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/testing/store_fixture.h"

namespace {

using namespace vorlamen;

int fail(const char* step, const std::string& why) {
    std::fprintf(stderr, "first_sync_run: %s: %s\n", step, why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    vault::testing::TempDir dir;
    auto server =
        sync::testing::DevServer::start({"--db", (dir.path() / "server.sqlite").string()});
    if (!server) {
        return fail("dev server", "did not start");
    }
    auto api = sync::ApiClient::create(server->url(), std::nullopt);
    if (!api) {
        return fail("client", api.error().debug());
    }
    auto account =
        sync::testing::create_account(*api, *server, "ana@example.test", "correct horse");
    if (!account) {
        return fail("sign-up", account.error().debug());
    }
    auto signed_in = sync::testing::sign_in(*api, *account, "correct horse", account->device);
    if (!signed_in) {
        return fail("sign-in", signed_in.error().debug());
    }
    const auto path = dir.path() / "vault.sqlite";
    if (!vault::create_vault_file(path)) {
        return fail("vault", "no file");
    }
    auto store = vault::finish_create(
        vault::VaultStore::create(
            path, sync::account_row_from_server(signed_in->account, account->device.id),
            signed_in->keyset),
        path);
    if (!store) {
        return fail("vault", store.error().debug());
    }
    if (auto saved = vault::save_new_item_to_space(*store, bench::item_mix(count), std::nullopt);
        !saved) {
        return fail("save", saved.error().debug());
    }
    sync::SharedVault shared(std::move(*store));
    sync::SyncReport report;
    const std::string token(signed_in->session.token.view());
    const auto started = std::chrono::steady_clock::now();
    auto pushed =
        sync::push_changes(shared, {*api, token, {}, signed_in->account.identity_epoch}, report);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!pushed) {
        return fail("push", pushed.error().debug());
    }
    auto guard = shared.lock();
    if (!guard) {
        return fail("lock", guard.error().debug());
    }
    auto left = vault::count_pending(guard->store());
    if (!left) {
        return fail("pending", left.error().debug());
    }
    std::printf("%zu items: %llu pushed, %llu failed, %llu pending, %.2f s, %.1f items/s\n", count,
                static_cast<unsigned long long>(report.pushed),
                static_cast<unsigned long long>(report.failed),
                static_cast<unsigned long long>(*left), seconds,
                static_cast<double>(report.pushed) / seconds);
    return report.pushed == count && *left == 0 ? 0 : 1;
}
