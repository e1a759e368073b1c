// The bridge's call reader, reply writer and request entry, each beside the bare work it is
// built on, in one run: the reader against the event reader with a sink that keeps nothing, the
// writer against one escaping pass over the same texts, and the entry against reading and
// writing alone (what it adds is locks and copies of the shared state).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/app_message.h"
#include "bridge/request.h"
#include "bridge/request_entry.h"
#include "vault/item_reader/json_events.h"
#include "vault/item_reader/json_string.h"

namespace {

namespace bridge = vorlamen::bridge;
namespace vault = vorlamen::vault;

// Stops the program when a benchmark's setting is not what it measures.
void must(bool holds, const char* what) {
    // An ordinary test rather than `assert`, so it also holds in builds that define NDEBUG, which
    // is how benchmarks are usually built.
    if (!holds) {
        std::fprintf(stderr, "bridge_reply_bench: %s does not hold\n", what);
        std::abort();
    }
}

// An "update_login" call of about 300 bytes.
const std::string update_login =
    R"({"id":4711,"method":"update_login","item":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
    R"("url":"https://accounts.example.com/signin/v2/identifier?flowName=GlifWebSignIn&hl=en",)"
    R"("username":"someone.with.a.long.name@example.com","password":"correct horse battery )"
    R"(staple 1234!","extra":{"client":"vorlamen-extension","version":"1.2.3"}})";

// Answers true to each event and stores nothing, so what remains is the cost of finding the events
// and handing them over.
class NothingKept final : public vault::JsonEventSink {
  public:
    bool on_json_event(vault::JsonEvent&) override { return true; }
};

void ReadCall(benchmark::State& state) {
    // Checked once before the loop, so the timing is of a call that is read in full and not of an
    // early refusal.
    must(bridge::read_bridge_call(update_login).has_value(), "the call reads");
    for (auto _ : state) {
        auto call = bridge::read_bridge_call(update_login);
        benchmark::DoNotOptimize(call);
    }
}
BENCHMARK(ReadCall);

void ReadCallEventsOnly(benchmark::State& state) {
    for (auto _ : state) {
        // Made anew each round as a reader's sink would be; it has no fields, so this adds next to
        // nothing.
        NothingKept sink;
        const vault::JsonRead read = vault::read_json_events(update_login, sink);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(ReadCallEventsOnly);

// Builds the same items on each call, which lets the reply writer and its escaping baseline work
// from equal texts without sharing an object.
std::vector<bridge::ItemSummary> fifty_items() {
    std::vector<bridge::ItemSummary> items;
    for (int i = 0; i < 50; ++i) {
        bridge::ItemSummary item;
        // Starting at 10 keeps the suffix at two digits, so each id is 36 characters long: i = 0
        // ends in 10 and i = 49 ends in 59. More than 90 items would make longer ids.
        item.id = "0f8fad5b-d9cb-469f-a165-7086772895" + std::to_string(10 + i);
        // The quotes make the writer escape something in each title, and the accented tag below
        // gives it bytes outside ASCII.
        item.title = "Bank account number " + std::to_string(i) + " at the \"Big\" bank";
        item.subtitle = "someone" + std::to_string(i) + "@example.com";
        item.account = "someone" + std::to_string(i) + "@example.com";
        item.favorite = i % 3 == 0;
        item.tags = {"finance", "família"};
        item.urls = {"https://bank.example.com/login", "https://www.bank.example.com/"};
        // 22 characters of prefix and 300 of filler make 322 for each item, or 16,100 over the
        // fifty. Icons are thus a large part of the reply, and changing this length moves the size
        // checked in WriteItemsReply.
        item.icon = "data:image/png;base64," + std::string(300, 'A');
        item.updated_at = 1700000000000 + i;
        items.push_back(std::move(item));
    }
    return items;
}

void WriteItemsReply(benchmark::State& state) {
    // Built once outside the loop, so making and copying the items is not timed, only turning them
    // into bytes.
    const bridge::AppMessage message = bridge::Reply{7, bridge::ItemsResult{fifty_items(), false}};
    must(bridge::serialize_app_message(message).size() > 25000, "about 30 KB");
    for (auto _ : state) {
        vault::SecretBytes bytes = bridge::serialize_app_message(message);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(WriteItemsReply);

// Appends without escaping, so it is for JSON syntax and plain literals only; texts that may need
// escaping go through `append_json_string`.
void punctuation(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        out.push_back(c);
    }
}

// The same texts in the same order, the keys included, each through one escaping pass, and the
// punctuation byte by byte; no checks of UTF-8 and a buffer that is not wiped.
void WriteItemsEscapingOnly(benchmark::State& state) {
    const std::vector<bridge::ItemSummary> items = fifty_items();
    for (auto _ : state) {
        std::string out;
        // Small beside the finished text, so the string grows several times in each round and that
        // copying counts in the baseline.
        out.reserve(128);
        punctuation(out, "{");
        vault::append_json_string(out, "type");
        punctuation(out, ":");
        vault::append_json_string(out, "reply");
        punctuation(out, ",");
        vault::append_json_string(out, "id");
        punctuation(out, ":7,");
        vault::append_json_string(out, "result");
        punctuation(out, ":{");
        vault::append_json_string(out, "kind");
        punctuation(out, ":");
        vault::append_json_string(out, "items");
        punctuation(out, ",");
        vault::append_json_string(out, "items");
        punctuation(out, ":[");
        for (const auto& item : items) {
            const auto field = [&out](std::string_view key, std::string_view value) {
                vault::append_json_string(out, key);
                out.push_back(':');
                vault::append_json_string(out, value);
                out.push_back(',');
            };
            // A comma follows each value, the last included: the tags give ["finance","família",]
            // and then one more comma. The text is dropped unread, so only the work of making it
            // matters.
            const auto list = [&out](std::string_view key, const std::vector<std::string>& values) {
                vault::append_json_string(out, key);
                out.push_back(':');
                out.push_back('[');
                for (const auto& value : values) {
                    vault::append_json_string(out, value);
                    out.push_back(',');
                }
                out.push_back(']');
                out.push_back(',');
            };
            punctuation(out, "{");
            field("id", item.id);
            field("kind", "login");
            field("title", item.title);
            field("subtitle", item.subtitle);
            field("account", item.account);
            vault::append_json_string(out, "favorite");
            punctuation(out, item.favorite ? ":true," : ":false,");
            list("tags", item.tags);
            list("urls", item.urls);
            // Dereferenced without a test because `fifty_items` sets an icon on each item; an item
            // without one would need a branch here.
            field("icon", *item.icon);
            vault::append_json_string(out, "cardBrand");
            punctuation(out, ":null,");
            vault::append_json_string(out, "updatedAt");
            // A fixed literal in place of the item's own time. Those run from 1700000000000 to
            // 1700000000049, so the digit count is the same, but no number is formatted here.
            punctuation(out, ":1700000000000,");
            vault::append_json_string(out, "archivedAt");
            punctuation(out, ":null,");
            vault::append_json_string(out, "sharing");
            punctuation(out, ":null},");
        }
        punctuation(out, "],");
        vault::append_json_string(out, "truncated");
        punctuation(out, ":false}}");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(WriteItemsEscapingOnly);

class NoEvents final : public bridge::BridgeEventSink {
  public:
    void send_bridge_event(bridge::BridgeEvent) override {}
};

class StatusRunner final : public bridge::MethodRunner {
  public:
    // Does no work of its own beyond copying the shortcut and flags out of the context, so
    // HandleStatus times the entry around the method and not the method.
    bridge::MethodOutcome run_method(bridge::RequestContext& context,
                                     const bridge::BridgeRequest&) override {
        return bridge::Done{bridge::StatusResult{{bridge::VaultState::Locked, context.shortcut,
                                                  context.theme_light, context.submit_after_fill}},
                            std::nullopt};
    }
};

const std::string status_call = R"({"id":1,"method":"status"})";

void HandleStatus(benchmark::State& state) {
    // The vault pointer is null; StatusRunner never looks at the context's vault and reports
    // Locked whatever the state is.
    bridge::HandlerState shared(bridge::HandlerStateInit{[] { return true; },
                                                         std::make_shared<NoEvents>(),
                                                         nullptr,
                                                         {"Ctrl", "Shift", "Space"},
                                                         false,
                                                         false,
                                                         true});
    StatusRunner runner;
    // Made once and reused for each call, so its construction stays out of the timing.
    bridge::RequestEntry entry{shared, runner, vorlamen::platform::no_user_verifier(), {}};
    // Only a view of `status_call`, which is a namespace-level constant and outlives the loop.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(status_call.data()), status_call.size());
    for (auto _ : state) {
        vault::SecretBytes reply = bridge::handle(entry, 1, bytes);
        benchmark::DoNotOptimize(reply.data());
    }
}
BENCHMARK(HandleStatus);

void HandleStatusReadAndWriteOnly(benchmark::State& state) {
    // Held outside the loop so that building the three strings is not timed.
    const std::vector<std::string> shortcut = {"Ctrl", "Shift", "Space"};
    for (auto _ : state) {
        auto call = bridge::read_bridge_call(status_call);
        // Writes the state and shortcut that HandleStatus replies with, so the two runs differ by
        // the entry and not by the text. A change to StatusRunner's answer or to the shared
        // state's settings has to be repeated here.
        vault::SecretBytes reply = bridge::serialize_app_message(bridge::Reply{
            call->id, bridge::StatusResult{{bridge::VaultState::Locked, shortcut, false, true}}});
        benchmark::DoNotOptimize(reply.data());
    }
}
BENCHMARK(HandleStatusReadAndWriteOnly);

}  // namespace
