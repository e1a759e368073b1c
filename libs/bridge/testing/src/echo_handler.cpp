/*
 * Answers requests with their own bytes and records connection ids and pairing prompts for tests
 * to inspect. Bridge threads write the records and test threads read copies, all under one mutex;
 * a new prompt wakes those waiting in wait_for_prompts.
 */
#include "bridge/testing/echo_handler.h"

#include "bridge/peer_check.h"

namespace vorlamen::bridge::testing {

vault::SecretBytes EchoHandler::handle(std::uint32_t connection_id,
                                       const vault::SecretBytes& request) {
    {
        std::lock_guard lock(mutex_);
        handled_.push_back(connection_id);
    }
    return request;
}

void EchoHandler::on_pairing_request(std::optional<PairingPrompt> prompt) {
    {
        std::lock_guard lock(mutex_);
        prompts_.push_back(prompt);
    }
    changed_.notify_all();
    // Called after the lock is released, so the callback may itself call prompts() without
    // deadlock.
    if (on_prompt_) {
        on_prompt_(prompt);
    }
}

bool EchoHandler::is_trusted(const platform::LocalConnection& socket) {
    return bridge::is_trusted(socket, host_);
}

std::vector<std::optional<PairingPrompt>> EchoHandler::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

// An empty prompt counts too, so a prompt and its withdrawal make two.
bool EchoHandler::wait_for_prompts(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return prompts_.size() >= count; });
}

std::vector<std::uint32_t> EchoHandler::handled() const {
    std::lock_guard lock(mutex_);
    return handled_;
}

}  // namespace vorlamen::bridge::testing
