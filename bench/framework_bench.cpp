// The desktop framework's hot paths, each beside the plain construct it replaces, on QtCore only
// (a QCoreApplication, no platform):
// - ReplaceWithObservers: set<LockPolicy> with 10 observers, beside an assignment into a
//   std::optional<LockPolicy> and 10 direct std::function calls (target: within 1.5x);
// - FindAmong30: find<T> with 30 globals installed, beside an unordered_map keyed by type_index
//   and a static_cast (target: within 1.2x);
// - ResolveKey: Keymap::resolve over the 112 bindings for "enter", "ctrl-w", "home" and an unbound
//   "x" in the chain Input < ItemForm < CommandWindow, beside a linear scan of the rows, keystroke
//   then predicate (target: at most 0.5x);
// - ChannelToMain: 10,000 messages from one worker thread delivered by the main loop, beside
//   10,000 queued QMetaObject::invokeMethod calls drained the same way (target: within 1.3x per
//   message).
// Each pair is timed in turns ("ratio" = ours / the plain construct); the small operations run a
// batch per turn.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "bench_check.h"
#include "framework/app_globals.h"
#include "framework/channel.h"
#include "framework/keymap.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

constexpr int observer_count = 10;
constexpr int message_count = 10'000;

// Calls per turn for the small operations, so the clock reads stay small next to the work.
constexpr int batch = 1000;

void BM_ReplaceWithObservers(benchmark::State& state) {
    framework::AppGlobals globals;
    int seen = 0;
    std::vector<framework::Subscription> observers;
    for (int i = 0; i < observer_count; ++i) {
        observers.push_back(globals.observe<LockPolicy>(
            [&seen](const LockPolicy& policy) { seen += policy.lock_with_computer ? 1 : 0; }));
    }
    std::optional<LockPolicy> current;
    std::vector<std::function<void(const LockPolicy&)>> direct;
    for (int i = 0; i < observer_count; ++i) {
        direct.emplace_back(
            [&seen](const LockPolicy& policy) { seen += policy.lock_with_computer ? 1 : 0; });
    }
    LockPolicy policy = start_up_lock_policy();
    bench::time_in_turns(
        state, "set",
        [&] {
            for (int i = 0; i < batch; ++i) {
                policy.lock_with_computer = !policy.lock_with_computer;
                globals.set(policy);
                benchmark::DoNotOptimize(seen);
            }
        },
        "optional_and_calls",
        [&] {
            for (int i = 0; i < batch; ++i) {
                policy.lock_with_computer = !policy.lock_with_computer;
                current = policy;
                for (auto& observer : direct) {
                    observer(*current);
                }
                benchmark::DoNotOptimize(seen);
            }
        });
}
BENCHMARK(BM_ReplaceWithObservers)->UseManualTime();

struct GlobalBase {
    virtual ~GlobalBase() = default;
};

template <int N>
struct Global final : GlobalBase {
    int value = N;
};

template <int... N>
void install_all(framework::AppGlobals& globals, std::integer_sequence<int, N...>) {
    (globals.set(Global<N>{}), ...);
}

template <int... N>
void insert_all(std::unordered_map<std::type_index, std::unique_ptr<GlobalBase>>& map,
                std::integer_sequence<int, N...>) {
    (map.emplace(typeid(Global<N>), std::make_unique<Global<N>>()), ...);
}

void BM_FindAmong30(benchmark::State& state) {
    framework::AppGlobals globals;
    install_all(globals, std::make_integer_sequence<int, 30>());
    std::unordered_map<std::type_index, std::unique_ptr<GlobalBase>> map;
    insert_all(map, std::make_integer_sequence<int, 30>());
    bench::time_in_turns(
        state, "find",
        [&] {
            for (int i = 0; i < batch; ++i) {
                const auto* found = globals.find<Global<17>>();
                benchmark::DoNotOptimize(found->value);
            }
        },
        "map_find",
        [&] {
            for (int i = 0; i < batch; ++i) {
                const auto found = map.find(typeid(Global<17>));
                const auto* global = static_cast<const Global<17>*>(found->second.get());
                benchmark::DoNotOptimize(global->value);
            }
        });
}
BENCHMARK(BM_FindAmong30)->UseManualTime();

const std::array<std::string_view, 3> form_chain = {"Input", "ItemForm", "CommandWindow"};
const std::array<std::string_view, 4> resolved_keys = {"enter", "ctrl-w", "home", "x"};

struct ResolveSetup {
    framework::Keymap keymap;
    std::vector<framework::Keystroke> keys;
};

const ResolveSetup& resolve_setup() {
    static const ResolveSetup setup = [] {
        ResolveSetup made;
        bench::check(made.keymap.install(default_key_bindings()), "install the key bindings");
        for (const auto text : resolved_keys) {
            made.keys.push_back(bench::must(framework::Keystroke::parse(text), "parse a key"));
        }
        if (made.keymap.resolve(made.keys[0], form_chain) == nullptr ||
            made.keymap.resolve(made.keys[3], form_chain) != nullptr) {
            bench::fail("resolve the keys", "unexpected bindings");
        }
        return made;
    }();
    return setup;
}

// The baseline's linear scan of the rows, keystroke then predicate.
const framework::Action* scan_rows(const ResolveSetup& setup, const framework::Keystroke& key) {
    const framework::Action* best = nullptr;
    std::size_t best_depth = form_chain.size() + 1;
    for (const auto& binding : setup.keymap.bindings()) {
        if (!(binding.keystroke == key)) {
            continue;
        }
        const std::optional<std::size_t> depth =
            binding.context ? binding.context->match_depth(form_chain) : form_chain.size();
        if (depth && *depth < best_depth) {
            best = binding.action.get();
            best_depth = *depth;
        }
    }
    return best;
}

void BM_ResolveKey(benchmark::State& state) {
    const ResolveSetup& setup = resolve_setup();
    constexpr int rounds = 100;
    bench::time_in_turns(
        state, "resolve",
        [&] {
            for (int i = 0; i < rounds; ++i) {
                for (const auto& key : setup.keys) {
                    benchmark::DoNotOptimize(setup.keymap.resolve(key, form_chain));
                }
            }
        },
        "linear_scan",
        [&] {
            for (int i = 0; i < rounds; ++i) {
                for (const auto& key : setup.keys) {
                    benchmark::DoNotOptimize(scan_rows(setup, key));
                }
            }
        });
    state.SetItemsProcessed(state.iterations() * rounds *
                            static_cast<std::int64_t>(setup.keys.size()));
}
BENCHMARK(BM_ResolveKey)->UseManualTime();

// 10,000 messages through a channel to the main loop.
void channel_round() {
    QObject owner;
    QEventLoop loop;
    auto [sender, receiver] = framework::make_channel<int>(framework::ChannelCapacity::Unbounded);
    int received = 0;
    framework::ForegroundTask reader = framework::receive(std::move(receiver), &owner, [&](int) {
        if (++received == message_count) {
            loop.quit();
        }
    });
    std::thread worker([sender = std::move(sender)] {
        for (int i = 0; i < message_count; ++i) {
            sender.send(i);
        }
    });
    loop.exec();
    worker.join();
}

// The same through 10,000 queued invokeMethod calls.
void invoke_round() {
    QObject receiver;
    QEventLoop loop;
    int received = 0;
    std::thread worker([&] {
        for (int i = 0; i < message_count; ++i) {
            QMetaObject::invokeMethod(
                &receiver,
                [&] {
                    if (++received == message_count) {
                        loop.quit();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    loop.exec();
    worker.join();
}

void BM_ChannelToMain(benchmark::State& state) {
    bench::time_in_turns(state, "channel", channel_round, "invoke_method", invoke_round);
    state.SetItemsProcessed(state.iterations() * message_count);
}
// A fixed count: only the channel's side is timed, and the queued calls take far longer.
BENCHMARK(BM_ChannelToMain)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench::iterations(50));

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the main thread's event loop, without a platform
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
