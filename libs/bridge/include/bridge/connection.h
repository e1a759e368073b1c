#pragma once

// The thread of one admitted connection, the one pairing request that may wait for the user and
// its decision, and revoking a pairing.

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <system_error>

#include "bridge/listener.h"

namespace vorlamen::bridge {

// What `decide_pairing` did. Never renumber.
enum class PairingDecision : std::uint8_t {
    Paired = 0,
    Refused = 1,
    NotStored = 2,   // accepted, but the pairing could not be saved
    NotPending = 3,  // no such request waits, or its connection no longer waits
};

// The connection thread's body: reads frames on `read_socket` and steps the connection until the
// stream ends or a step closes it; then shuts the write socket down, leaves the list and
// withdraws its pending pairing. Logs nothing and sends nothing on the way out.
void run_connection(std::shared_ptr<BridgeShared> shared,
                    std::shared_ptr<BridgeConnection> connection,
                    platform::LocalConnection read_socket);

// Answers pairing request `request_id`: the connection gets "pair_done" (then says hello on the
// same connection) or "pair_rejected", and the prompt is withdrawn.
PairingDecision decide_pairing(BridgeShared& shared, std::uint32_t request_id, bool accept,
                               platform::RealtimeReading now);

// Tells the handler the pending prompt, or none.
void notify_pairing_ui(BridgeShared& shared);

// The expiry thread's body: after the pairing time-out, refuses request `request_id` if it still
// waits; ends at once when the request is answered or withdrawn before.
void expire_pairing(std::shared_ptr<BridgeShared> shared, std::uint32_t request_id);

// Removes pairing `id` from the store and saves, then ends every session of that id (an id not
// stored ends its sessions too). A failed save puts the pairing back, keeps its sessions and
// gives the error.
[[nodiscard]] std::expected<void, std::error_code> revoke_pairing(PairingStore& store,
                                                                  BridgeShared& shared,
                                                                  std::string_view id);

}  // namespace vorlamen::bridge
