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

#include "bench_check.h"
#include "framework/app_globals.h"
#include "framework/channel.h"
#include "framework/keymap.h"
#include "shell/actions/bindings.h"
#include "shell/globals/globals.h"

namespace {

using namespace vorlamen;

constexpr int observer_count = 10;
constexpr int message_count = 10'000;

void BM_ReplaceWithObservers(benchmark::State& state) {
    framework::AppGlobals globals;
    int seen = 0;
    std::vector<framework::Subscription> observers;
    for (int i = 0; i < observer_count; ++i) {
        observers.push_back(globals.observe<LockPolicy>(
            [&seen](const LockPolicy& policy) { seen += policy.lock_with_computer ? 1 : 0; }));
    }
    LockPolicy policy = start_up_lock_policy();
    for (auto _ : state) {
        policy.lock_with_computer = !policy.lock_with_computer;
        globals.set(policy);
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_ReplaceWithObservers);

void BM_ReplaceWithObservers_Baseline(benchmark::State& state) {
    std::optional<LockPolicy> current;
    int seen = 0;
    std::vector<std::function<void(const LockPolicy&)>> observers;
    for (int i = 0; i < observer_count; ++i) {
        observers.emplace_back(
            [&seen](const LockPolicy& policy) { seen += policy.lock_with_computer ? 1 : 0; });
    }
    LockPolicy policy = start_up_lock_policy();
    for (auto _ : state) {
        policy.lock_with_computer = !policy.lock_with_computer;
        current = policy;
        for (auto& observer : observers) {
            observer(*current);
        }
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_ReplaceWithObservers_Baseline);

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
    for (auto _ : state) {
        const auto* found = globals.find<Global<17>>();
        benchmark::DoNotOptimize(found->value);
    }
}
BENCHMARK(BM_FindAmong30);

void BM_FindAmong30_Baseline(benchmark::State& state) {
    std::unordered_map<std::type_index, std::unique_ptr<GlobalBase>> map;
    insert_all(map, std::make_integer_sequence<int, 30>());
    for (auto _ : state) {
        const auto found = map.find(typeid(Global<17>));
        const auto* global = static_cast<const Global<17>*>(found->second.get());
        benchmark::DoNotOptimize(global->value);
    }
}
BENCHMARK(BM_FindAmong30_Baseline);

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

void BM_ResolveKey(benchmark::State& state) {
    const ResolveSetup& setup = resolve_setup();
    for (auto _ : state) {
        for (const auto& key : setup.keys) {
            benchmark::DoNotOptimize(setup.keymap.resolve(key, form_chain));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(setup.keys.size()));
}
BENCHMARK(BM_ResolveKey);

void BM_ResolveKey_Baseline(benchmark::State& state) {
    const ResolveSetup& setup = resolve_setup();
    const auto bindings = setup.keymap.bindings();
    for (auto _ : state) {
        for (const auto& key : setup.keys) {
            const framework::Action* best = nullptr;
            std::size_t best_depth = form_chain.size() + 1;
            for (const auto& binding : bindings) {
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
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(setup.keys.size()));
}
BENCHMARK(BM_ResolveKey_Baseline);

void BM_ChannelToMain(benchmark::State& state) {
    for (auto _ : state) {
        QObject owner;
        QEventLoop loop;
        auto [sender, receiver] =
            framework::make_channel<int>(framework::ChannelCapacity::Unbounded);
        int received = 0;
        framework::ForegroundTask reader =
            framework::receive(std::move(receiver), &owner, [&](int) {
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
    state.SetItemsProcessed(state.iterations() * message_count);
}
BENCHMARK(BM_ChannelToMain)->Unit(benchmark::kMillisecond);

void BM_ChannelToMain_Baseline(benchmark::State& state) {
    for (auto _ : state) {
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
    state.SetItemsProcessed(state.iterations() * message_count);
}
BENCHMARK(BM_ChannelToMain_Baseline)->Unit(benchmark::kMillisecond);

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
