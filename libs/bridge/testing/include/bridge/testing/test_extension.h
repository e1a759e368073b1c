/*
 * Plays the extension through pairing and a session: it builds frame bodies as strings and picks
 * answers apart by text search, while the caller does the sending and receiving. Pairing runs
 * pair_start, take_pair_reply, pair_reveal, take_pair_done; a session then needs hello and
 * take_hello_reply before sealed and open. The secrets derived from the pairing reply feed both
 * the proof check and the session keys, so a later step relies on the earlier ones having returned
 * true. With set_pairing a test skips pairing and starts at hello.
 */
#pragma once

// The extension's side of the protocol in C++, for the library's own tests (the Python client
// is the independent one): frame bodies to send and checks of the answers.

#include <array>
#include <optional>
#include <string>

#include "bridge/handshake_frames.h"
#include "bridge/pairing_crypto.h"
#include "vault/base/encoding.h"
#include "vault/item_reader/json_string.h"

namespace vorlamen::bridge::testing {

class TestExtension {
  public:
    // The secret is generated for each object but the nonce is a fixed 32 bytes of 0x11, so
    // commitments of two objects differ through the key alone.
    TestExtension() : secret_(generate_bridge_secret().value()), nonce_(32, 0x11) {}

    // Sends the compressed form of its key when asked.
    void use_compressed_key() { compressed_ = true; }

    // The full key is 65 bytes: a form byte, 32 of X and 32 of Y. The compressed form keeps X and
    // puts the parity of Y in the first byte, so a last byte of 0x37 gives 0x03 and 0x36 gives
    // 0x02. The commitment and the derivation both use the form returned here, so choose it before
    // pair_start and keep it.
    [[nodiscard]] vault::Bytes public_key() const {
        const PublicKey full = bridge_public_key(secret_);
        if (!compressed_) {
            return {full.begin(), full.end()};
        }
        vault::Bytes out(full.begin(), full.begin() + 33);
        out[0] = static_cast<std::uint8_t>(0x02 | (full[64] & 1));
        return out;
    }

    [[nodiscard]] std::string pair_start(std::string_view client = "Test Browser") const {
        std::string body = R"({"type":"pair_start","client":)";
        vault::append_json_string(body, client);
        // The client text is escaped by append_json_string, which also supplies its quotes; base64
        // has no character that needs escaping, so it is joined in directly.
        body += R"(,"commitment":")" + vault::encode_base64(commitment_of(public_key(), nonce_)) +
                "\"}";
        return body;
    }

    [[nodiscard]] std::string pair_reveal() const {
        return R"({"type":"pair_reveal","public_key":")" + vault::encode_base64(public_key()) +
               R"(","nonce":")" + vault::encode_base64(nonce_) + "\"}";
    }

    // Takes the application's pair_reply; false when it is not one.
    bool take_pair_reply(const std::string& body) {
        // The search expects the compact form without spaces and with "type" first. The offsets
        // below are the lengths of these patterns, 14 for the key and 9 for the nonce, and so
        // point at the first character of each value.
        const auto key_at = body.find(R"("public_key":")");
        const auto nonce_at = body.find(R"("nonce":")");
        if (!body.starts_with(R"({"type":"pair_reply",)") || key_at == std::string::npos ||
            nonce_at == std::string::npos) {
            return false;
        }
        const auto key = vault::decode_base64(
            body.substr(key_at + 14, body.find('"', key_at + 14) - key_at - 14));
        const auto nonce = vault::decode_base64(
            body.substr(nonce_at + 9, body.find('"', nonce_at + 9) - nonce_at - 9));
        // The application's key must come uncompressed, whichever form this side sent; the size
        // check also keeps the copy into `app` within its 65 bytes.
        if (!key || !nonce || key->size() != 65 || nonce->size() != 32) {
            return false;
        }
        const auto shared = bridge_key_agreement(secret_, *key);
        if (!shared) {
            return false;
        }
        PublicKey app{};
        std::copy(key->begin(), key->end(), app.begin());
        secrets_ = derive_pairing(*shared, public_key(), app, nonce_, *nonce);
        return true;
    }

    // Needs a successful take_pair_reply or a set_pairing first, since the optional is read
    // unchecked; after set_pairing the code is empty.
    [[nodiscard]] const std::string& code() const { return secrets_->code; }
    [[nodiscard]] const vault::SecretBytes& pairing_key() const { return secrets_->key; }

    // Checks pair_done's proof and keeps the pairing id.
    bool take_pair_done(const std::string& body) {
        const auto id_at = body.find(R"("pairing":")");
        const auto proof_at = body.find(R"("proof":")");
        if (!body.starts_with(R"({"type":"pair_done",)") || id_at == std::string::npos ||
            proof_at == std::string::npos || !secrets_) {
            return false;
        }
        // The id is taken as exactly 32 characters and stored before the comparison, because the
        // proof is computed over it; a wrong proof therefore still replaces the stored id.
        pairing_id_ = body.substr(id_at + 11, 32);
        const std::string proof =
            body.substr(proof_at + 9, body.find('"', proof_at + 9) - proof_at - 9);
        return proof == vault::encode_base64(pairing_proof(secrets_->key, pairing_id_));
    }

    // Resumes a pairing made elsewhere: hello needs the id, and take_hello_reply needs the key.
    void set_pairing(std::string id, vault::SecretBytes key) {
        pairing_id_ = std::move(id);
        secrets_ = PairingSecrets{"", std::move(key)};
    }
    [[nodiscard]] const std::string& pairing_id() const { return pairing_id_; }

    [[nodiscard]] std::string hello(bool notices = false) const {
        std::string body = R"({"type":"hello","pairing":)";
        vault::append_json_string(body, pairing_id_);
        body += R"(,"nonce":")" + vault::encode_base64(hello_nonce_) + "\"";
        if (notices) {
            body += R"(,"notices":true)";
        }
        return body + "}";
    }

    // Derives the session keys from the pairing key and both hello nonces, so the pairing secrets
    // must already be set. This side's nonce is fixed; the application's nonce is what varies
    // between sessions of one pairing.
    bool take_hello_reply(const std::string& body) {
        const auto nonce_at = body.find(R"("nonce":")");
        if (!body.starts_with(R"({"type":"hello_reply",)") || nonce_at == std::string::npos) {
            return false;
        }
        const auto nonce = vault::decode_base64(
            body.substr(nonce_at + 9, body.find('"', nonce_at + 9) - nonce_at - 9));
        if (!nonce || nonce->size() != 32) {
            return false;
        }
        SessionKeys app = derive_session_keys(secrets_->key, hello_nonce_, *nonce);
        // The extension's outbound is the application's inbound.
        to_app_ = std::move(app.inbound);
        from_app_ = std::move(app.outbound);
        return true;
    }

    [[nodiscard]] std::string sealed(std::string_view plain) {
        return R"({"type":"sealed","data":")" +
               seal_frame(to_app_, vault::as_bytes(plain)).value() + "\"}";
    }

    // The plaintext of the application's sealed frame, or none.
    std::optional<std::string> open(const std::string& body) {
        const std::string prefix = R"({"type":"sealed","data":")";
        if (!body.starts_with(prefix) || !body.ends_with("\"}")) {
            return std::nullopt;
        }
        // Drops the 25-character prefix and the closing quote and brace: a body of 127 characters
        // leaves 100 of sealed data.
        auto plain =
            open_frame(from_app_, body.substr(prefix.size(), body.size() - prefix.size() - 2));
        if (!plain) {
            return std::nullopt;
        }
        return std::string(plain->span().begin(), plain->span().end());
    }

  private:
    BridgeSecret secret_;
    vault::Bytes nonce_;
    vault::Bytes hello_nonce_ = vault::Bytes(32, 0x22);
    bool compressed_ = false;
    std::optional<PairingSecrets> secrets_;
    std::string pairing_id_;
    DirectionKey to_app_;
    DirectionKey from_app_;
};

}  // namespace vorlamen::bridge::testing
