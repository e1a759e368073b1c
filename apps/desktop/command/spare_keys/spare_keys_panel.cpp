/*
 * Builds the card that says who keeps a user's spare keys, and runs the panel behind it, from the
 * card's button through the invite part to the toast. A status and a keeper's progress go through
 * pure functions to become a card, while the panel's methods reach sessions, menus and toasts only
 * through two sets of callbacks, which are tested before use. Sending and resending share one
 * path: all requests are started first, their futures are awaited in order, and the answers are
 * folded into one outcome that a finishing method shows. The panel must be owned by a shared_ptr,
 * because pending answers find it through a weak pointer.
 */
#include "command/spare_keys/spare_keys_panel.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "account/error_text.h"
#include "account/keepers/keeper_invite.h"
#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "command/details/keep/keep_texts.h"
#include "session/backup/account_items.h"
#include "session/backup/backup_state.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::spare_keys {
namespace {

using Kind = backup::CodeKind;
using Progress = SpareKeeper::Progress;
using CopyResult = backup::AccountResult<sync::BackupCopyOutcome>;

bool has_kind(const std::vector<Kind>& kinds, Kind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// More than one kind gives the joint title, and a lone AccountKey gives the key title. An empty
// list falls through to the recovery title, which matches the RecoveryCode default in
// primary_action().
std::string title_of(const std::vector<Kind>& kinds) {
    if (kinds.size() > 1) {
        return i18n::translate("backup.pinnedBoth");
    }
    if (kinds.size() == 1 && kinds.front() == Kind::AccountKey) {
        return i18n::translate("backup.pinnedKey");
    }
    return i18n::translate("backup.pinnedRecovery");
}

std::string nobody_line(const std::vector<Kind>& kinds) {
    if (kinds.size() > 1) {
        return i18n::translate("backup.pinnedNoneBoth");
    }
    if (kinds.size() == 1 && kinds.front() == Kind::AccountKey) {
        return i18n::translate("backup.pinnedNoneKey");
    }
    return i18n::translate("backup.pinnedNoneRecovery");
}

bool accepted(Progress progress) {
    return progress == Progress::Keeps || progress == Progress::Agreed;
}

// Awaits the copies one after the other, keeping each answer with its item's kind.
struct Run {
    std::vector<StartedCopy> started;
    // Index in `started` of the copy being awaited; the run is finished once it equals
    // started.size().
    std::size_t next = 0;
    std::vector<std::pair<Kind, CopyResult>> answers;
    std::string email;
    bool resend = false;
    QPointer<QObject> owner;
    // Weak, so a pending answer doesn't keep the panel alive.
    std::weak_ptr<SpareKeysPanel> panel;
    std::function<void(SpareKeysPanel&, const SpareKeysOutcome&)> done;
};

// Each continuation holds the shared Run, which keeps it alive between answers. With two copies,
// next goes 0, 1, 2, and the third call finds it equal to the size and reports. The requests are
// already under way by then, so only the waiting is sequential.
void step(const std::shared_ptr<Run>& run) {
    if (run->next == run->started.size()) {
        // Both the panel and the owner must still exist. If either is gone, the answers are
        // dropped and `done` is not called.
        if (auto panel = run->panel.lock(); panel && !run->owner.isNull()) {
            run->done(*panel, spare_keys_outcome(run->answers, run->email, run->resend));
        }
        return;
    }
    StartedCopy& copy = run->started[run->next];
    const Kind kind = copy.kind;
    std::move(copy.future)
        .then(run->owner.data(),
              [run, kind](framework::TaskResult<CopyResult> result) {
                  // A failed copy is stored like a successful one and doesn't stop the run, so the
                  // outcome can report a partial success.
                  run->answers.emplace_back(kind, backup::settled(std::move(result)));
                  // Must advance before step() is called again, or the future just consumed would
                  // be awaited a second time.
                  ++run->next;
                  step(run);
              })
        .detach();
}

}  // namespace

// Touches no panel state, so equal arguments give an equal card in the same locale. `check_due`
// only matters for a keeper whose progress counts as accepted.
SpareKeysCard spare_keys_card(const SpareKeyStatus& status, bool check_due) {
    SpareKeysCard card;
    card.title = title_of(status.kinds);
    card.both = status.kinds.size() > 1;
    // Testing the keeper here as well as the state is what allows the dereference further down.
    if (status.state == 2 || !status.keeper) {
        card.line = nobody_line(status.kinds);
        card.action = SpareKeysCard::Action::Leave;
        card.action_label = i18n::translate("backup.leaveWith");
        return card;
    }
    if (status.state == 1) {
        card.badge = i18n::translate("backup.ofTotal", {{"shown", "1"}, {"total", "2"}});
    }
    const SpareKeeper& keeper = *status.keeper;
    if (keeper.progress == Progress::NoAccount) {
        card.line = i18n::translate("backup.pinnedNoAccount", {{"email", keeper.email}});
    } else if (accepted(keeper.progress)) {
        // An accepted keeper is addressed by the result of first_name(); one who has not accepted
        // is shown by the full name, or by the email when there is no name.
        const std::string name(settings::first_name(keeper.email, keeper.name));
        if (check_due) {
            card.line = i18n::translate("backup.pinnedCheck", {{"name", name}});
            card.action = SpareKeysCard::Action::Check;
            card.action_label = i18n::translate("backup.checkCode");
            return card;
        }
        card.line = i18n::translate("backup.pinnedSending", {{"name", name}});
        // Returns before the resend action is set, as the keeper has already accepted.
        return card;
    } else {
        const std::string& name = keeper.name ? *keeper.name : keeper.email;
        card.line = i18n::translate("backup.pinnedNotAccepted", {{"name", name}});
    }
    // Reached by a keeper with no account and by one who has not accepted yet.
    card.action = SpareKeysCard::Action::Resend;
    card.action_label = i18n::translate("backup.resend");
    return card;
}

// Success and failure are filled independently. If the recovery code goes out and the account key
// fails, both are set; if both fail, only the first error is kept.
SpareKeysOutcome spare_keys_outcome(const std::vector<std::pair<Kind, CopyResult>>& answers,
                                    const std::string& email, bool resend) {
    SpareKeysOutcome outcome;
    std::optional<std::string> shared_name;
    std::size_t shared = 0;
    for (const auto& [kind, result] : answers) {
        if (!result) {
            if (!outcome.failure) {
                outcome.failure = error_message_text(result.error());
            }
            continue;
        }
        if (std::optional<std::string> name = details::keep_success_name(*result, email)) {
            ++shared;
            shared_name = shared_name ? shared_name : name;
        }
        if (!outcome.success) {
            // The first successful answer supplies the text; a later one can only replace it
            // through the joint message below.
            outcome.success =
                details::keep_success_text(*result, email, resend, kind == Kind::RecoveryCode);
        }
    }
    // Needs two answers that each yield a name. The name shown is then the first one found, and
    // shared_name is certain to be set because it is filled whenever `shared` is raised.
    if (shared > 1) {
        outcome.success = i18n::translate("backup.sharedBothWith", {{"name", *shared_name}});
    }
    return outcome;
}

// The callbacks hold a pointer to the context, so it must outlive them. Backup state is looked up
// on each call, not captured, so a later change or absence is noticed. Toast, focus-free
// navigation and menu callbacks are not set here.
SpareKeysServices backup_spare_keys_services(framework::AppContext& context) {
    framework::AppContext* ctx = &context;
    SpareKeysServices services;
    services.item_for_kind = [ctx](backup::CodeKind kind) -> std::optional<vault::ItemId> {
        const backup::State* state = ctx->globals().find<backup::State>();
        if (state == nullptr) {
            return std::nullopt;
        }
        for (const backup::BackupCodeItem& item : state->account_items) {
            // Items that aren't the user's own are skipped, and the first match of the kind is
            // taken.
            if (item.own && item.kind == kind) {
                return vault::ItemId(item.item_id);
            }
        }
        return std::nullopt;
    };
    services.keepers = [ctx](const vault::ItemId& item) {
        const backup::State* state = ctx->globals().find<backup::State>();
        return state != nullptr ? backup::item_keepers(*state, item) : backup::ItemKeepers{};
    };
    services.give_copy = [ctx](const vault::ItemId& item, std::string email) {
        return backup::start_give_keeper_copy(*ctx, item, std::move(email));
    };
    services.resend = [ctx](const sync::VerifiedBackupInvitation& invitation) {
        return backup::start_resend_invitation(*ctx, invitation);
    };
    // A check counts as due exactly when a safety code can be obtained for the invitation.
    services.check_due = [ctx](const sync::VerifiedBackupInvitation& invitation) {
        return backup::invitee_safety_code(*ctx, invitation).has_value();
    };
    services.own_email = [ctx]() -> std::string {
        auto vault = backup::session_vault(*ctx);
        if (!vault) {
            return {};
        }
        // The guard stays held while the email is read. No vault or a failed lock both give an
        // empty string.
        auto guard = vault->lock();
        return guard ? guard->store().account().email : std::string();
    };
    return services;
}

SpareKeysPanel::SpareKeysPanel(const std::optional<SpareKeyStatus>& status,
                               SpareKeysServices services, QObject* owner)
    : status_(status), services_(std::move(services)), owner_(owner) {}

// Rebuilds the card only when the status or the locale differs from the last build. check_due() is
// asked during a rebuild, so its answer stays with the card until then.
const std::optional<SpareKeysCard>& SpareKeysPanel::card() {
    if (status_ == seen_ && seen_locale_ == i18n::current_locale()) {
        return card_;
    }
    seen_ = status_;
    seen_locale_ = std::string(i18n::current_locale());
    // States above 2 have no card, and primary_action() ignores them too.
    if (!status_ || status_->state > 2) {
        card_.reset();
    } else {
        card_ = spare_keys_card(*status_, check_due());
    }
    return card_;
}

void SpareKeysPanel::redraw() const {
    if (view_.render) {
        view_.render();
    }
}

// Returns the first invitation listed for the item of this kind, or nothing if a service, the item
// or an invitation is missing.
std::optional<sync::VerifiedBackupInvitation> SpareKeysPanel::waiting_invitation(Kind kind) const {
    if (!services_.item_for_kind || !services_.keepers) {
        return std::nullopt;
    }
    const std::optional<vault::ItemId> item = services_.item_for_kind(kind);
    if (!item) {
        return std::nullopt;
    }
    backup::ItemKeepers found = services_.keepers(*item);
    if (found.invitations.empty()) {
        return std::nullopt;
    }
    return std::move(found.invitations.front());
}

// Only an Agreed keeper of a recovery code can be due a check; Keeps is not enough. The status
// tests come first, so the item and invitation lookups run only when they can matter.
bool SpareKeysPanel::check_due() const {
    if (!status_ || status_->state > 1 || !status_->keeper ||
        status_->keeper->progress != Progress::Agreed ||
        !has_kind(status_->kinds, Kind::RecoveryCode) || !services_.check_due) {
        return false;
    }
    const std::optional<sync::VerifiedBackupInvitation> invitation =
        waiting_invitation(Kind::RecoveryCode);
    return invitation && services_.check_due(*invitation);
}

// State 2 is settled first: two kinds toggle the invite part, while one kind opens its item's
// sharing, or the account settings if there is no such item. Lower states lead to the code check
// or to a resend.
void SpareKeysPanel::primary_action() {
    if (!status_ || status_->state > 2) {
        return;
    }
    const SpareKeyStatus& status = *status_;
    if (status.state == 2) {
        if (status.kinds.size() >= 2) {
            if (invite_) {
                drop_invite();
            } else {
                open_invite();
            }
            redraw();
            return;
        }
        const Kind kind = status.kinds.empty() ? Kind::RecoveryCode : status.kinds.front();
        const std::optional<vault::ItemId> item =
            services_.item_for_kind ? services_.item_for_kind(kind) : std::nullopt;
        if (item) {
            if (services_.open_item_share) {
                services_.open_item_share(*item);
            }
            return;
        }
        if (services_.close_menu) {
            services_.close_menu();
        }
        if (services_.open_account_settings) {
            services_.open_account_settings();
        }
        return;
    }
    const std::optional<SpareKeysCard>& shown = card();
    if (shown && shown->action == SpareKeysCard::Action::Check) {
        const std::optional<vault::ItemId> item =
            services_.item_for_kind ? services_.item_for_kind(Kind::RecoveryCode) : std::nullopt;
        if (item && services_.open_item_share) {
            services_.open_item_share(*item);
        }
        return;
    }
    // A second press during a running resend does nothing; finish_resend() lifts the block.
    if (resending_ || !services_.resend) {
        return;
    }
    std::vector<std::pair<Kind, sync::VerifiedBackupInvitation>> waiting;
    for (const Kind kind : status.kinds) {
        if (auto invitation = waiting_invitation(kind)) {
            waiting.emplace_back(kind, std::move(*invitation));
        }
    }
    // Checked before resending_ is set, since with nothing to await no answer would come to clear
    // it.
    if (waiting.empty()) {
        return;
    }
    resending_ = true;
    redraw();
    // The first invitation's email stands for the whole run when the outcome text is built.
    std::string email = waiting.front().second.email;
    std::vector<StartedCopy> started;
    started.reserve(waiting.size());
    for (const auto& [kind, invitation] : waiting) {
        started.push_back(StartedCopy{services_.resend(invitation), kind});
    }
    await_all(std::move(started), std::move(email), true,
              [](SpareKeysPanel& panel, const SpareKeysOutcome& outcome) {
                  panel.finish_resend(outcome);
              });
}

// Leaves the redraw to the caller, as drop_invite() does.
void SpareKeysPanel::open_invite() {
    if (services_.close_menu) {
        services_.close_menu();
    }
    invite_ = SpareKeysInvite{};
    // Numbers each opening so that a late answer can be matched to it. If opening 1 sends and is
    // closed, and opening 2 is shown when the answer arrives, finish_invite() sees 1 against 2 and
    // leaves the new part alone.
    invite_->opening = ++openings_;
    if (view_.focus_email) {
        view_.focus_email();
    }
}

void SpareKeysPanel::drop_invite() {
    // Remembered before the reset so that focus moves to the search only if something was really
    // closed.
    const bool was_open = invite_.has_value();
    invite_.reset();
    if (was_open && view_.focus_search) {
        view_.focus_search();
    }
}

// Ignores the call while a send is running or when the trimmed email is empty. A refused address
// or an empty selection shows an error in the part and sends nothing.
void SpareKeysPanel::invite() {
    if (!invite_ || invite_->sending || !view_.email_text) {
        return;
    }
    const std::string typed = view_.email_text();
    std::string email(vault::trim(typed));
    if (email.empty()) {
        return;
    }
    const std::string own = services_.own_email ? services_.own_email() : std::string();
    if (std::optional<std::string> refused = onboarding::validate_keeper_email(email, own)) {
        invite_->error = std::move(*refused);
        redraw();
        return;
    }
    std::vector<std::pair<Kind, vault::ItemId>> items;
    // The recovery code comes first, and this order carries through to the answers, so it also
    // decides which success text or error is kept. A ticked kind without an item is skipped, so
    // two ticks may send one copy, or end in the error below if neither has an item.
    for (const auto& [kind, chosen] : {std::pair{Kind::RecoveryCode, invite_->recovery},
                                       std::pair{Kind::AccountKey, invite_->key}}) {
        if (!chosen || !services_.item_for_kind) {
            continue;
        }
        if (std::optional<vault::ItemId> item = services_.item_for_kind(kind)) {
            items.emplace_back(kind, *item);
        }
    }
    if (items.empty()) {
        invite_->error = i18n::translate("backup.pickOne");
        redraw();
        return;
    }
    invite_->sending = true;
    invite_->error.reset();
    redraw();
    std::vector<StartedCopy> started;
    started.reserve(items.size());
    for (const auto& [kind, item] : items) {
        // Without the service, an already failed future takes the place of the request, so the
        // usual path still ends in finish_invite(), which clears `sending`.
        started.push_back(StartedCopy{services_.give_copy
                                          ? services_.give_copy(item, email)
                                          : backup::ready_future<sync::BackupCopyOutcome>(
                                                std::unexpected(backup::internal_error())),
                                      kind});
    }
    // Copied now because invite_ may be closed or replaced before the answers arrive.
    const std::uint64_t opening = invite_->opening;
    await_all(std::move(started), std::move(email), false,
              [opening](SpareKeysPanel& panel, const SpareKeysOutcome& outcome) {
                  panel.finish_invite(outcome, opening);
              });
}

void SpareKeysPanel::await_all(std::vector<StartedCopy> started, std::string email, bool resend,
                               std::function<void(SpareKeysPanel&, const SpareKeysOutcome&)> done) {
    auto run = std::make_shared<Run>();
    run->started = std::move(started);
    run->email = std::move(email);
    run->resend = resend;
    run->owner = owner_;
    // Empty if no shared_ptr owns the panel, in which case `done` would never be called.
    run->panel = weak_from_this();
    run->done = std::move(done);
    step(run);
}

void SpareKeysPanel::on_email_event(EmailEvent event) {
    switch (event) {
        case EmailEvent::Enter:
            invite();
            return;
        case EmailEvent::Changed:
            // Redraws only when there is an error to remove, so ordinary typing causes none.
            if (invite_ && invite_->error) {
                invite_->error.reset();
                redraw();
            }
            return;
    }
}

void SpareKeysPanel::set_spare_key(Kind kind, bool checked) {
    if (!invite_) {
        return;
    }
    (kind == Kind::RecoveryCode ? invite_->recovery : invite_->key) = checked;
    // A changed selection makes an earlier error, such as the one asking to pick a kind, out of
    // date.
    invite_->error.reset();
    redraw();
}

void SpareKeysPanel::close_invite() {
    drop_invite();
    redraw();
}

// An answer to the opening still shown closes it on success, or puts the error in it on complete
// failure. An answer to an earlier opening is reported by toast alone.
void SpareKeysPanel::finish_invite(const SpareKeysOutcome& outcome, std::uint64_t opening) {
    const bool same = invite_ && invite_->opening == opening;
    const auto toast = [this](const std::string& text, const std::optional<std::string>& detail) {
        if (services_.toast) {
            services_.toast(text, detail);
        }
    };
    if (outcome.success) {
        // Some copies went out: the part closes, and a failure beside them is the detail.
        if (same) {
            drop_invite();
        }
        toast(*outcome.success, outcome.failure);
    } else if (outcome.failure) {
        if (same) {
            // Keeps the part open with its selection and lets invite() run again.
            invite_->sending = false;
            invite_->error = outcome.failure;
        } else {
            toast(*outcome.failure, std::nullopt);
        }
    }
    redraw();
}

void SpareKeysPanel::finish_resend(const SpareKeysOutcome& outcome) {
    // Cleared whatever the outcome, so the button works again after a failure.
    resending_ = false;
    if (services_.toast) {
        if (outcome.success) {
            services_.toast(*outcome.success, outcome.failure);
        } else if (outcome.failure) {
            services_.toast(*outcome.failure, std::nullopt);
        }
    }
    redraw();
}

}  // namespace vorlamen::command::spare_keys
