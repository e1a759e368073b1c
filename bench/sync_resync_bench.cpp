// A full resync in which 600 manifest items differ from the vault's copies (`full_resync` into a
// fresh vault), against a loopback cpp-httplib server that answers each GET v1/items/{id} after
// 10 ms, beside a bare curl_multi loop with 6 transfers in flight doing the same 600 GETs (ideal:
// 600 x 10 ms / 6 = 1 s). Target: within 1.25x.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "loopback_server.h"
#include "sync/engine/full_resync.h"
#include "sync/records/shared_vault.h"
#include "sync_bench_items.h"

namespace {

using namespace vorlamen;
using bench::PairedTiming;

// Serves a manifest and 600 items from memory and fetches them all twice per iteration, first
// through sync::full_resync, then through plain libcurl. Served fills its strings and map before
// the server starts, and the handlers only read them afterwards, so the server threads need no
// lock. FullResync gives each iteration a new vault, while the server, the URLs and the six curl
// handles are reused. Both halves meet the same delay per item, so the ratio shows how well the
// resync keeps its requests overlapping.
constexpr std::size_t item_count = 600;
constexpr std::size_t in_flight = 6;
constexpr auto answer_delay = std::chrono::milliseconds(10);

const std::filesystem::path bench_dir = std::filesystem::current_path() / "sync_resync_vaults";

// The handlers capture this, so the object must stay at one address while the server runs;
// served() ensures that with a static.
struct Served {
    bench::SyncAccount account;
    std::string manifest;
    std::map<std::string, std::string> items;  // id text -> ItemResponse
    std::vector<std::string> ids;
    bench::LoopbackServer loopback;

    Served() {
        nlohmann::ordered_json listed = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < item_count; ++i) {
            bench::ServedItem served = bench::served_item(account, bench::mixed_item(i));
            const std::string id = sync::uuid_text(served.id.bytes());
            // The same id text goes into the manifest, the map key and the URL, so a lookup by
            // path finds the item.
            listed.push_back({{"id", id}, {"version", 1}});
            items.emplace(id, nlohmann::ordered_json{{"item", served.json}}.dump());
            ids.push_back(id);
        }
        manifest =
            nlohmann::ordered_json{
                {"cursor", 700}, {"items", listed}, {"records", nlohmann::ordered_json::array()}}
                .dump();
        // cpp-httplib keeps a worker on a connection while it stays alive, and the item handler
        // sleeps on that worker. With fewer workers than open connections, requests would queue
        // and the delay would no longer be 10 ms. The server takes ownership of the returned pool.
        loopback.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        loopback.server.Get("/v1/sync/manifest",
                            [this](const httplib::Request&, httplib::Response& response) {
                                response.set_content(manifest, "application/json");
                            });
        // The pattern accepts lower-case hex and hyphens only, so uuid_text has to produce that
        // form.
        loopback.server.Get(R"(/v1/items/([0-9a-f-]+))", [this](const httplib::Request& request,
                                                                httplib::Response& response) {
            std::this_thread::sleep_for(answer_delay);
            const auto found = items.find(request.matches[1].str());
            if (found == items.end()) {
                response.status = 404;
                response.set_content(R"({"error":"not_found"})", "application/json");
                return;
            }
            response.set_content(found->second, "application/json");
        });
        // Starts last, once the data and both routes are in place.
        loopback.start();
    }
    ~Served() { loopback.stop(); }
    std::string base() const { return loopback.base(); }
};

// Built on the first call, so the server doesn't start unless this benchmark runs.
Served& served() {
    static Served made;
    return made;
}

// libcurl's write callback. The data has no terminating zero, so the length is passed on, and
// returning anything but size * count would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void FullResync(benchmark::State& state) {
    Served& made = served();
    auto base = vault::parse_url(made.base());
    if (!bench::succeeded(state, base, "parse_url")) {
        return;
    }
    auto client = sync::ApiClient::create(*base, std::nullopt);
    if (!bench::succeeded(state, client, "ApiClient::create")) {
        return;
    }
    std::vector<std::string> urls;
    for (const std::string& id : made.ids) {
        // Joined without a slash, so base() must end in one.
        urls.push_back(made.base() + "v1/items/" + id);
    }
    // One list shared by all six handles. libcurl doesn't copy it, so it must outlive the
    // transfers and is freed after the handles.
    curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer session-token");
    std::vector<CURL*> easy(in_flight);
    for (CURL*& handle : easy) {
        handle = curl_easy_init();
    }
    // Sized once and never resized, because each running transfer holds a pointer to its string.
    std::vector<std::string> bodies(item_count);
    PairedTiming timing;
    for (auto _ : state) {
        // A new vault each time makes all 600 items differ again; a reused one would already hold
        // them. Creating it stays outside the timing.
        sync::SharedVault vault(made.account.fresh_vault(bench_dir / "resync.sqlite"));
        bool ok = false;
        timing.measured([&] {
            sync::SyncReport report;
            auto resynced = sync::full_resync(vault, *client, "session-token", report);
            // Checks both the returned result and the count of failures in the report.
            ok = bench::succeeded(state, resynced, "full_resync") && report.failed == 0;
        });
        if (!ok) {
            return;
        }
        timing.baseline([&] {
            // The multi handle owns the connection cache. Creating and destroying it inside the
            // timed part makes every turn pay for its own connections.
            CURLM* multi = curl_multi_init();
            std::vector<CURL*> idle = easy;
            std::size_t next = 0;
            std::size_t done = 0;
            const auto start = [&] {
                // Hands out URLs until no handle is idle or none are left. The first call starts
                // indices 0 to 5; later calls give each freed handle the next index.
                while (!idle.empty() && next < item_count) {
                    CURL* handle = idle.back();
                    idle.pop_back();
                    const std::size_t index = next++;
                    bodies[index].clear();
                    curl_easy_setopt(handle, CURLOPT_URL, urls[index].c_str());
                    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Vorlamen/0.0.0");
                    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
                    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
                    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
                    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bodies[index]);
                    curl_multi_add_handle(multi, handle);
                }
            };
            start();
            while (done < item_count) {
                int running = 0;
                curl_multi_perform(multi, &running);
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                    if (message->msg == CURLMSG_DONE) {
                        curl_multi_remove_handle(multi, message->easy_handle);
                        idle.push_back(message->easy_handle);
                        ++done;
                    }
                }
                // Refills before waiting, so that a finished transfer's slot isn't left empty
                // during the poll.
                start();
                // After the last transfer nothing would wake the poll, and it could add its full
                // 1000 ms to the baseline.
                if (done < item_count) {
                    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
                }
            }
            curl_multi_cleanup(multi);
        });
        timing.next(state);
    }
    for (CURL* handle : easy) {
        curl_easy_cleanup(handle);
    }
    curl_slist_free_all(headers);
    timing.report(state, "resync", "floor");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
// The count is fixed because each half takes at least about a second, so three iterations already
// run for six or more.
BENCHMARK(FullResync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
