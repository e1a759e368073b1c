// Typing in the command window over 10,000 items of the list mix (command_entries_mix.h) while a
// sync records what it pushed: a worker thread writes one item's server row into the session's
// vault every 2 ms, as the push does for each item the server accepted, and the window follows
// every change. Keys go to the search field 45 ms apart (letters, then as many backspaces), each
// timed from the moment it is posted to the end of its handling (the edit and the list's
// rebuild), so the time a key waits behind other work of the main thread counts.
//
// TypingWhileSyncing: the keys during the writes beside the same keys with no write, in turns of
// 16 keys each inside every iteration ("ratio" = mean key during writes / mean key idle; target
// at most 2); "max_ms", the slowest key during the writes (target at most 50), "writes_per_s"
// the rate the writer kept.
//
// Its own main: a Qt application on the offscreen platform first.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "base/globals/globals.h"
#include "bench_check.h"
#include "bench_vault.h"
#include "command/window/command_window_view.h"
#include "command_entries_mix.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "session/session.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using Clock = std::chrono::steady_clock;

constexpr std::size_t item_count = 10'000;
constexpr auto write_period = std::chrono::milliseconds(2);
constexpr auto key_gap = std::chrono::milliseconds(45);
constexpr int keys_per_turn = 16;

framework::AppContext* context = nullptr;

const vault::SecretBytes& unlock_key() {
    static const vault::SecretBytes key(std::vector<std::uint8_t>(vault::key_bytes, 7));
    return key;
}

vault::ServerItemRow server_row(const vault::ItemId& id, const vault::IdBytes& account,
                                std::int64_t version) {
    vault::ServerItemRow row;
    row.id = id;
    row.version = version;
    row.key_epoch = 1;
    row.ciphertext = vault::Bytes{1};
    row.author = account;
    row.signature.fill(0x55);
    row.permission = row.level = vault::ItemPermission::Manage;
    row.item_key_epoch = row.grantee_key_epoch = 1;
    row.wrapped_key.enc.fill(0x11);
    row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
    row.granted_by = account;
    row.access_signature.fill(0x66);
    row.updated_at = 1700000000000 + version;
    row.owner = {vault::ItemOwner::Kind::User, account};
    row.grantee = {vault::ItemGrantee::Kind::User, account};
    return row;
}

// The session's vault: the mix, its first 60 % already on the server.
std::vector<vault::ItemId> open_stocked_session(const std::filesystem::path& path) {
    vault::VaultStore store =
        bench::fresh_vault(path, vault::KeyView(unlock_key().data(), vault::key_bytes));
    const vault::IdBytes account = store.account().id;
    std::vector<vault::ItemId> ids;
    {
        auto transaction = bench::must(store.transaction(), "transaction");
        for (bench::MixItem& mixed : bench::entries_mix(item_count)) {
            bench::check(vault::save_item(store, mixed.item), "save_item");
            if (mixed.trashed) {
                bench::check(vault::trash_item(store, mixed.item.id, mixed.trashed_at),
                             "trash_item");
            }
            if (ids.size() % 5 < 3) {
                bench::check(
                    vault::upsert_server_item(store, server_row(mixed.item.id, account, 1), true),
                    "upsert_server_item");
            }
            ids.push_back(mixed.item.id);
        }
        bench::check(vault::write_sync_cursor(store, 5), "write_sync_cursor");
        bench::check(transaction.commit(), "commit");
    }
    open_session(*context, std::move(store));
    return ids;
}

// Writes one server row every `write_period` while `writing` is set, cycling through the items.
class SyncWriter {
  public:
    SyncWriter(std::shared_ptr<sync::SharedVault> vault, std::vector<vault::ItemId> ids)
        : vault_(std::move(vault)), ids_(std::move(ids)), thread_([this] { run(); }) {}
    SyncWriter(const SyncWriter&) = delete;
    SyncWriter& operator=(const SyncWriter&) = delete;
    ~SyncWriter() {
        stop_ = true;
        thread_.join();
    }

    void set_writing(bool writing) { writing_ = writing; }
    [[nodiscard]] std::uint64_t writes() const { return writes_.load(); }

  private:
    void run() {
        std::int64_t version = 2;
        std::size_t next = 0;
        auto due = Clock::now();
        while (!stop_) {
            if (!writing_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                due = Clock::now();
                continue;
            }
            {
                auto guard = bench::must(vault_->lock(), "lock");
                vault::VaultStore& store = guard.store();
                const vault::ItemId& id = ids_[next++ % ids_.size()];
                bench::check(vault::upsert_server_item(
                                 store, server_row(id, store.account().id, version++), true),
                             "upsert_server_item");
            }
            writes_ += 1;
            due += write_period;
            std::this_thread::sleep_until(due);
        }
    }

    std::shared_ptr<sync::SharedVault> vault_;
    std::vector<vault::ItemId> ids_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> writing_{false};
    std::atomic<std::uint64_t> writes_{0};
    std::thread thread_;
};

// Runs the main thread's events until `until`.
void pump_until(Clock::time_point until) {
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

class Typist {
  public:
    explicit Typist(command::CommandWindowView& view) : field_(*view.search_field()) {
        // After the window's own handler, which rebuilds the list.
        QObject::connect(&field_, &QLineEdit::textEdited, &field_, [this] { handled_ = true; });
    }

    // Posts the next key and runs the events until it was handled: the seconds that took.
    double key() {
        static constexpr char letters[] = "mail";
        const int step = count_++ % 8;
        const bool letter = step < 4;
        const int code = letter ? Qt::Key_A + (letters[step] - 'a') : Qt::Key_Backspace;
        const QString text = letter ? QString(QChar(letters[step])) : QString(QChar('\b'));
        handled_ = false;
        const auto start = Clock::now();
        QCoreApplication::postEvent(&field_,
                                    new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, text));
        while (!handled_) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        QCoreApplication::postEvent(&field_,
                                    new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, text));
        return seconds;
    }

  private:
    QLineEdit& field_;
    bool handled_ = false;
    int count_ = 0;
};

void TypingWhileSyncing(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("vorlamen-typing-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::vector<vault::ItemId> ids = open_stocked_session(dir / "vault.sqlite");
    std::unique_ptr<command::CommandWindowView> view(
        command::CommandWindow::open(*context, nullptr));
    view->show();
    view->search_field()->setFocus();
    if (view->record().entries == nullptr || view->record().entries->size() != item_count) {
        bench::fail("the window", "did not list the vault");
    }
    SyncWriter writer(context->globals().find<Session>()->vault, std::move(ids));
    Typist typist(*view);

    double during = 0;
    double idle = 0;
    double slowest = 0;
    std::uint64_t keys = 0;
    double writing_seconds = 0;
    std::uint64_t written = 0;
    for (auto _ : state) {
        double turn = 0;
        // During the writes.
        writer.set_writing(true);
        const auto began = Clock::now();
        const std::uint64_t writes_before = writer.writes();
        pump_until(Clock::now() + key_gap);
        for (int k = 0; k < keys_per_turn; ++k) {
            const double seconds = typist.key();
            turn += seconds;
            slowest = std::max(slowest, seconds);
            pump_until(Clock::now() + key_gap);
        }
        writer.set_writing(false);
        writing_seconds += std::chrono::duration<double>(Clock::now() - began).count();
        written += writer.writes() - writes_before;
        during += turn;
        // Idle: once the last change has been followed.
        pump_until(Clock::now() + std::chrono::milliseconds(300));
        for (int k = 0; k < keys_per_turn; ++k) {
            idle += typist.key();
            pump_until(Clock::now() + key_gap);
        }
        keys += keys_per_turn;
        state.SetIterationTime(turn);
    }
    if (keys > 0 && idle > 0) {
        state.counters["typing_ms"] = during * 1e3 / static_cast<double>(keys);
        state.counters["idle_ms"] = idle * 1e3 / static_cast<double>(keys);
        state.counters["ratio"] = during / idle;
        state.counters["max_ms"] = slowest * 1e3;
        state.counters["writes_per_s"] = static_cast<double>(written) / writing_seconds;
    }
    view.reset();
    lock_vault(*context);
    std::filesystem::remove_all(dir);
}
BENCHMARK(TypingWhileSyncing)
    ->UseManualTime()
    ->Iterations(bench::iterations(6))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    framework::Application app(argc, argv);
    framework::AppContext app_context(app);
    design::start_design(app_context);
    install_start_up_globals(app_context);
    install_session(app_context);
    context = &app_context;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
