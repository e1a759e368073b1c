// Frames of the input (each a 4-byte little-endian length, then the body, cut to what is left)
// stepped through one connection from New, against a store that holds one pairing: no undefined
// behaviour, and a session opens only through a hello naming that stored pairing.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>

#include "bridge/connection_state.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sync/testing/memory_sealer.h"

namespace {

using vorlamen::fuzz::FuzzInput;
using vorlamen::fuzz::require;
namespace bridge = vorlamen::bridge;

// The one stored pairing; the seeds' hellos name it.
constexpr std::string_view stored_id = "00112233445566778899aabbccddeeff";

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    bridge::ConnectionState state;
    while (!input.empty()) {
        const std::uint32_t length = static_cast<std::uint32_t>(input.byte()) |
                                     (static_cast<std::uint32_t>(input.byte()) << 8) |
                                     (static_cast<std::uint32_t>(input.byte()) << 16) |
                                     (static_cast<std::uint32_t>(input.byte()) << 24);
        const vorlamen::vault::ByteView body = input.bytes(length);
        const bool was_session = state.is<bridge::ConnectionState::Session>();
        bridge::StepResult step = bridge::step_connection(std::move(state), body, store(),
                                                          vorlamen::platform::system_random());
        state = std::move(step.state);
        if (state.is<bridge::ConnectionState::Session>() && !was_session) {
            const auto frame = bridge::read_extension_frame(
                {reinterpret_cast<const char*>(body.data()), body.size()});
            require(frame.has_value());
            const auto* hello = std::get_if<bridge::Hello>(&*frame);
            require(hello != nullptr && hello->pairing == stored_id);
        }
        if (state.is<bridge::ConnectionState::Closed>()) {
            require(std::holds_alternative<bridge::OutcomeClose>(step.outcome) || step.frame);
            break;
        }
    }
    return 0;
}
