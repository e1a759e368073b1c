// Reading item answers beside nlohmann's own parse of the same bytes: a list of 10,000 items, and
// an access list of 1,000 grants and 1,000 people. Items per second give the cost per record.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "sync/client/api_client.h"
#include "sync/records/item_access.h"
#include "sync/records/item_json.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"

namespace {

using namespace vorlamen;
using Json = nlohmann::ordered_json;

// Builds two large JSON texts once and times our readers and the plain parser over them in
// separate benchmarks. Each text sits in a function-local static, so a reader and its reference
// see identical bytes and the cost of building stays outside the loops. The two counts size the
// texts and also scale the reported rates, so changing one keeps both in step. A reader that fails
// ends its loop early, while the parser runs with exceptions off and its result is not checked.
constexpr int item_count = 10000;
constexpr int grant_count = 1000;

// Encodes a run of one repeated byte: b64(64, 6) is the text of 64 bytes that all hold 6. The size
// is what shapes the record; the content is filler.
std::string b64(std::size_t size, std::uint8_t fill) {
    return vault::encode_base64url(vault::Bytes(size, fill));
}

std::string new_id() {
    return vault::new_item_id().to_string();
}

// An item as the sync answer carries it: a sealed body of about a kilobyte and a wrapped key.
Json item_value() {
    // One id serves as owner, author and granter, so the item's fields agree with one another.
    const std::string author = new_id();
    // The ciphertext is 24 + 1024 + 16 = 1,064 bytes, about 1,420 characters once encoded, so it
    // makes up most of an item's text.
    return {{"id", new_id()},
            {"owner", {{"type", "user"}, {"id", author}, {"deleted", false}}},
            {"version", 12},
            {"keyEpoch", 2},
            {"ciphertext", b64(24 + 1024 + 16, 5)},
            {"authorId", author},
            {"signature", b64(64, 6)},
            {"updatedAt", "2024-03-01T12:00:00Z"},
            {"deletedAt", nullptr},
            {"rekeyPending", false},
            {"accessCount", 3},
            {"level", "edit"},
            {"access",
             {{"granteeType", "user"},
              {"granteeId", nullptr},
              {"permission", "edit"},
              {"itemKeyEpoch", 2},
              {"granteeKeyEpoch", 1},
              {"wrappedKey", b64(80, 7)},
              {"grantedBy", author},
              {"signature", b64(64, 8)}}}};
}

// The lambda runs on the first call and later calls return the same string, so callers may hold
// the reference for the whole run.
const std::string& item_list() {
    static const std::string text = [] {
        Json list = Json::array();
        // Ids are fresh for each item, while the ciphertext, key and signatures repeat.
        for (int i = 0; i < item_count; ++i) {
            list.push_back(item_value());
        }
        return list.dump();
    }();
    return text;
}

// Each pass of the loop adds one grant and the person it names under the same id, so the grantees
// in entries can all be found in people.
const std::string& access_list() {
    static const std::string text = [] {
        Json entries = Json::array();
        Json people = Json::array();
        for (int i = 0; i < grant_count; ++i) {
            const std::string person = new_id();
            // The first entry alone has owner set: i == 0 is true once in the 1,000.
            entries.push_back({{"granteeType", "user"},
                               {"granteeId", person},
                               {"permission", "view"},
                               {"itemKeyEpoch", 2},
                               {"granteeKeyEpoch", 1},
                               {"wrappedKey", b64(80, 7)},
                               {"grantedBy", person},
                               {"signature", b64(64, 8)},
                               {"owner", i == 0}});
            people.push_back({{"id", person},
                              {"email", "person" + std::to_string(i) + "@example.test"},
                              {"identityEpoch", 1},
                              {"encryptionPublicKey", b64(32, 1)},
                              {"signingPublicKey", b64(32, 2)},
                              {"identitySignature", b64(64, 3)},
                              {"member", true},
                              {"name", "Person " + std::to_string(i)},
                              {"avatarVersion", 2}});
        }
        // Groups and spaces are present but empty, so the time goes to the one item, the entries
        // and the people.
        return Json{{"item", item_value()},
                    {"entries", entries},
                    {"people", people},
                    {"groups", Json::array()},
                    {"spaces", Json::array()}}
            .dump();
    }();
    return text;
}

void ReadItemList(benchmark::State& state) {
    // Fetched before the loop, so the first call's building of the text is not timed.
    const std::string& text = item_list();
    for (auto _ : state) {
        auto items = sync::read_item_json_list(text);
        if (!bench::succeeded(state, items, "read_item_json_list")) {
            break;
        }
        // The list goes out of scope at the end of the iteration, so freeing its records is part
        // of the measured time.
        benchmark::DoNotOptimize(items->size());
    }
    // One iteration reads the whole list, so 5 iterations count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * item_count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ReadItemList)->Unit(benchmark::kMillisecond);

void NlohmannParseItemList(benchmark::State& state) {
    const std::string& text = item_list();
    for (auto _ : state) {
        // The null argument means no parse callback, and false turns exceptions off.
        auto json = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(json);
    }
    state.SetItemsProcessed(state.iterations() * item_count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(NlohmannParseItemList)->Unit(benchmark::kMillisecond);

void ReadAccessList(benchmark::State& state) {
    const std::string& text = access_list();
    for (auto _ : state) {
        auto list = sync::read_access_list_json(text);
        if (!bench::succeeded(state, list, "read_access_list_json")) {
            break;
        }
        benchmark::DoNotOptimize(list->entries.size());
    }
    // Counts grants, not grants plus people: the cost per item shown here covers one grant
    // together with one person, and a small share of the single item.
    state.SetItemsProcessed(state.iterations() * grant_count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ReadAccessList)->Unit(benchmark::kMillisecond);

void NlohmannParseAccessList(benchmark::State& state) {
    const std::string& text = access_list();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(json);
    }
    // The same count as in ReadAccessList, so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * grant_count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(NlohmannParseAccessList)->Unit(benchmark::kMillisecond);

}  // namespace
