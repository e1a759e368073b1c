// Deleting for good from the command window over the program's services against the dev server:
// device A's items, pushed or never synced, with the server's purge answers scripted.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "command/list/list_globals.h"
#include "command/trash_move/trash_actions.h"
#include "command/window/command_window_view.h"
#include "design/start_up.h"
#include "tests/session/backup/backup_program_fixture.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

// Runs each purge through a real command window on a fake window system. A test makes an item with
// trashed_note, starts the purge with delete_for_good, lets the event loop run in wait_for_purges,
// and then compares the toast, the local store and the requests the server saw.
class PurgeServerTest : public backup::testing::BackupProgramTest {
  protected:
    void SetUp() override {
        BackupProgramTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would go on with a context that may not exist.
        if (HasFatalFailure()) {
            return;
        }
        // The toast texts are compared with English strings, so the locale cannot be left to the
        // machine.
        i18n::set_current_locale("en");
        design::start_design(*context_);
        // The window system and the animation setting go in before the window is opened, so that
        // it starts out with them.
        context_->globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_->globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(*context_);
        install_page_request(*context_);
        view_.reset(CommandWindow::open(*context_, nullptr));
        view_->show();
    }
    // GoogleTest calls TearDown even after a failed SetUp, hence the check on the context. The
    // toast and the view go before the base class takes down what they were opened on.
    void TearDown() override {
        if (context_) {
            if (const auto* state = context_->globals().find<window::ToastState>()) {
                delete state->window.data();
            }
        }
        view_.reset();
        BackupProgramTest::TearDown();
    }

    // A note of A's in the trash; pushed to the server first when `synced`.
    vault::ItemId trashed_note(const char* title, bool synced) {
        const vault::Item item = vault::testing::note_item(title);
        {
            // The guard ends with this block, so the store is released before sync_round works on
            // the same device.
            auto guard = hold(*a_.local);
            EXPECT_TRUE(vault::save_item(guard.store(), item).has_value());
        }
        // The push comes before the item is trashed, so the server knows the item while the move
        // to the trash is only local.
        if (synced) {
            sync_round(*a_.local);
        }
        {
            auto guard = hold(*a_.local);
            EXPECT_TRUE(vault::trash_item(guard.store(), item.id, 5).has_value());
        }
        return item.id;
    }
    // Asks and confirms the delete for good of `id` from the list.
    void delete_for_good(const vault::ItemId& id) {
        // The note was written straight to the store, so the window has to reload before its list
        // can offer the item.
        view_->reload_vault_view();
        ASSERT_TRUE(ask_delete_for_good(view_->record(), id));
        confirm_delete_for_good(*view_, *context_);
    }
    void wait_for_purges() {
        run_until([&] { return view_->record().purge_tasks.empty(); });
    }
    // Whether A still holds the item, in the trash or not.
    bool stored(const vault::ItemId& id) {
        auto guard = hold(*a_.local);
        auto item = vault::read_item(guard.store(), id);
        // Only ItemNotFound may mean that the item is gone; any other read error fails the test
        // instead of passing for a deletion.
        if (!item) {
            EXPECT_EQ(item.error().kind(), vault::VaultErrorKind::ItemNotFound);
        }
        return item.has_value();
    }
    std::string toast_title() const {
        const auto* state = context_->globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return "";
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? toast->toast().message.toStdString() : "";
    }
    static std::string purge_path(const vault::ItemId& id) {
        return "/v1/items/" + id.to_string() + "/purge";
    }

    std::unique_ptr<CommandWindowView> view_;
};

constexpr const char* deleted = "Deleted for good.";
// Also expected for a 403: a refusal gets the same toast as a lost connection.
constexpr const char* offline =
    "No connection. Deleting for good needs the server; try again later.";

TEST_F(PurgeServerTest, EachAnswerOfTheServer) {
    struct Row {
        const char* name;
        bool synced;
        // The scripted answer to the purge; none: the server's own.
        std::optional<nlohmann::json> answer;
        const char* toast;
        bool stays;
    };
    // A 404 with not_found counts as success, since the item is already gone there, and the local
    // copy is deleted too. After a dropped connection or a 403 the local copy stays.
    const Row rows[] = {
        {"never synced", false, std::nullopt, deleted, false},
        {"accepted", true, std::nullopt, deleted, false},
        {"already gone on the server", true,
         nlohmann::json{{"status", 404}, {"body", {{"error", "not_found"}}}}, deleted, false},
        {"the connection drops", true, nlohmann::json{{"status", 200}, {"body", {}}, {"cut", 0}},
         offline, true},
        {"refused", true, nlohmann::json{{"status", 403}, {"body", {{"error", "forbidden"}}}},
         offline, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const vault::ItemId id = trashed_note(row.name, row.synced);
        if (row.answer) {
            server_->script("POST", purge_path(id), nlohmann::json::array({*row.answer}));
        }
        // Drops the requests made by the sync round, so the count below covers the purge alone.
        server_->clear_requests();
        ::testing::internal::CaptureStderr();
        delete_for_good(id);
        // The wait belongs inside the stderr capture, because a failure is logged only once the
        // answer is in.
        wait_for_purges();
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(toast_title(), row.toast);
        EXPECT_EQ(stored(id), row.stays);
        // A note that was never synced is deleted locally without asking the server.
        EXPECT_EQ(paths_of("POST", purge_path(id)).size(), row.synced ? 1u : 0u);
        EXPECT_EQ(log.find("vorlamen: could not delete the item: ") != std::string::npos,
                  row.stays);
        if (row.stays) {
            view_->reload_vault_view();
            const auto index = view_->record().entries->index_of(id);
            ASSERT_TRUE(index.has_value());
            EXPECT_TRUE((*view_->record().entries)[*index].trashed) << "still in the trash";
        }
    }
}

TEST_F(PurgeServerTest, TwoPurgesInARowBothReport) {
    const vault::ItemId first = trashed_note("first", true);
    const vault::ItemId second = trashed_note("second", true);
    // The first is refused, so its result shows as a log line; the second goes.
    server_->script("POST", purge_path(first),
                    nlohmann::json::array({{{"status", 403}, {"body", {{"error", "forbidden"}}}}}));
    // Holding back the first answer keeps both purges running together and makes the second finish
    // first.
    server_->hold("/v1/items/", {{first.to_string() + "/purge", 0.3}});
    server_->clear_requests();
    ::testing::internal::CaptureStderr();
    delete_for_good(first);
    delete_for_good(second);
    EXPECT_EQ(view_->record().purge_tasks.size(), 2u) << "neither drops the other";
    // Confirming an id whose purge runs starts nothing.
    delete_for_good(first);
    // The size is still two because the first id already has a purge running; the single request
    // per path below confirms it.
    EXPECT_EQ(view_->record().purge_tasks.size(), 2u);
    wait_for_purges();
    const std::string log = ::testing::internal::GetCapturedStderr();
    server_->hold("/v1/items/", nlohmann::json::object());
    EXPECT_EQ(paths_of("POST", purge_path(first)).size(), 1u);
    EXPECT_EQ(paths_of("POST", purge_path(second)).size(), 1u);
    EXPECT_TRUE(stored(first));
    EXPECT_FALSE(stored(second));
    EXPECT_NE(log.find("vorlamen: could not delete the item: "), std::string::npos);
    // The second purge reports its success first, and the late refusal then replaces that toast.
    EXPECT_EQ(toast_title(), offline) << "the held refusal answers last";
}

TEST_F(PurgeServerTest, AnUnreadableServerRowDeletesNothing) {
    const vault::ItemId id = trashed_note("unreadable", true);
    {
        // Spoils the stored server rows while leaving the local item alone, so the purge fails on
        // the device before any request is sent.
        auto guard = hold(*a_.local);
        // Every server row: the account's own code items do not take part here.
        ASSERT_TRUE(guard.store().conn().execute("UPDATE server_items SET signature = X'00'"));
    }
    server_->clear_requests();
    ::testing::internal::CaptureStderr();
    delete_for_good(id);
    // No wait is needed: the failure is logged before the confirm call returns, and no task is
    // left behind.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(view_->record().purge_tasks.empty());
    EXPECT_TRUE(stored(id));
    EXPECT_TRUE(paths_of("POST", purge_path(id)).empty());
    // Equal positions mean that no other program line follows the first failure message, so it was
    // logged once. Both searches would also agree if neither found anything, which the next check
    // rules out.
    EXPECT_EQ(log.find("vorlamen: could not delete the item: "), log.rfind("vorlamen: "));
    EXPECT_NE(log.find("vorlamen: could not delete the item: "), std::string::npos);
}

}  // namespace
}  // namespace vorlamen::command
