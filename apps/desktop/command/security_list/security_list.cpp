/*
 * Drives the security review: it runs passes and vault changes through a `ReviewRunner` and feeds
 * what they give to the model. `refresh` asks `PassQueue` for a generation, `start_pass` reads the
 * vault under its lock, and the callback applies the result, calls `on_change` and sends a waiting
 * toast. The two vault changes share `busy_`, so one runs at a time, and a successful one shows up
 * through a new pass rather than by editing the model. The selection methods work on the model
 * directly and report only real changes.
 */
#include "command/security_list/security_list.h"

#include <cstdio>
#include <utility>

#include "base/i18n/translate.h"
#include "session/session.h"
#include "vault/security/security_review.h"
#include "vault/security/security_state.h"

namespace vorlamen::command::security_list {

namespace {

// Null without a session. Callers take their own share of the vault, which keeps it alive for as
// long as the job holds it.
std::shared_ptr<sync::SharedVault> session_vault(const framework::AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

}  // namespace

framework::ForegroundTask PoolReviewRunner::run_pass(
    QObject* owner, std::move_only_function<ReviewPass()> job,
    std::move_only_function<void(ReviewPass)> done) {
    return pool_.run(std::move(job))
        .then(owner, [done = std::move(done)](framework::TaskResult<ReviewPass> result) mutable {
            // A failed job still reaches `done`, with an empty pass. Without that call the
            // generation would stay running in `PassQueue` and no later pass could start.
            done(result ? std::move(*result) : ReviewPass{});
        });
}

framework::ForegroundTask PoolReviewRunner::run_change(
    QObject* owner, std::move_only_function<ChangeResult()> job,
    std::move_only_function<void(ChangeResult)> done) {
    return pool_.run(std::move(job))
        .then(owner, [done = std::move(done)](framework::TaskResult<ChangeResult> result) mutable {
            // A job that failed to run is reported as an I/O error, so `done` still gets to clear
            // `busy_`.
            done(result ? std::move(*result)
                        : ChangeResult(std::unexpected(
                              vault::VaultError(std::make_error_code(std::errc::io_error)))));
        });
}

SecurityList::SecurityList(framework::AppContext& context, ReviewRunner& runner, QObject* owner,
                           const platform::Clock& clock, platform::RandomSource& random)
    : context_(context), runner_(runner), owner_(owner), clock_(clock), random_(random) {}

void SecurityList::set_list_entries(std::shared_ptr<const EntryList> list) {
    model_.set_list_entries(ListEntries(std::move(list)));
    // The new labels show at once, but the edit rights of the new list filter the alerts only when
    // the pass asked for next is applied.
    changed();
    refresh();
}

void SecurityList::refresh() {
    // With a pass already running nothing starts here; the request is remembered and the callback
    // in `start_pass` starts the follow-up.
    if (const auto generation = passes_.request()) {
        start_pass(*generation);
    }
}

void SecurityList::start_pass(std::uint64_t generation) {
    // The session is looked up here, for each pass, and not inside the job. The job gets the vault
    // and the clock but not `this`, so it touches no state of the list; the clock has to outlive
    // it.
    std::shared_ptr<sync::SharedVault> vault = session_vault(context_);
    const platform::Clock* clock = &clock_;
    pass_task_ = runner_.run_pass(
        owner_,
        [vault = std::move(vault), clock]() -> ReviewPass {
            if (vault == nullptr) {
                return {};
            }
            auto guard = vault->lock();
            if (!guard) {
                // A closed vault reads as a locked one.
                return {};
            }
            // The items and fingerprints are gone when the pass returns, before the unlock.
            return review_pass(guard->store(), platform::now_millis(*clock));
        },
        [this, generation](ReviewPass pass) {
            std::optional<std::uint64_t> next;
            // Each pass has to be reported here, even one whose result is dropped, because this
            // frees the queue's slot and fills `next`.
            if (passes_.finished(generation, next)) {
                model_.apply_pass(std::move(pass));
                changed();
                // The toast waits for a pass that is applied, so the rows already show the change
                // when it appears.
                if (pending_toast_) {
                    std::string text = std::move(*pending_toast_);
                    pending_toast_.reset();
                    emit_event({SecurityListEvent::Kind::Toast, std::move(text), {}});
                }
            }
            // Outside the branch above, because `finished` returns false when it hands out a next
            // generation.
            if (next) {
                start_pass(*next);
            }
        });
}

void SecurityList::toggle_ignored() {
    if (busy_) {
        return;
    }
    const std::optional<ToggleTarget> target = model_.toggle_target();
    std::shared_ptr<sync::SharedVault> vault = session_vault(context_);
    if (!target || vault == nullptr) {
        return;
    }
    busy_ = true;
    const platform::Clock* clock = &clock_;
    platform::RandomSource* random = &random_;
    // The alert is fixed now: moving the selection while the job runs does not change what is
    // ignored or shown again.
    const ToggleTarget chosen = *target;
    change_task_ = runner_.run_change(
        owner_,
        [vault = std::move(vault), chosen, clock, random]() -> ChangeResult {
            auto guard = vault->lock();
            if (!guard) {
                return std::unexpected(vault::VaultError(vault::VaultErrorKind::Locked));
            }
            if (chosen.show_again) {
                return vault::show_finding_again(guard->store(), chosen.item_id, chosen.kind,
                                                 *random);
            }
            return vault::dismiss_finding(guard->store(), chosen.item_id, chosen.kind, *clock,
                                          *random);
        },
        [this, chosen](ChangeResult result) {
            // Cleared before the result is looked at, so another change is possible after a
            // failure too.
            busy_ = false;
            notice_vault_change(context_);
            if (!result) {
                std::fprintf(stderr, "vorlamen: could not change the alert: %s\n",
                             result.error().message().c_str());
                emit_event(
                    {SecurityListEvent::Kind::Toast, i18n::translate("errors.internal"), {}});
                return;
            }
            // Stored before the refresh, so the pass that shows the change finds it. If an older
            // pass is still running, its result is dropped and the toast stays for the one after
            // it.
            pending_toast_ =
                i18n::translate(chosen.show_again ? i18n::TextKey("security.shownAgain")
                                                  : i18n::TextKey("security.ignoredToast"));
            refresh();
        });
}

void SecurityList::turn_on_breach_check() {
    std::shared_ptr<sync::SharedVault> vault = session_vault(context_);
    // Shares `busy_` with `toggle_ignored`: while either change runs, a call to the other does
    // nothing.
    if (busy_ || vault == nullptr) {
        return;
    }
    busy_ = true;
    platform::RandomSource* random = &random_;
    change_task_ = runner_.run_change(
        owner_,
        [vault = std::move(vault), random]() -> ChangeResult {
            auto guard = vault->lock();
            if (!guard) {
                return std::unexpected(vault::VaultError(vault::VaultErrorKind::Locked));
            }
            return vault::set_breach_check(guard->store(), true, *random);
        },
        [this](ChangeResult result) {
            busy_ = false;
            notice_vault_change(context_);
            if (result) {
                // The model's `breach_check` is not set here; it comes from the state the new pass
                // loads.
                refresh();
            }
        });
}

void SecurityList::confirm() {
    // The model has already flipped the section when it says so, which leaves only the redraw.
    // With no row selected nothing is sent.
    const ConfirmResult result = model_.confirm();
    if (result.kind == ConfirmResult::Kind::Open) {
        emit_event({SecurityListEvent::Kind::Open, {}, result.item_id});
    } else if (result.kind == ConfirmResult::Kind::SectionToggled) {
        changed();
    }
}

void SecurityList::select_next() {
    if (model_.select_next()) {
        changed();
    }
}

void SecurityList::select_previous() {
    if (model_.select_previous()) {
        changed();
    }
}

void SecurityList::select_row(std::size_t row) {
    if (model_.select_row(row)) {
        changed();
    }
}

void SecurityList::toggle_ignored_section() {
    model_.toggle_ignored_section();
    changed();
}

void SecurityList::close() {
    // The queue is closed before the tasks are cancelled. A callback that still arrives then has
    // its result dropped, and a `refresh` from a finished change starts no pass.
    passes_.close();
    pass_task_.cancel();
    change_task_.cancel();
}

void SecurityList::changed() {
    if (on_change) {
        on_change();
    }
}

void SecurityList::emit_event(SecurityListEvent event) {
    if (on_event) {
        on_event(event);
    }
}

}  // namespace vorlamen::command::security_list
