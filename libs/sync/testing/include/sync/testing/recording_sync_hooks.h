/*
 * Stands in for the program around a sync task. Calls that report, request or change something
 * append a short text to one shared list, which keeps their order across different hooks, and
 * several also keep the value they carried in a typed list. Plain queries answer from public
 * fields and leave no trace, so a test sets those fields before a round and reads the lists after
 * it. Nothing here locks, so the fields are for reading while no hook can run.
 */
#pragma once

// Sync hooks that record every call in order and answer from settable values.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sync/spaces/sync_task.h"

namespace vorlamen::sync::testing {

class RecordingSyncHooks final : public SyncHooks {
  public:
    bool update_sync_state(SyncOutcome outcome) override {
        // The text holds the enumerator's number, so an outcome of value 2 is recorded as "state
        // 2".
        calls.push_back("state " + std::to_string(static_cast<int>(outcome)));
        outcomes.push_back(outcome);
        return status_changes;
    }
    SyncFigures figures() override { return shown; }
    void set_figures(SyncFigures figures) override {
        calls.push_back("figures");
        // The next `figures()` returns this value, so a caller that reads, changes and writes back
        // builds on its own earlier figures.
        shown = std::move(figures);
    }
    bool unsignalled_round_reported() override { return reported_mark; }
    void mark_unsignalled_round_reported() override {
        calls.push_back("mark unsignalled");
        reported_mark = true;
    }
    void report_message(std::string_view message, std::string_view detail) override {
        calls.push_back("report");
        // The separator stays when the detail is empty: message "a" alone gives "a | ".
        reports.push_back(std::string(message) + " | " + std::string(detail));
    }
    // Points into this object, so the caller's edits land in `invites_list`; null while that is
    // unset.
    Invites* invites() override { return invites_list ? &*invites_list : nullptr; }
    void invites_changed() override {
        calls.push_back("invites changed");
        if (on_invites_changed) {
            on_invites_changed();
        }
    }
    void refresh_invites() override { calls.push_back("refresh invites"); }
    std::shared_ptr<SharedVault> open_vault() override { return vault; }
    void mark_backup_state_filled() override { calls.push_back("mark backup"); }
    void refresh_backup_state(const std::optional<Backup>& backup) override {
        calls.push_back("backup");
        backups.push_back(backup);
    }
    void refresh_settings_stores(const SettingsRefresh& flags) override {
        calls.push_back("settings");
        settings.push_back(flags);
    }
    bool end_round(std::chrono::steady_clock::time_point ended) override {
        calls.push_back("end");
        ends.push_back(ended);
        // Taken and cleared in one step, so one request gives one further round and not an endless
        // loop. It is read before `on_end` runs, so a request made inside `on_end` is answered at
        // the end of the next round.
        const bool again = std::exchange(another_requested, false);
        if (on_end) {
            on_end();
        }
        return again;
    }
    void sync_now() override { calls.push_back("sync now"); }

    // Answers.
    bool status_changes = true;
    bool reported_mark = false;
    bool another_requested = false;
    std::optional<Invites> invites_list;
    std::shared_ptr<SharedVault> vault;
    SyncFigures shown;
    // Called at the end of a round, and when the invitations changed, after it was recorded.
    std::function<void()> on_end;
    std::function<void()> on_invites_changed;

    // What was asked, in order.
    std::vector<std::string> calls;
    std::vector<SyncOutcome> outcomes;
    std::vector<std::string> reports;
    std::vector<std::optional<Backup>> backups;
    std::vector<SettingsRefresh> settings;
    std::vector<std::chrono::steady_clock::time_point> ends;
};

}  // namespace vorlamen::sync::testing
