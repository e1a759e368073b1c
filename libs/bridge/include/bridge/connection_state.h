#pragma once

// Where one extension connection stands, and the pure step that takes it from one frame to the
// next. The step touches no socket and no thread: the connection thread and the fuzz target run
// the same code.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "bridge/handshake_frames.h"
#include "bridge/pairing_crypto.h"
#include "bridge/pairing_store.h"
#include "platform/clock.h"
#include "platform/local_socket.h"
#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"

namespace vorlamen::bridge {

// Replacing or dropping a variant wipes the secrets it holds (their types wipe themselves).
struct ConnectionState {
    struct New {};
    struct AwaitingReveal {
        std::string client;  // as the extension sent it
        vault::Bytes commitment;
        BridgeSecret secret;
        vault::Bytes nonce;  // the application's pairing nonce
    };
    struct AwaitingDecision {
        std::string client;
        vault::SecretBytes pairing_key;
    };
    struct Session {
        std::string pairing_id;
        SessionKeys keys;
        bool confirmed = false;  // the first sealed frame from the extension opened
        bool notices = false;
    };
    struct Closed {};

    std::variant<New, AwaitingReveal, AwaitingDecision, Session, Closed> value = New{};

    template <class T>
    [[nodiscard]] bool is() const noexcept {
        return std::holds_alternative<T>(value);
    }
};

// Drops whatever `state` holds, its secrets wiped, and leaves it Closed.
void wipe_connection_state(ConnectionState& state) noexcept;

// What is left to do once the connection's lock is released.
struct OutcomeNothing {};
struct OutcomePairingRequest {
    std::string client;
    std::string code;
};
struct OutcomeRequest {
    vault::SecretBytes plain;
    bool notices = false;  // of the session that sent it
};
struct OutcomeClose {};
using ConnectionOutcome =
    std::variant<OutcomeNothing, OutcomePairingRequest, OutcomeRequest, OutcomeClose>;

struct StepResult {
    ConnectionState state;
    std::optional<AppFrame> frame;  // to send, still under the lock
    ConnectionOutcome outcome;
};

// One frame `body` in state `taken`: pair_start from New (a secret and a nonce are drawn from
// `random`), pair_reveal from AwaitingReveal (the commitment must match and the point be valid),
// hello from New (the key looked up in `store`, under its lock; only a 32-byte key opens a
// session), sealed in Session (opened under the inbound counter; confirms the session). Any
// other pair, a body that is no frame, a bad base64 value or length, and every failed check give
// Closed, no frame and Close; the taken state's secrets are wiped.
[[nodiscard]] StepResult step_connection(ConnectionState taken, vault::ByteView body,
                                         PairingStore& store, platform::RandomSource& random);

// The user's decision on a connection that waits for one.
struct Paired {
    std::string pairing_id;
    std::string proof;  // base64
};
struct NotPaired {};
struct NotAwaiting {};
using PairingResult = std::variant<Paired, NotPaired, NotAwaiting>;

// Finishes a pairing waiting in `state`: NotAwaiting (state untouched) unless it is
// AwaitingDecision; NotPaired (state Closed) for a refusal or when `add_pairing` fails; else the
// pairing is stored with `now`, the state becomes New and the result carries the id and proof.
// Every copy of the key is wiped.
[[nodiscard]] PairingResult complete_pairing(ConnectionState& state, bool accept,
                                             PairingStore& store, platform::RealtimeReading now,
                                             platform::RandomSource& random);

// Writes `frame` on `socket` under the connection's lock. On any failure (too large, the send's
// error or its time-out) the state is wiped to Closed and the socket shut down both ways, so
// the reader ends; false then.
bool send_app_frame(ConnectionState& state, platform::LocalConnection& socket,
                    const AppFrame& frame);

// Seals `plain` with the outbound key and sends it, only in a confirmed Session. True when a
// frame was sealed, whether or not the send then worked; false when nothing was sealed (another
// state, not confirmed yet, counter exhausted).
bool seal_and_send(ConnectionState& state, platform::LocalConnection& socket,
                   vault::ByteView plain);

}  // namespace vorlamen::bridge
