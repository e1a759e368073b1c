/*
 * Keeps state that handlers share between threads: the vault handle and a few settings under
 * separate mutexes, plus a channel that carries one yes or no answer. The channel's two ends share
 * a slot, in which the first answer stays. A sender that goes away closes the slot, so the
 * receiver stops waiting. Replacing the vault also clears the summaries.
 */
#include "bridge/handler_state.h"

#include <utility>

namespace vorlamen::bridge {

ConfirmAnswerSender& ConfirmAnswerSender::operator=(ConfirmAnswerSender&& other) noexcept {
    if (this != &other) {
        // Closes the old slot first, so a receiver waiting on it wakes now and not at its timeout.
        close();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

ConfirmAnswerSender::~ConfirmAnswerSender() {
    close();
}

void ConfirmAnswerSender::close() noexcept {
    if (!slot_) {
        return;
    }
    {
        std::lock_guard lock(slot_->mutex);
        slot_->closed = true;
    }
    slot_->changed.notify_all();
    slot_.reset();
}

bool ConfirmAnswerSender::send(bool yes) {
    if (!slot_) {
        return false;
    }
    {
        std::lock_guard lock(slot_->mutex);
        // `answer` is tested for being present, not for its value: a stored "no" also turns away a
        // second answer.
        if (slot_->answer || slot_->closed) {
            return false;
        }
        // Set under the mutex, or the receiver could check just before the change and sleep
        // through the notification.
        slot_->answer = yes;
    }
    slot_->changed.notify_all();
    return true;
}

std::optional<bool> ConfirmAnswerReceiver::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(slot_->mutex);
    slot_->changed.wait_for(lock, timeout, [this] { return slot_->answer || slot_->closed; });
    // Empty after a timeout or a close without an answer. Closing doesn't erase an answer, so one
    // sent just before is still returned.
    return slot_->answer;
}

ConfirmAnswerChannel make_confirm_answer_channel() {
    auto slot = std::make_shared<detail::ConfirmSlot>();
    return {ConfirmAnswerSender(slot), ConfirmAnswerReceiver(slot)};
}

HandlerState::HandlerState(HandlerStateInit init)
    : has_local_account_(std::move(init.has_local_account)),
      events_(std::move(init.events)),
      vault_(std::move(init.vault)),
      shortcut_(std::move(init.shortcut)),
      portuguese_(init.portuguese),
      theme_light_(init.theme_light),
      submit_after_fill_(init.submit_after_fill) {}

bool HandlerState::has_local_account() const {
    // An unset callback counts as having no local account.
    return has_local_account_ && has_local_account_();
}

std::shared_ptr<sync::SharedVault> HandlerState::vault() const {
    std::lock_guard lock(vault_mutex_);
    return vault_;
}

void HandlerState::set_vault(std::shared_ptr<sync::SharedVault> vault) {
    std::shared_ptr<sync::SharedVault> old;
    {
        std::lock_guard lock(vault_mutex_);
        old = std::exchange(vault_, std::move(vault));
    }
    // Cleared after the swap, so a caller that asks for the vault from here on already gets the
    // new one.
    summaries_.clear();
    // The old handle goes outside the lock: it may be the last one.
}

std::vector<std::string> HandlerState::shortcut() const {
    std::lock_guard lock(shortcut_mutex_);
    return shortcut_;
}

void HandlerState::set_shortcut(std::vector<std::string> labels) {
    std::lock_guard lock(shortcut_mutex_);
    shortcut_ = std::move(labels);
}

bool HandlerState::portuguese() const {
    std::lock_guard lock(portuguese_mutex_);
    return portuguese_;
}

void HandlerState::set_portuguese(bool value) {
    std::lock_guard lock(portuguese_mutex_);
    portuguese_ = value;
}

bool HandlerState::theme_light() const {
    std::lock_guard lock(theme_mutex_);
    return theme_light_;
}

void HandlerState::set_theme_light(bool value) {
    std::lock_guard lock(theme_mutex_);
    theme_light_ = value;
}

bool HandlerState::submit_after_fill() const {
    std::lock_guard lock(submit_mutex_);
    return submit_after_fill_;
}

void HandlerState::set_submit_after_fill(bool value) {
    std::lock_guard lock(submit_mutex_);
    submit_after_fill_ = value;
}

}  // namespace vorlamen::bridge
