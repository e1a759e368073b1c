// device.json with the memory sealer beside the same steps written out, each pair timed in turns:
// saving (three HPKE seals, base64, the JSON write and the replacing file write) and opening one
// value (the read, the JSON parse, base64 and the HPKE open); and opening through the Secret
// Service beside a bare libsecret look-up on a service proxy made once, with the same read and
// open (target: within 1.1x). The steps written out call our own HPKE and base64, as the file's
// format is ours; hpke_bench holds HPKE against libsodium. The keyring pair runs only inside the
// private keyring session of libs/sync/tests/keyring_session.sh (never against the user's own
// keyring); elsewhere it reports "no Secret Service".
#include <benchmark/benchmark.h>
#include <libsecret/secret.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "paired_timing.h"
#include "platform/files.h"
#include "platform/secret_service.h"
#include "sync/account/device_secrets.h"
#include "sync/testing/memory_sealer.h"
#include "vault/base/encoding.h"
#include "vault/base/transcript.h"
#include "vault/crypto/code_text.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/public_key.h"

namespace {

using namespace vorlamen;
using bench::PairedTiming;

// Test values of fixed content, so repeated runs seal the same plaintexts. The sixteen listed
// bytes need an `account_key_bytes` of at least sixteen to compile; in the two arrays below, the
// bytes not listed are zero.
constexpr std::array<std::uint8_t, sync::account_key_bytes> account_key{1, 2, 3, 4, 5, 6, 7, 8,
                                                                        9, 1, 2, 3, 4, 5, 6, 7};
constexpr std::array<std::uint8_t, sync::device_seed_bytes> seed{3};
constexpr std::array<std::uint8_t, sync::recovery_code_bytes> recovery{5};

// The static path makes the directory on the first call alone. That call falls in a benchmark's
// setup, where the store is built, so the later calls inside the timed steps cost no directory
// creation.
std::filesystem::path folder() {
    static const std::filesystem::path path = [] {
        auto dir = std::filesystem::temp_directory_path() / "vorlamen_device_secrets_bench";
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return path;
}

// True inside the keyring session, which names its scratch home.
bool in_keyring_session() {
    return std::getenv("VORLAMEN_KEYRING_HOME") != nullptr;
}

// Gives an empty string when the file cannot be opened. `open_direct` needs no test of its own for
// that: the empty text fails to parse and ends there as false.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// HPKE binds this context into the sealed value, so sealing and opening must use the same label or
// the open fails. The keyring run depends on it too, since there `open_direct` opens a value that
// the store sealed. It is built once, which keeps that work out of the timed rounds.
const vault::Transcript& info() {
    static const vault::Transcript transcript(sync::device_secret_label);
    return transcript;
}

// The direct steps of a save: three HPKE seals, base64, the JSON write and the replacing write.
bool save_direct(const vault::PublicKey& public_key, const vault::SecretString& code) {
    auto a = vault::hpke_seal(public_key, info(), account_key);
    auto b = vault::hpke_seal(public_key, info(), seed);
    // The recovery code is sealed as its formatted text, not as the raw bytes. The caller formats
    // it once before the loop, so the formatting is not part of these timed steps.
    auto c = vault::hpke_seal(public_key, info(), code.bytes());
    // All three seals are tested together before any is dereferenced below; a failed one leaves
    // the file unwritten.
    if (!a || !b || !c) {
        return false;
    }
    // The ordered type writes the names in the order they are set here. `open_direct` reads "key"
    // and "sealedDeviceKey" back by name, so a renamed field must change in both places.
    nlohmann::ordered_json json;
    json["key"] = vault::encode_base64(public_key);
    json["sealedSecretKey"] = vault::encode_base64(a->to_blob());
    json["sealedDeviceKey"] = vault::encode_base64(b->to_blob());
    json["sealedRecoveryCode"] = vault::encode_base64(c->to_blob());
    return platform::write_file_replacing(folder() / "direct.json", json.dump()).has_value();
}

void SaveDeviceSecrets(benchmark::State& state) {
    const sync::DeviceSecretsStore store(folder() / "device.json",
                                         std::make_shared<sync::testing::MemorySealer>());
    // X25519 takes any 32 bytes as a private key, so a 9 followed by zeros will do. The public key
    // is derived outside the loop because the direct side starts from a known key.
    std::array<std::uint8_t, 32> secret{9};
    const vault::PublicKey public_key = vault::x25519_public_key(secret);
    const vault::SecretString code = vault::format_secret_key(recovery, "R1");
    PairedTiming timing;
    for (auto _ : state) {
        // The result is carried out of the lambda because a return inside it would leave the
        // lambda and not the benchmark. The test then runs after the timed part.
        bool ok = false;
        timing.measured([&] {
            ok = bench::succeeded(state, store.save_device_secrets(account_key, seed, recovery),
                                  "save");
        });
        if (!ok) {
            return;
        }
        timing.baseline([&] { ok = save_direct(public_key, code); });
        // `save_direct` returns a bare bool and never sees `state`, so its failure has to be
        // reported here.
        if (!ok) {
            state.SkipWithError("the direct save failed");
            return;
        }
        // Reached when both halves of the turn have succeeded, so a failed half never closes a
        // turn.
        timing.next(state);
    }
    timing.report(state, "save_device_secrets", "steps_direct");
}
// With manual time the library counts the time it is handed and not the whole loop, which keeps
// the checks between the two halves out of the figures.
BENCHMARK(SaveDeviceSecrets)->UseManualTime();

// The direct steps of an open: read, parse, decode and open with a known key.
bool open_direct(const std::filesystem::path& path, vault::KeyView secret) {
    const std::string text = read_all(path);
    // The last argument turns exceptions off: broken or empty text gives a discarded value, which
    // is not an object and so returns false.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        return false;
    }
    auto key = vault::decode_base64(json["key"].get<std::string>());
    auto sealed = vault::decode_base64(json["sealedDeviceKey"].get<std::string>());
    if (!key || !sealed) {
        return false;
    }
    // Undoes `to_blob`: the decoded bytes are parted again into what `hpke_open` takes.
    auto split = vault::split_wrapped_key(*sealed);
    if (!split) {
        return false;
    }
    auto opened = vault::hpke_open(secret, info(), *split);
    benchmark::DoNotOptimize(opened);
    return opened.has_value();
}

void OpenDeviceSecret(benchmark::State& state) {
    const sync::DeviceSecretsStore store(folder() / "device.json",
                                         std::make_shared<sync::testing::MemorySealer>());
    // Saved once before the loop, so the turns time reading and opening without any write.
    if (!bench::succeeded(state, store.save_device_secrets(account_key, seed, recovery), "save")) {
        return;
    }
    std::array<std::uint8_t, 32> secret{9};
    const vault::PublicKey public_key = vault::x25519_public_key(secret);
    // Sealed to the public half of `secret`, the same key handed to `open_direct` in the loop. The
    // two must stay a pair or the direct open fails.
    auto sealed = vault::hpke_seal(public_key, info(), seed);
    if (!sealed) {
        state.SkipWithError("hpke_seal");
        return;
    }
    nlohmann::ordered_json json;
    json["key"] = vault::encode_base64(public_key);
    // This field just gives the parser a value to read: `open_direct` opens "sealedDeviceKey"
    // alone and never looks at the null recovery code either.
    json["sealedSecretKey"] = vault::encode_base64(sealed->to_blob());
    json["sealedDeviceKey"] = vault::encode_base64(sealed->to_blob());
    json["sealedRecoveryCode"] = nullptr;
    if (!bench::succeeded(state,
                          platform::write_file_replacing(folder() / "direct.json", json.dump()),
                          "write")) {
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto opened = store.open_device_secret(sync::DeviceSecret::DeviceKey);
            ok = bench::succeeded(state, opened, "open");
            benchmark::DoNotOptimize(opened);
        });
        if (!ok) {
            return;
        }
        timing.baseline([&] { ok = open_direct(folder() / "direct.json", secret); });
        if (!ok) {
            state.SkipWithError("the direct open failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "open_device_secret", "steps_direct");
}
BENCHMARK(OpenDeviceSecret)->UseManualTime();

void OpenDeviceSecretKeyring(benchmark::State& state) {
    const sync::DeviceSecretsStore store(
        folder() / "keyring.json",
        std::make_shared<sync::SecretServiceSealer>(platform::desktop_secret_service()));
    // The order matters: the session test comes first, so outside the private session the save is
    // never called and nothing is written to the user's own keyring.
    if (!in_keyring_session() || !store.save_device_secrets(account_key, seed, recovery)) {
        state.SkipWithError("no Secret Service");
        return;
    }
    const auto stored = store.read_device_secrets();
    if (!stored) {
        state.SkipWithError("read_device_secrets");
        return;
    }
    const auto key_text = vault::decode_base64(stored->key);
    if (!key_text) {
        state.SkipWithError("the key's name");
        return;
    }
    // The decoded key is a prefix followed by the id under which the secret is stored. Cutting off
    // the prefix leaves the id for the look-up below, so the text must begin with that prefix.
    const std::string id(key_text->begin() + sync::secret_service_key_prefix.size(),
                         key_text->end());
    // With no flags set, libsecret matches the schema's name as well as the attributes. Name and
    // attributes must therefore equal those the secret was stored with, or the look-up finds
    // nothing. The entry with a null name ends the list.
    static const SecretSchema schema = {"com.dunmorvel.vorlamen.DeviceKey",
                                        SECRET_SCHEMA_NONE,
                                        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"key-id", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    // Made once before the loop, so the baseline times the look-up and not the making of the
    // proxy.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    GHashTable* attributes = secret_attributes_build(
        &schema, "application", "com.dunmorvel.vorlamen", "key-id", id.c_str(), nullptr);
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto opened = store.open_device_secret(sync::DeviceSecret::DeviceKey);
            ok = bench::succeeded(state, opened, "open");
            benchmark::DoNotOptimize(opened);
        });
        if (!ok) {
            // Leaves the loop instead of returning, so that the table, the service and the saved
            // secrets are still released below.
            break;
        }
        timing.baseline([&] {
            SecretValue* value =
                secret_service_lookup_sync(service, &schema, attributes, nullptr, nullptr);
            // No error is asked for, so a missing secret and a failed call both arrive here as
            // null and count as a failure.
            if (value == nullptr) {
                ok = false;
                return;
            }
            gsize length = 0;
            const auto* bytes =
                reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length));
            std::array<std::uint8_t, 32> secret{};
            // Copies at most 32 bytes. A stored secret of 16 bytes would fill half the array and
            // leave the rest zero, and the open would then fail with the wrong key.
            std::copy_n(bytes, std::min<gsize>(length, 32), secret.begin());
            // `bytes` points into the value, so it can be released only after the copy.
            secret_value_unref(value);
            // Reads the file the store itself wrote, so both sides read, parse and open the same
            // bytes.
            ok = open_direct(folder() / "keyring.json", secret);
        });
        if (!ok) {
            state.SkipWithError("the bare look-up and open failed");
            break;
        }
        timing.next(state);
    }
    timing.report(state, "open_device_secret", "bare_lookup_and_open");
    g_hash_table_unref(attributes);
    g_object_unref(service);
    store.remove_device_secrets();
}
BENCHMARK(OpenDeviceSecretKeyring)->UseManualTime();

}  // namespace
