/*
 * Advances one extension connection by a state machine: step_connection parses a body and, from
 * the current state, returns the next state, an optional reply frame and an outcome for the
 * caller. Pairing runs from New through AwaitingReveal to AwaitingDecision, where complete_pairing
 * applies the answer and leaves New or Closed. A known pairing goes from New to Session by a
 * hello. A frame that doesn't parse or doesn't fit the state closes the connection. Replies are
 * sealed with a session's outbound key once a frame has been opened with its inbound key.
 */
#include "bridge/connection_state.h"

#include <array>
#include <utility>

#include "bridge/frame.h"
#include "vault/base/encoding.h"

namespace vorlamen::bridge {
namespace {

StepResult closed() {
    return {ConnectionState{ConnectionState::Closed{}}, std::nullopt, OutcomeClose{}};
}

// The bytes of a base64 value of exactly `size` bytes (any size when none).
std::optional<vault::Bytes> decode_exact(std::string_view text, std::optional<std::size_t> size) {
    auto bytes = vault::decode_base64(text);
    if (!bytes || (size && bytes->size() != *size)) {
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::optional<vault::Bytes> random_nonce(platform::RandomSource& random) {
    vault::Bytes nonce(nonce_bytes);
    if (!platform::random_bytes(nonce, random)) {
        return std::nullopt;
    }
    return nonce;
}

// Answers a commitment with the app's public key and a fresh nonce. The extension's own key and
// nonce arrive with the later reveal and must match this commitment, so they were fixed before it
// saw the reply.
StepResult pair_start(PairStart frame, platform::RandomSource& random) {
    auto commitment = decode_exact(frame.commitment, commitment_bytes);
    if (!commitment) {
        return closed();
    }
    auto secret = generate_bridge_secret(random);
    if (!secret) {
        return closed();
    }
    auto nonce = random_nonce(random);
    if (!nonce) {
        return closed();
    }
    const PublicKey public_key = bridge_public_key(*secret);
    AppFrame reply = PairReply{vault::encode_base64(public_key), vault::encode_base64(*nonce)};
    // The secret and nonce stay in the state because pair_reveal must derive from the same values
    // that the reply announced.
    return {ConnectionState{ConnectionState::AwaitingReveal{std::move(frame.client),
                                                            std::move(*commitment),
                                                            std::move(*secret), std::move(*nonce)}},
            std::move(reply), OutcomeNothing{}};
}

StepResult pair_reveal(ConnectionState::AwaitingReveal waiting, const PairReveal& frame) {
    // No length is asked of the public key here; the commitment check and the key agreement are
    // what can turn it away.
    auto public_key = decode_exact(frame.public_key, std::nullopt);
    auto nonce = decode_exact(frame.nonce, nonce_bytes);
    if (!public_key || !nonce || !commitment_matches(waiting.commitment, *public_key, *nonce)) {
        return closed();
    }
    auto shared = bridge_key_agreement(waiting.secret, *public_key);
    if (!shared) {
        return closed();
    }
    PairingSecrets secrets = derive_pairing(*shared, *public_key, bridge_public_key(waiting.secret),
                                            *nonce, waiting.nonce);
    shared->clear();
    // The client is copied here because the return below moves it into the state.
    OutcomePairingRequest request{waiting.client, secrets.code};
    return {ConnectionState{ConnectionState::AwaitingDecision{std::move(waiting.client),
                                                              std::move(secrets.key)}},
            std::nullopt, std::move(request)};
}

StepResult hello(const Hello& frame, PairingStore& store, platform::RandomSource& random) {
    auto extension_nonce = decode_exact(frame.nonce, nonce_bytes);
    if (!extension_nonce) {
        return closed();
    }
    std::optional<vault::SecretBytes> key = find_pairing_key(store, frame.pairing);
    // A missing key and one of the wrong length get the same reply. The state stays New, so the
    // extension can start pairing or say hello again on this connection.
    if (!key || key->size() != pairing_key_bytes) {
        return {ConnectionState{ConnectionState::New{}}, AppFrame{UnknownPairing{}},
                OutcomeNothing{}};
    }
    auto application_nonce = random_nonce(random);
    if (!application_nonce) {
        return closed();
    }
    SessionKeys keys = derive_session_keys(*key, *extension_nonce, *application_nonce);
    key->clear();
    AppFrame reply = HelloReply{vault::encode_base64(*application_nonce)};
    // A hello shows no knowledge of the pairing key, so `confirmed` starts as false.
    return {ConnectionState{
                ConnectionState::Session{frame.pairing, std::move(keys), false, frame.notices}},
            std::move(reply), OutcomeNothing{}};
}

StepResult sealed(ConnectionState::Session session, const Sealed& frame) {
    auto plain = open_frame(session.keys.inbound, frame.data);
    if (!plain) {
        return closed();
    }
    // Opening the frame took the inbound key, which derives from the pairing key, so the peer has
    // now shown that it holds it.
    session.confirmed = true;
    // Read first, since the session is moved into the result before the outcome is built.
    const bool notices = session.notices;
    return {ConnectionState{std::move(session)}, std::nullopt,
            OutcomeRequest{std::move(*plain), notices}};
}

}  // namespace

void wipe_connection_state(ConnectionState& state) noexcept {
    state.value = ConnectionState::Closed{};
}

StepResult step_connection(ConnectionState taken, vault::ByteView body, PairingStore& store,
                           platform::RandomSource& random) {
    auto frame = read_extension_frame(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!frame) {
        return closed();
    }
    if (taken.is<ConnectionState::New>()) {
        if (auto* start = std::get_if<PairStart>(&*frame)) {
            return pair_start(std::move(*start), random);
        }
        if (const auto* greeting = std::get_if<Hello>(&*frame)) {
            return hello(*greeting, store, random);
        }
        return closed();
    }
    if (auto* waiting = std::get_if<ConnectionState::AwaitingReveal>(&taken.value)) {
        if (const auto* reveal = std::get_if<PairReveal>(&*frame)) {
            return pair_reveal(std::move(*waiting), *reveal);
        }
        return closed();
    }
    if (auto* session = std::get_if<ConnectionState::Session>(&taken.value)) {
        if (const auto* data = std::get_if<Sealed>(&*frame)) {
            return sealed(std::move(*session), *data);
        }
        return closed();
    }
    // AwaitingDecision and Closed accept no frame, so a body that comes before the decision closes
    // the connection and ends the pairing.
    return closed();
}

PairingResult complete_pairing(ConnectionState& state, bool accept, PairingStore& store,
                               platform::RealtimeReading now, platform::RandomSource& random) {
    auto* waiting = std::get_if<ConnectionState::AwaitingDecision>(&state.value);
    if (waiting == nullptr) {
        return NotAwaiting{};
    }
    ConnectionState::AwaitingDecision taken = std::move(*waiting);
    // Closed is set before the answer is looked at, so a refusal or a failed add_pairing leaves
    // the connection closed. A stored pairing alone sets New, from which a hello can follow.
    state.value = ConnectionState::Closed{};
    if (!accept) {
        return NotPaired{};
    }
    auto id = add_pairing(store, taken.pairing_key, taken.client, now, random);
    if (!id) {
        return NotPaired{};
    }
    const auto proof = pairing_proof(taken.pairing_key, *id);
    state.value = ConnectionState::New{};
    return Paired{std::move(*id), vault::encode_base64(proof)};
}

// A failed write may have sent part of a frame, after which the peer can't find the next one. The
// state is therefore wiped and the socket shut down both ways.
bool send_app_frame(ConnectionState& state, platform::LocalConnection& socket,
                    const AppFrame& frame) {
    const std::string body = write_app_frame(frame);
    if (!write_frame(socket, vault::as_bytes(body))) {
        wipe_connection_state(state);
        socket.shutdown_both();
        return false;
    }
    return true;
}

// False when there is no confirmed session or sealing fails. A failed write isn't reported by the
// result: send_app_frame has then wiped the state and shut the socket down.
bool seal_and_send(ConnectionState& state, platform::LocalConnection& socket,
                   vault::ByteView plain) {
    auto* session = std::get_if<ConnectionState::Session>(&state.value);
    if (session == nullptr || !session->confirmed) {
        return false;
    }
    auto data = seal_frame(session->keys.outbound, plain);
    if (!data) {
        return false;
    }
    (void)send_app_frame(state, socket, SealedReply{std::move(*data)});
    return true;
}

}  // namespace vorlamen::bridge
