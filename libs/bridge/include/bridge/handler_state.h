#pragma once

// What request handling shares with the rest of the program for the whole run. Each field that
// changes has its own lock: a reader copies the value and lets go at once, and the program's
// observers (main thread) replace it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/bridge_event.h"
#include "bridge/item_summaries.h"
#include "sync/records/shared_vault.h"

namespace vorlamen::bridge {

struct HandlerStateInit {
    // Whether the vault and the device secrets are on this device (the account service's rule).
    std::function<bool()> has_local_account;
    std::shared_ptr<BridgeEventSink> events;
    std::shared_ptr<sync::SharedVault> vault;  // null while locked
    std::vector<std::string> shortcut;         // the global shortcut's key labels
    bool portuguese = false;
    bool theme_light = true;
    bool submit_after_fill = true;
};

class HandlerState {
  public:
    explicit HandlerState(HandlerStateInit init);
    HandlerState(const HandlerState&) = delete;
    HandlerState& operator=(const HandlerState&) = delete;

    [[nodiscard]] bool has_local_account() const;
    [[nodiscard]] BridgeEventSink& events() const noexcept { return *events_; }

    [[nodiscard]] std::shared_ptr<sync::SharedVault> vault() const;
    void set_vault(std::shared_ptr<sync::SharedVault> vault);
    [[nodiscard]] std::vector<std::string> shortcut() const;
    void set_shortcut(std::vector<std::string> labels);
    [[nodiscard]] bool portuguese() const;
    void set_portuguese(bool value);
    [[nodiscard]] bool theme_light() const;
    void set_theme_light(bool value);
    [[nodiscard]] bool submit_after_fill() const;
    void set_submit_after_fill(bool value);

    // The summaries of the open vault at its last change count; emptied (wiped) whenever the
    // vault slot changes.
    [[nodiscard]] SummaryCache& summaries() noexcept { return summaries_; }

    // Held without waiting while the user is asked to confirm, so prompts never overlap.
    [[nodiscard]] std::mutex& confirmation_lock() noexcept { return confirmation_; }

  private:
    const std::function<bool()> has_local_account_;
    const std::shared_ptr<BridgeEventSink> events_;
    mutable std::mutex vault_mutex_;
    std::shared_ptr<sync::SharedVault> vault_;
    mutable std::mutex shortcut_mutex_;
    std::vector<std::string> shortcut_;
    mutable std::mutex portuguese_mutex_;
    bool portuguese_;
    mutable std::mutex theme_mutex_;
    bool theme_light_;
    mutable std::mutex submit_mutex_;
    bool submit_after_fill_;
    std::mutex confirmation_;
    SummaryCache summaries_;
};

}  // namespace vorlamen::bridge
