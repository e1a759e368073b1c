// Frames of the input stepped through one connection from New, against a store that holds one
// pairing. Each frame is a 4-byte little-endian head, then the body, cut to what is left: the
// head's low three bytes are the body's length, and its top byte's high bit asks the target to
// seal the body as the extension would (under keys it derives itself from the stored key and the
// hello's two nonces) and send that, its next bit to send the last sealed frame again. Every step
// is checked against a plain model of the handshake: which frames open, pair, greet or close,
// what each reply holds, and that a sealed frame opens only once, in order, to what was sealed.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/connection_state.h"
#include "bridge/pairing_crypto.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sync/testing/memory_sealer.h"
#include "vault/base/encoding.h"

namespace {

using vorlamen::fuzz::FuzzInput;
using vorlamen::fuzz::require;
namespace bridge = vorlamen::bridge;
namespace vault = vorlamen::vault;

// The one stored pairing; the seeds' hellos name it.
constexpr std::string_view stored_id = "00112233445566778899aabbccddeeff";
constexpr std::uint8_t stored_key_byte = 0x07;

constexpr std::uint32_t seal_flag = 0x80000000U;
constexpr std::uint32_t replay_flag = 0x40000000U;
constexpr std::uint32_t length_mask = 0x00ffffffU;

struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("bridge_connection_fuzz." + std::to_string(::getpid()));
    Folder() {
        std::filesystem::create_directories(path);
        // The key is 32 bytes of 0x07 in base64.
        std::ofstream(path / "extensions.json")
            << R"([[")" << stored_id
            << R"(","BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwc=","c",1]])";
    }
    ~Folder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

bridge::PairingStore& store() {
    static const Folder folder;
    static const auto loaded = bridge::load_pairings(
        folder.path, std::make_shared<bridge::PairingKeyProtector>(
                         std::make_shared<vorlamen::sync::testing::MemorySealer>()));
    return *loaded;
}

// The bytes of a base64 value of exactly `size` bytes.
bool decodes_to(std::string_view text, std::size_t size) {
    const auto bytes = vault::decode_base64(text);
    return bytes && bytes->size() == size;
}

// What the extension's side knows of the connection.
struct Model {
    enum class Stage : std::uint8_t { New, AwaitingReveal, AwaitingDecision, Session };
    Stage stage = Stage::New;
    vault::Bytes commitment;
    std::string hello_nonce;  // base64, as sent
    bool notices = false;
    bool confirmed = false;
    // The extension's key for its frames, once a session is open.
    std::optional<bridge::DirectionKey> sealing;
    // Every frame sealed so far, by counter, with its plaintext.
    std::vector<std::pair<vault::Bytes, vault::Bytes>> sealed;
    std::size_t opened = 0;  // how many of them the application opened
    std::string last_body;
};

bool equal(const vault::SecretBytes& a, const vault::Bytes& b) {
    return a.size() == b.size() && std::equal(a.data(), a.data() + a.size(), b.data());
}

void expect_closed(const bridge::StepResult& step) {
    require(step.state.is<bridge::ConnectionState::Closed>());
    require(!step.frame);
    require(std::holds_alternative<bridge::OutcomeClose>(step.outcome));
}

// Checks `step` of `body` against the model and moves the model on; false once closed.
bool check_step(Model& model, std::string_view body, const bridge::StepResult& step) {
    const auto frame = bridge::read_extension_frame(body);
    if (!frame) {
        expect_closed(step);
        return false;
    }
    switch (model.stage) {
        case Model::Stage::New:
            if (const auto* start = std::get_if<bridge::PairStart>(&*frame)) {
                auto commitment = vault::decode_base64(start->commitment);
                if (!commitment || commitment->size() != bridge::commitment_bytes) {
                    expect_closed(step);
                    return false;
                }
                const auto* waiting =
                    std::get_if<bridge::ConnectionState::AwaitingReveal>(&step.state.value);
                require(waiting != nullptr && waiting->client == start->client);
                require(waiting->commitment == *commitment);
                const auto* reply =
                    step.frame ? std::get_if<bridge::PairReply>(&*step.frame) : nullptr;
                require(reply != nullptr);
                const auto point = vault::decode_base64(reply->public_key);
                require(point && point->size() == bridge::public_key_bytes && (*point)[0] == 0x04);
                require(decodes_to(reply->nonce, bridge::nonce_bytes));
                require(std::holds_alternative<bridge::OutcomeNothing>(step.outcome));
                model.stage = Model::Stage::AwaitingReveal;
                model.commitment = std::move(*commitment);
                return true;
            }
            if (const auto* greeting = std::get_if<bridge::Hello>(&*frame)) {
                if (!decodes_to(greeting->nonce, bridge::nonce_bytes)) {
                    expect_closed(step);
                    return false;
                }
                require(std::holds_alternative<bridge::OutcomeNothing>(step.outcome));
                require(step.frame.has_value());
                if (greeting->pairing != stored_id) {
                    require(step.state.is<bridge::ConnectionState::New>());
                    require(std::holds_alternative<bridge::UnknownPairing>(*step.frame));
                    return true;
                }
                const auto* session =
                    std::get_if<bridge::ConnectionState::Session>(&step.state.value);
                require(session != nullptr && session->pairing_id == stored_id);
                require(!session->confirmed && session->notices == greeting->notices);
                const auto* reply = std::get_if<bridge::HelloReply>(&*step.frame);
                require(reply != nullptr);
                const auto application_nonce = vault::decode_base64(reply->nonce);
                require(application_nonce && application_nonce->size() == bridge::nonce_bytes);
                vault::SecretBytes key(bridge::pairing_key_bytes);
                std::fill(key.data(), key.data() + key.size(), stored_key_byte);
                bridge::SessionKeys keys = bridge::derive_session_keys(
                    key, *vault::decode_base64(greeting->nonce), *application_nonce);
                model.stage = Model::Stage::Session;
                model.notices = greeting->notices;
                model.sealing = std::move(keys.inbound);
                return true;
            }
            expect_closed(step);
            return false;
        case Model::Stage::AwaitingReveal:
            if (const auto* reveal = std::get_if<bridge::PairReveal>(&*frame)) {
                const auto point = vault::decode_base64(reveal->public_key);
                const auto nonce = vault::decode_base64(reveal->nonce);
                if (!point || !nonce || nonce->size() != bridge::nonce_bytes ||
                    !bridge::commitment_matches(model.commitment, *point, *nonce)) {
                    expect_closed(step);
                    return false;
                }
                // A revealed point the agreement refuses closes too; a pairing asks for a code.
                if (step.state.is<bridge::ConnectionState::Closed>()) {
                    expect_closed(step);
                    return false;
                }
                require(step.state.is<bridge::ConnectionState::AwaitingDecision>() && !step.frame);
                const auto* request = std::get_if<bridge::OutcomePairingRequest>(&step.outcome);
                require(request != nullptr && request->code.size() == bridge::pairing_code_digits);
                model.stage = Model::Stage::AwaitingDecision;
                return true;
            }
            expect_closed(step);
            return false;
        case Model::Stage::AwaitingDecision:
            expect_closed(step);
            return false;
        case Model::Stage::Session:
            if (const auto* data = std::get_if<bridge::Sealed>(&*frame)) {
                const auto bytes = vault::decode_base64(data->data);
                if (model.opened >= model.sealed.size() || !bytes ||
                    *bytes != model.sealed[model.opened].first) {
                    expect_closed(step);
                    return false;
                }
                const auto* session =
                    std::get_if<bridge::ConnectionState::Session>(&step.state.value);
                require(session != nullptr && session->confirmed && !step.frame);
                require(session->pairing_id == stored_id && session->notices == model.notices);
                const auto* request = std::get_if<bridge::OutcomeRequest>(&step.outcome);
                require(request != nullptr && request->notices == model.notices);
                require(equal(request->plain, model.sealed[model.opened].second));
                ++model.opened;
                model.confirmed = true;
                return true;
            }
            expect_closed(step);
            return false;
    }
    return false;
}

// The body the extension sends for head `head` and its bytes `bytes`.
std::string body_of(Model& model, std::uint32_t head, vault::ByteView bytes) {
    if ((head & seal_flag) != 0 && model.sealing) {
        auto data = bridge::seal_frame(*model.sealing, bytes);
        require(data.has_value());
        const auto decoded = vault::decode_base64(*data);
        require(decoded.has_value());
        model.sealed.emplace_back(*decoded, vault::Bytes(bytes.begin(), bytes.end()));
        return R"({"type":"sealed","data":")" + *data + R"("})";
    }
    if ((head & replay_flag) != 0 && !model.last_body.empty()) {
        return model.last_body;
    }
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    bridge::ConnectionState state;
    Model model;
    while (!input.empty()) {
        const std::uint32_t head = static_cast<std::uint32_t>(input.byte()) |
                                   (static_cast<std::uint32_t>(input.byte()) << 8) |
                                   (static_cast<std::uint32_t>(input.byte()) << 16) |
                                   (static_cast<std::uint32_t>(input.byte()) << 24);
        const std::string body = body_of(model, head, input.bytes(head & length_mask));
        if (body.find(R"("type":"sealed")") != std::string::npos) {
            model.last_body = body;
        }
        bridge::StepResult step = bridge::step_connection(
            std::move(state), vault::as_bytes(body), store(), vorlamen::platform::system_random());
        const bool open = check_step(model, body, step);
        state = std::move(step.state);
        if (!open) {
            break;
        }
    }
    return 0;
}
