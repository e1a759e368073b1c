// Cancelling a pending recovery from the command window's banner over the program's services
// against the dev server: the server's answers, the toast, the banner and the round asked for.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "command/list/list_globals.h"
#include "command/notices/notice_banner.h"
#include "command/notices/recovery_cancel.h"
#include "command/window/command_window_view.h"
#include "design/start_up.h"
#include "framework/main_thread.h"
#include "session/sync/sync_state.h"
#include "tests/command/shown_command_window.h"
#include "tests/session/backup/backup_program_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

constexpr const char* cancel_path = "/v1/account/recovery/cancel";

class RecoveryCancelServerTest : public backup::testing::BackupProgramTest {
  protected:
    void SetUp() override {
        BackupProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The round the cancel asks for reports through the account service's deliveries, which
        // the program runs on the main thread; so must the test's device.
        a_.local->hooks->deliver_through(
            [](std::move_only_function<void()> task) { framework::post_to_main(std::move(task)); });
        i18n::set_current_locale("en");
        view_ = command::testing::open_shown_command_window(*context_);
        view_->reload_vault_view();
    }
    void TearDown() override {
        if (context_) {
            // A round the cancel asked for ends before the services go.
            run_until([&] { return round_idle(); });
            if (const auto* state = context_->globals().find<window::ToastState>()) {
                delete state->window.data();
            }
        }
        view_.reset();
        if (a_.local) {
            a_.local->hooks->deliver_through(nullptr);
        }
        BackupProgramTest::TearDown();
    }

    // The window learns of a pending recovery as a round reports it.
    void show_recovery() {
        syncing::Syncing sync = *context_->globals().find<syncing::Syncing>();
        sync.status.recovery =
            sync::PendingRecovery{{}, "2026-01-01T00:00:00Z", "2026-01-08T00:00:00Z"};
        context_->globals().set(std::move(sync));
    }
    [[nodiscard]] bool round_idle() const {
        return context_->globals().find<syncing::Syncing>()->run == syncing::RunState::Idle;
    }
    [[nodiscard]] bool recovery_shown() const {
        return context_->globals().find<syncing::Syncing>()->status.recovery.has_value();
    }
    [[nodiscard]] std::string banner_id() const {
        const Notice* shown = banner_notice(view_->record().notices);
        if (shown == nullptr) {
            return "";
        }
        const auto texts = banner_texts(*shown, false, 0);
        return texts ? texts->id : "";
    }
    std::string toast_title() const {
        const auto* state = context_->globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return "";
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? toast->toast().message.toStdString() : "";
    }

    std::unique_ptr<CommandWindowView> view_;
};

TEST_F(RecoveryCancelServerTest, EachAnswerOfTheServer) {
    struct Row {
        const char* name;
        bool pending_on_server;
        // The scripted answer to the cancel; none: the server's own.
        std::optional<nlohmann::json> answer;
        std::string toast;
        bool stays;
    };
    const Row rows[] = {
        {"pending on the server", true, std::nullopt, "Recovery canceled.", false},
        {"already gone on the server", false, std::nullopt, "Recovery canceled.", false},
        {"the connection drops", true, nlohmann::json{{"status", 200}, {"body", {}}, {"cut", 0}},
         i18n::translate("errors.offline"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.pending_on_server) {
            server_->place_recovery(a_.account->email, 3600);
        }
        if (row.answer) {
            server_->script("POST", cancel_path, nlohmann::json::array({*row.answer}));
        }
        show_recovery();
        ASSERT_EQ(banner_id(), "recovery-notice");
        server_->clear_requests();

        // Two quick clicks: one request, the button reading "Canceling…" meanwhile.
        const auto host = window_recovery_cancel_host(*view_, *context_);
        cancel_recovery(host);
        cancel_recovery(host);
        EXPECT_TRUE(view_->record().recovery_busy);
        EXPECT_EQ(banner_texts(*banner_notice(view_->record().notices), true, 0)->button,
                  "Canceling…");
        run_until([&] { return !view_->record().recovery_busy; });
        EXPECT_EQ(paths_of("POST", cancel_path).size(), 1u);
        EXPECT_EQ(toast_title(), row.toast);
        EXPECT_EQ(recovery_shown(), row.stays);
        EXPECT_EQ(banner_id(), row.stays ? "recovery-notice" : "");
        // Whatever the answer, a round is asked for.
        run_until([&] { return !paths_of("GET", "/v1/sync").empty(); });
        run_until([&] { return round_idle(); });
        // The round reads the server's own state: a cancelled recovery does not come back.
        EXPECT_EQ(recovery_shown(), row.stays);
    }
}

TEST_F(RecoveryCancelServerTest, ARefusalOtherThanNotFoundKeepsTheBanner) {
    // Pending on the server too: a round, the one the cancel asks for or any other, reads it.
    server_->place_recovery(a_.account->email, 3600);
    server_->script("POST", cancel_path,
                    nlohmann::json::array({{{"status", 404}, {"body", {{"error", "no_route"}}}}}));
    show_recovery();
    server_->clear_requests();
    cancel_recovery(window_recovery_cancel_host(*view_, *context_));
    run_until([&] { return !view_->record().recovery_busy; });
    EXPECT_NE(toast_title(), "Recovery canceled.");
    EXPECT_FALSE(toast_title().empty());
    EXPECT_TRUE(recovery_shown());
    EXPECT_EQ(banner_id(), "recovery-notice");
    run_until([&] { return !paths_of("GET", "/v1/sync").empty(); });
    run_until([&] { return round_idle(); });
    EXPECT_TRUE(recovery_shown());
    EXPECT_EQ(banner_id(), "recovery-notice");
}

}  // namespace
}  // namespace vorlamen::command
