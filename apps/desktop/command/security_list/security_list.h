#pragma once

// The security review's controller: the review model, the passes over the vault that fill it
// (run off the UI thread through a `ReviewRunner`), ignoring an alert and showing it again,
// and the events for the command window. Everything here runs on the main thread but the
// runner's jobs, which hold the vault mutex and return plain entries with no secret.

#include <QObject>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "command/entries/entry_list.h"
#include "command/security_list/model/review_model.h"
#include "framework/app_context.h"
#include "framework/background_pool.h"
#include "framework/foreground_task.h"
#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/vault_error.h"

namespace vorlamen::command::security_list {

// What the review reports to the command window.
struct SecurityListEvent {
    enum class Kind : std::uint8_t { Toast, Close, Open };
    Kind kind = Kind::Close;
    std::string text;  // Toast: translated
    vault::ItemId item_id;
};

using ChangeResult = std::expected<void, vault::VaultError>;

// Runs the review's jobs off the UI thread and hands each result back on the main thread while
// `owner` lives and the returned task is held.
class ReviewRunner {
  public:
    virtual ~ReviewRunner() = default;
    [[nodiscard]] virtual framework::ForegroundTask run_pass(
        QObject* owner, std::move_only_function<ReviewPass()> job,
        std::move_only_function<void(ReviewPass)> done) = 0;
    [[nodiscard]] virtual framework::ForegroundTask run_change(
        QObject* owner, std::move_only_function<ChangeResult()> job,
        std::move_only_function<void(ChangeResult)> done) = 0;
};

// The application's runner, on the context's background pool.
class PoolReviewRunner final : public ReviewRunner {
  public:
    explicit PoolReviewRunner(framework::BackgroundPool& pool) : pool_(pool) {}
    [[nodiscard]] framework::ForegroundTask run_pass(
        QObject* owner, std::move_only_function<ReviewPass()> job,
        std::move_only_function<void(ReviewPass)> done) override;
    [[nodiscard]] framework::ForegroundTask run_change(
        QObject* owner, std::move_only_function<ChangeResult()> job,
        std::move_only_function<void(ChangeResult)> done) override;

  private:
    framework::BackgroundPool& pool_;
};

class SecurityList {
  public:
    // `owner` holds the tasks (the view); all references outlive the controller.
    SecurityList(framework::AppContext& context, ReviewRunner& runner, QObject* owner,
                 const platform::Clock& clock = platform::system_clock(),
                 platform::RandomSource& random = platform::system_random());

    [[nodiscard]] const ReviewModel& model() const noexcept { return model_; }
    [[nodiscard]] bool busy() const noexcept { return busy_; }
    // Called after every change the view shows, and with each event.
    std::function<void()> on_change;
    std::function<void(const SecurityListEvent&)> on_event;

    // The reload's list: replaces the labels and edit rights, then refreshes.
    void set_list_entries(std::shared_ptr<const EntryList> list);
    // A pass over the vault: at most one runs; requests meanwhile give exactly one more, and
    // only the newest result is applied.
    void refresh();
    // Ignores the selected alert or shows it again, remembering its item and kind now. Does
    // nothing while a change runs, on the header, with no row or with the vault locked.
    void toggle_ignored();
    // Stores that the search for leaked passwords is on (no lookup starts here) and refreshes;
    // a failure is dropped. Does nothing while a change runs or with the vault locked.
    void turn_on_breach_check();
    void confirm();
    void select_next();
    void select_previous();
    void select_row(std::size_t row);
    void toggle_ignored_section();
    // Ends the review: no result arrives after this.
    void close();

  private:
    void start_pass(std::uint64_t generation);
    void changed();
    void emit_event(SecurityListEvent event);

    framework::AppContext& context_;
    ReviewRunner& runner_;
    QObject* owner_;
    const platform::Clock& clock_;
    platform::RandomSource& random_;
    ReviewModel model_;
    PassQueue passes_;
    bool busy_ = false;
    // A success's toast waits for the refresh that follows it.
    std::optional<std::string> pending_toast_;
    framework::ForegroundTask pass_task_;
    framework::ForegroundTask change_task_;
};

}  // namespace vorlamen::command::security_list
