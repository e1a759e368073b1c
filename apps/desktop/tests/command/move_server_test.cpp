// Moving items from the command window over the program's services against the dev server: a
// selection with the server's answers scripted per item, one move at a time; a single move whose
// answer is late, and back out; a plain member's move into a space. The toasts, where each item
// ended and the rounds asked for.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/accounts.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "command/list/list_globals.h"
#include "command/trash_move/move_window.h"
#include "command/window/command_window_view.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/main_thread.h"
#include "framework/testing/fake_scheduler.h"
#include "session/backup/backup_state.h"
#include "session/backup/keeper_steps.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "sync/client/api_client.h"
#include "sync/sharing/item_moves.h"
#include "sync/testing/space_changes_fixture.h"
#include "tests/command/shown_command_window.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

using Json = nlohmann::json;

// Device A of the first account as the program: its session and account service, results
// delivered on the main thread, and a space "Work" it created.
class MoveServerTest : public sync::testing::SpaceChangesTest {
  protected:
    void SetUp() override {
        SpaceChangesTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        work_ = make_space("Work");
        sync_round(*a_.local);
        context_.emplace(*framework::Application::instance(), scheduler_);
        context_->globals().set(backup::account_keeper_steps());
        backup::set_backup_state(*context_, backup::empty_backup_state());
        act_as(a_);
        i18n::set_current_locale("en");
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        view_ = command::testing::open_shown_command_window(*context_);
    }
    void TearDown() override {
        if (context_) {
            // A round the moves asked for ends before the services go.
            run_until([&] { return round_idle(); });
            if (const auto* state = context_->globals().find<window::ToastState>()) {
                delete state->window.data();
            }
        }
        view_.reset();
        context_.reset();
        for (sync::testing::LocalDevice* device : {a_.local.get(), c_.local.get()}) {
            if (device != nullptr) {
                device->hooks->deliver_through(nullptr);
            }
        }
        SpaceChangesTest::TearDown();
    }

    // The program's session and account service become `who`'s device's, its results
    // delivered on the main thread as the program's are.
    void act_as(Member& who) {
        who.local->hooks->deliver_through(
            [](std::move_only_function<void()> task) { framework::post_to_main(std::move(task)); });
        context_->globals().set(Session{{}, who.local->vault, 0});
        context_->globals().set(Accounts{who.local->accounts});
    }

    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 20000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }
    [[nodiscard]] bool round_idle() const {
        return context_->globals().find<syncing::Syncing>()->run == syncing::RunState::Idle;
    }

    // Notes of `who`'s (A's unless given), pushed to the server by one round.
    std::vector<vault::ItemId> synced_notes(const std::string& stem, int count,
                                            Member* who = nullptr) {
        sync::testing::LocalDevice& device = who != nullptr ? *who->local : *a_.local;
        std::vector<vault::ItemId> ids;
        {
            auto guard = hold(device);
            for (int i = 0; i < count; ++i) {
                const vault::Item item = vault::testing::note_item(stem + std::to_string(i));
                EXPECT_TRUE(vault::save_item(guard.store(), item).has_value());
                ids.push_back(item.id);
            }
        }
        sync_round(device);
        return ids;
    }

    // Opens the move view over `ids` and confirms `place` (none: "My items") with its digit and
    // Enter twice.
    void move_to(const std::vector<vault::ItemId>& ids, const ItemPlace& place) {
        view_->reload_vault_view();
        open_move_many(*view_, *context_, ids);
        details::move_to::MoveToSpaceView* shown = shown_move_view(view_->record());
        ASSERT_NE(shown, nullptr);
        const auto& targets = shown->controller().state().targets;
        std::optional<int> row;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targets[i].place == place) {
                row = static_cast<int>(i);
            }
        }
        ASSERT_TRUE(row.has_value() && *row < 9);
        QTest::keyClick(shown, static_cast<Qt::Key>(Qt::Key_1 + *row));
        QTest::keyClick(shown, Qt::Key_Return);
        ASSERT_NE(shown->confirmation(), nullptr);
        QTest::keyClick(shown, Qt::Key_Return);
        // The view hands its events over through the loop; the batch then starts at once.
        run_until([&] { return shown_move_view(view_->record()) == nullptr; });
        ASSERT_TRUE(is_moving(view_->record(), ids.front()));
    }

    [[nodiscard]] std::optional<vault::ItemOwner> owner_of(const vault::ItemId& id,
                                                           Member* who = nullptr) {
        auto guard = hold(who != nullptr ? *who->local : *a_.local);
        auto row = vault::read_server_item(guard.store(), id);
        if (!row || !*row) {
            return std::nullopt;
        }
        return (*row)->owner;
    }
    [[nodiscard]] bool in_work(const vault::ItemId& id, Member* who = nullptr) {
        const auto owner = owner_of(id, who);
        return owner && owner->kind == vault::ItemOwner::Kind::Space && owner->id == work_;
    }
    // The POSTs of exactly `path` ("/move" is a prefix of "/move-out").
    [[nodiscard]] std::size_t posts_to(const std::string& path) {
        std::size_t count = 0;
        for (const Json& request : requests_to("POST", path)) {
            count += request["path"] == path ? 1 : 0;
        }
        return count;
    }
    std::string toast_title() const {
        const auto* state = context_->globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return "";
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? toast->toast().message.toStdString() : "";
    }

    vault::IdBytes work_{};
    framework::testing::FakeScheduler scheduler_;
    std::optional<framework::AppContext> context_;
    std::unique_ptr<CommandWindowView> view_;
};

Json unavailable() {
    return {{"status", 503}, {"body", {{"error", "unavailable"}}}};
}

TEST_F(MoveServerTest, ABatchMovesOneItemAfterAnotherWhateverTheAnswers) {
    struct Row {
        const char* name;
        // The scripted answers of each item's move; empty: the server's own.
        std::vector<Json> answers[3];
        bool moved[3];
        std::string toast;
    };
    const Row rows[] = {
        {"the second unavailable",
         {{}, {unavailable()}, {}},
         {true, false, true},
         "2 items moved to Work. Couldn't move 1; check the connection and try again."},
        {"the second in conflict once: a round, then again",
         {{}, {{{"status", 409}, {"body", {{"error", "version_conflict"}}}}}, {}},
         {true, true, true},
         "3 items moved to Work."},
        {"every one unavailable",
         {{unavailable()}, {unavailable()}, {unavailable()}},
         {false, false, false},
         "Couldn't move it. Check the connection and try again."},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<vault::ItemId> ids = synced_notes("note " + std::to_string(made++), 3);
        Json holds = Json::object();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::string path = "/" + sync::move_path(ids[i]);
            if (!row.answers[i].empty()) {
                server_->script("POST", path, Json(row.answers[i]));
            }
            // The first answer is late: a move sent before it came would overlap it.
            holds[path.substr(std::string("/v1/items/").size())] = i == 0 ? 0.3 : 0.0;
        }
        server_->hold("/v1/items/", holds);
        server_->clear_requests();

        ::testing::internal::CaptureStderr();
        move_to(ids, work_);
        run_until([&] {
            return !is_moving(view_->record(), ids[0]) && !is_moving(view_->record(), ids[1]) &&
                   !is_moving(view_->record(), ids[2]);
        });
        run_until([&] { return round_idle(); });
        const std::string logged = ::testing::internal::GetCapturedStderr();
        if (HasFatalFailure()) {
            return;
        }
        // One line per failed item, with the error's text and never the item's title.
        std::size_t failures = 0;
        for (std::size_t at = 0;
             (at = logged.find("vorlamen: could not move an item: ", at)) != std::string::npos;
             ++at) {
            ++failures;
        }
        EXPECT_EQ(failures, std::size_t(!row.moved[0]) + !row.moved[1] + !row.moved[2]);
        EXPECT_EQ(logged.find("note "), std::string::npos) << logged;

        EXPECT_EQ(server_->highest_in_flight("/v1/items/"), 1);
        std::vector<std::string> order;
        for (const Json& request : requests_to("POST", "/v1/items/")) {
            order.push_back(request["path"].get<std::string>());
        }
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), "/" + sync::move_path(ids[0]));
        EXPECT_EQ(order.back(), "/" + sync::move_path(ids[2]));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(in_work(ids[i]), row.moved[i]) << "item " << i;
        }
        EXPECT_EQ(toast_title(), row.toast);
        EXPECT_EQ(shown_move_view(view_->record()), nullptr);
        // A round follows only when something moved.
        const bool any_moved = row.moved[0] || row.moved[1] || row.moved[2];
        const std::size_t rounds = requests_to("GET", "/v1/sync").size();
        if (any_moved) {
            EXPECT_GE(rounds, 1u);
        } else {
            EXPECT_EQ(rounds, 0u);
        }
    }
    server_->hold("/v1/items/", Json::object());
}

TEST_F(MoveServerTest, AnItemWhoseMoveRunsStartsNoOtherAndMovesBackOut) {
    const vault::ItemId id = synced_notes("single", 1).front();
    const std::string in_path = "/" + sync::move_path(id);
    server_->hold("/v1/items/", Json{{in_path.substr(std::string("/v1/items/").size()), 0.3}});
    server_->clear_requests();

    ASSERT_NO_FATAL_FAILURE(move_to({id}, work_));
    // While the answer is late: no view for the item and no second move.
    open_move_to_space(*view_, *context_, id, nullptr);
    EXPECT_EQ(shown_move_view(view_->record()), nullptr);
    on_move_event(window_move_host(*view_, *context_),
                  details::move_to::MoveEvent{details::move_to::MoveEvent::MoveOne{
                      {id, {std::nullopt, "Work", work_}, false}}});
    run_until([&] { return !is_moving(view_->record(), id); });
    run_until([&] { return round_idle(); });
    EXPECT_EQ(posts_to(in_path), 1u);
    EXPECT_TRUE(in_work(id));
    EXPECT_EQ(toast_title(), "Item moved to Work.");
    server_->hold("/v1/items/", Json::object());

    // Back to "My items": out of the space, naming none.
    const std::string out_path = "/" + sync::move_out_path(id);
    server_->clear_requests();
    ASSERT_NO_FATAL_FAILURE(move_to({id}, std::nullopt));
    run_until([&] { return !is_moving(view_->record(), id); });
    run_until([&] { return round_idle(); });
    const std::vector<Json> sent = requests_to("POST", out_path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(body_of(sent[0]).contains("spaceId"));
    EXPECT_EQ(posts_to(in_path), 0u);
    const auto owner = owner_of(id);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->kind, vault::ItemOwner::Kind::User);
    EXPECT_EQ(toast_title(), "Item moved to My items.");
}

TEST_F(MoveServerTest, APlainMemberWithoutTheSpaceKeyMovesAnItemIn) {
    join(c_, work_);
    sync_round(*c_.local);
    ASSERT_TRUE(
        server_->space_grant(sync::uuid_text(work_), sync::uuid_text(c_id()))["key"].is_null())
        << "a plain member holds no key of the space";
    act_as(c_);
    const vault::ItemId id = synced_notes("brought in", 1, &c_).front();
    server_->clear_requests();

    ASSERT_NO_FATAL_FAILURE(move_to({id}, work_));
    run_until([&] { return !is_moving(view_->record(), id); });
    run_until([&] { return round_idle(); });
    EXPECT_EQ(posts_to("/" + sync::move_path(id)), 1u);
    EXPECT_TRUE(in_work(id, &c_));
    EXPECT_EQ(toast_title(), "Item moved to Work.");

    // The space's owner opens it after a round.
    sync_round(*a_.local);
    EXPECT_EQ(opened_level(*a_.local, id), vault::ItemPermission::Manage);
}

}  // namespace
}  // namespace vorlamen::command
