/*
 * Brings the view's invitation list in line with the state, touching the view only when the list
 * of addresses differs.
 */
#include "session/backup/details.h"

#include <algorithm>
#include <utility>

namespace vorlamen::backup {

void refresh_keeper_emails(const State& state, DetailsPort& view) {
    std::vector<sync::VerifiedBackupInvitation> waiting = invitations_for(state, view.item());
    if (!view.shows_invitations()) {
        return;
    }
    const auto& held = view.invitations();
    // Order counts as well as content: a, b against b, a is a change. The four-iterator form also
    // copes with lists of different lengths.
    const bool same = std::equal(waiting.begin(), waiting.end(), held.begin(), held.end(),
                                 [](const auto& a, const auto& b) { return a.email == b.email; });
    if (same) {
        return;
    }
    view.set_invitations(std::move(waiting));
    if (view.pending_result() == 2) {
        view.clear_pending_result();
        view.focus_email();
    }
    view.render();
}

}  // namespace vorlamen::backup
