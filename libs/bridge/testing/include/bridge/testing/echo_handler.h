#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "bridge/listener.h"

namespace vorlamen::bridge::testing {

// Answers every request with its own bytes, trusts the peers `is_trusted` trusts for `host`,
// and records every prompt it is told (also handing it to `on_prompt`, on the notifying thread:
// answer from another thread, since the notification lock is held).
class EchoHandler final : public BridgeHandler {
  public:
    explicit EchoHandler(std::optional<std::filesystem::path> host,
                         std::function<void(const std::optional<PairingPrompt>&)> on_prompt = {})
        : host_(std::move(host)), on_prompt_(std::move(on_prompt)) {}

    vault::SecretBytes handle(std::uint32_t connection_id,
                              const vault::SecretBytes& request) override;
    void on_pairing_request(std::optional<PairingPrompt> prompt) override;
    bool is_trusted(const platform::LocalConnection& socket) override;

    // Every prompt so far, in order.
    [[nodiscard]] std::vector<std::optional<PairingPrompt>> prompts() const;
    // Waits until `count` prompts were told, at most `timeout`; whether they were.
    [[nodiscard]] bool wait_for_prompts(std::size_t count, std::chrono::milliseconds timeout) const;
    // The ids of the connections whose requests were handled, in order.
    [[nodiscard]] std::vector<std::uint32_t> handled() const;

  private:
    const std::optional<std::filesystem::path> host_;
    const std::function<void(const std::optional<PairingPrompt>&)> on_prompt_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::optional<PairingPrompt>> prompts_;
    std::vector<std::uint32_t> handled_;
};

}  // namespace vorlamen::bridge::testing
