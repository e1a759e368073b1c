#pragma once

// What the item details take from the backup state for one of the account's code items: the
// invitations still waiting, kept in step with `State`. The details view implements
// `DetailsPort`.

#include <cstdint>
#include <vector>

#include "session/backup/backup_state.h"
#include "vault/base/item_id.h"

namespace vorlamen::backup {

class DetailsPort {
  public:
    virtual ~DetailsPort() = default;
    [[nodiscard]] virtual vault::ItemId item() const = 0;
    // Whether the view shows its keeper-invitation part at all.
    [[nodiscard]] virtual bool shows_invitations() const = 0;
    [[nodiscard]] virtual const std::vector<sync::VerifiedBackupInvitation>& invitations()
        const = 0;
    // Stores the new invitations and sets the invitation part back to its first state.
    virtual void set_invitations(std::vector<sync::VerifiedBackupInvitation> invitations) = 0;
    // The view's pending-result word; 2 marks a result waiting for the next invitation list.
    [[nodiscard]] virtual std::uint8_t pending_result() const = 0;
    virtual void clear_pending_result() = 0;
    virtual void focus_email() = 0;
    virtual void render() = 0;
};

// Re-reads the view's item's waiting invitations from `state`. Nothing when the view shows no
// invitation part or the addresses are the same, in order. Otherwise the view takes them; a
// pending result 2 is cleared and the e-mail input focused; the view re-renders.
void refresh_keeper_emails(const State& state, DetailsPort& view);

}  // namespace vorlamen::backup
