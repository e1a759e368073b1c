// recovery-completion.json on arbitrary bytes, read with the memory sealer: a kept completion
// whose secrets have their sizes, or `InvalidResponse`, never a crash. A fuzzed file cannot name a
// key the sealer holds, so in a JSON object the text "*" for "key", "sealedSecretKey" or
// "sealedRecoveryCode" stands for that member of a file kept once at the start. A completion that
// reads holds what the file's JSON says, and the kept secrets where all three were stood in for.
// Then a completion made of the input's bytes (its e-mail the input's ASCII) is kept and read back
// equal.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/files.h"
#include "sync/account/recovery.h"
#include "sync/testing/memory_sealer.h"

namespace {

namespace sync = vorlamen::sync;
namespace vault = vorlamen::vault;
namespace fuzz = vorlamen::fuzz;
using fuzz::require;

// A folder of this run, removed when the run ends.
struct Folder {
    std::filesystem::path path;
    explicit Folder(std::string_view name)
        : path(
              std::filesystem::temp_directory_path() /
              ("pending_completion_fuzz." + std::to_string(::getpid()) + "." + std::string(name))) {
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

constexpr std::array<std::string_view, 3> sealed_members{"key", "sealedSecretKey",
                                                         "sealedRecoveryCode"};

sync::PendingCompletion known_completion() {
    sync::PendingCompletion pending;
    pending.email = "kept@example.test";
    pending.account_id.fill(0x4b);
    pending.salt.fill(0x5a);
    pending.keyset_version = 3;
    pending.secret_key = vault::SecretBytes(sync::account_key_bytes);
    pending.recovery_secret = vault::SecretBytes(sync::recovery_code_bytes);
    for (std::size_t i = 0; i < sync::account_key_bytes; ++i) {
        pending.secret_key[i] = static_cast<std::uint8_t>(0x10 + i);
        pending.recovery_secret[i] = static_cast<std::uint8_t>(0xe0 + i);
    }
    return pending;
}

struct Files {
    std::shared_ptr<sync::testing::MemorySealer> sealer =
        std::make_shared<sync::testing::MemorySealer>();
    Folder kept_folder{"kept"};
    Folder fuzzed_folder{"fuzzed"};
    sync::CompletionFile kept{kept_folder.path, sealer};
    sync::CompletionFile fuzzed{fuzzed_folder.path, sealer};
    sync::PendingCompletion known = known_completion();
    nlohmann::ordered_json sealed;

    Files() {
        require(kept.keep(known).has_value());
        std::ifstream in(kept.path());
        sealed = nlohmann::ordered_json::parse(in, nullptr, false);
        require(sealed.is_object());
    }
};

bool same(const sync::PendingCompletion& a, const sync::PendingCompletion& b) {
    return a.email == b.email && a.account_id == b.account_id && a.salt == b.salt &&
           a.keyset_version == b.keyset_version && a.secret_key == b.secret_key &&
           a.recovery_secret == b.recovery_secret;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Files files;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::string text(input);
    std::size_t stood_in = 0;
    auto json = nlohmann::ordered_json::parse(input, nullptr, false);
    if (json.is_object()) {
        for (const std::string_view name : sealed_members) {
            const auto found = json.find(std::string(name));
            if (found != json.end() && *found == "*") {
                *found = files.sealed[std::string(name)];
                ++stood_in;
            }
        }
        if (stood_in > 0) {
            text = json.dump();
        }
    }
    if (!vorlamen::platform::write_file_replacing(files.fuzzed.path(), text)) {
        return 0;
    }
    auto read = files.fuzzed.read();
    if (read) {
        require(read->has_value());
        const sync::PendingCompletion& pending = **read;
        require(pending.secret_key.size() == sync::account_key_bytes);
        require(pending.recovery_secret.size() == sync::recovery_code_bytes);
        require(json.is_object());
        fuzz::require_text(fuzz::member(json, "email", 0), pending.email);
        fuzz::require_id(fuzz::member(json, "accountId", 0), pending.account_id);
        fuzz::require_bytes(fuzz::member(json, "salt", 0),
                            vault::Bytes(pending.salt.begin(), pending.salt.end()));
        fuzz::require_number(fuzz::member(json, "keysetVersion", 0), pending.keyset_version);
        if (stood_in == sealed_members.size()) {
            require(pending.secret_key == files.known.secret_key);
            require(pending.recovery_secret == files.known.recovery_secret);
        }
    } else {
        require(read.error().is<sync::ClientError::InvalidResponse>());
    }
    // Forgetting a stood-in file would forget the kept key.
    std::filesystem::remove(files.fuzzed.path());

    fuzz::FuzzInput bytes(data, size);
    sync::PendingCompletion made;
    for (const char c : input.substr(0, 64)) {
        made.email += static_cast<char>(c & 0x7f);
    }
    const auto fill = [&](auto& out) {
        const vault::ByteView taken = bytes.bytes(out.size());
        std::copy(taken.begin(), taken.end(), out.data());
    };
    fill(made.account_id);
    fill(made.salt);
    made.keyset_version = bytes.u64();
    made.secret_key = vault::SecretBytes(sync::account_key_bytes);
    made.recovery_secret = vault::SecretBytes(sync::recovery_code_bytes);
    fill(made.secret_key);
    fill(made.recovery_secret);
    require(files.fuzzed.keep(made).has_value());
    auto again = files.fuzzed.read();
    require(again && again->has_value() && same(**again, made));
    files.fuzzed.forget();
    return 0;
}
