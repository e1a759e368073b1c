#pragma once

// The details page as the backup state reaches it: the shown item's waiting keeper invitations
// and a render that reads the item again, as the unlock path does.

#include <cstdint>
#include <functional>
#include <vector>

#include "command/details/details.h"
#include "session/backup/details.h"

namespace vorlamen::command::details {

class DetailsKeepersPort final : public backup::DetailsPort {
  public:
    // `controller` must outlive the port; `refresh` reads the item again and redraws (false when
    // the item went, which the command window's next reload closes the page for).
    DetailsKeepersPort(const DetailsController& controller, std::function<bool()> refresh)
        : controller_(controller), refresh_(std::move(refresh)) {}

    [[nodiscard]] vault::ItemId item() const override { return controller_.state().item_id; }
    // The invitation part belongs to the keep sheet: shown while it is open.
    [[nodiscard]] bool shows_invitations() const override {
        return controller_.state().keep_sheet.has_value();
    }
    [[nodiscard]] const std::vector<sync::VerifiedBackupInvitation>& invitations() const override {
        return invitations_;
    }
    void set_invitations(std::vector<sync::VerifiedBackupInvitation> invitations) override {
        invitations_ = std::move(invitations);
        pending_result_ = 0;
    }
    [[nodiscard]] std::uint8_t pending_result() const override { return pending_result_; }
    void clear_pending_result() override { pending_result_ = 0; }
    // The keep sheet's e-mail input comes with the keepers' sheet; nothing to focus before.
    void focus_email() override {}
    void render() override { (void)refresh_(); }

  private:
    const DetailsController& controller_;
    std::function<bool()> refresh_;
    std::vector<sync::VerifiedBackupInvitation> invitations_;
    std::uint8_t pending_result_ = 0;
};

}  // namespace vorlamen::command::details
