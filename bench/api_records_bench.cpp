// Reading API answers beside nlohmann's own parse of the same bytes, timed in turns inside each
// iteration ("ratio"): the account read and checked (plus, for the baseline, one libsodium Ed25519
// verification), and a list of 1,000 devices.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "paired_timing.h"
#include "sync/account/devices.h"
#include "sync/client/api_client.h"
#include "sync/records/account.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen;

// Prepares a signed account answer and a device list in memory, then times our readers against the
// plain parser with no network involved. The account text travels with the statement, signature
// and key it was built from, so the baseline verifies what the text carries. In each iteration our
// side runs first and the baseline follows just when it succeeded, which keeps the timings in
// pairs. The account answer is made once per process; the device list is made anew each time its
// benchmark function is entered.
struct AccountAnswer {
    std::string text;
    vault::PublicKey signing_key{};
    vault::Bytes statement;
    vault::Signature signature{};
};

// A real answer: a fresh keyset's identity keys, signed as the server relays them.
AccountAnswer make_account_answer() {
    auto keyset = vault::new_keyset();
    if (!keyset) {
        bench::fail("new_keyset", bench::error_text(keyset.error()));
    }
    const vault::IdBytes id = vault::new_item_id().bytes();
    AccountAnswer answer;
    answer.signing_key = keyset->signing_key.public_key();
    // The public half is derived from the keyset's secret, so the answer and the signed transcript
    // carry the same encryption key.
    const vault::PublicKey encryption = vault::x25519_public_key(
        vault::KeyView(keyset->encryption_secret.data(), vault::key_bytes));
    answer.signature = vault::sign_identity(*keyset, id);
    // The 1 is the identity epoch and has to match identityEpoch in the JSON below; a different
    // number would give other signed bytes.
    const vault::Transcript statement =
        vault::identity_transcript(id, 1, encryption, answer.signing_key);
    answer.statement.assign(statement.bytes().begin(), statement.bytes().end());
    // The signed fields are real, but the keyset field is filler: 24 + 97 + 16 = 137 bytes of 9.
    // The answer therefore suits reading and checking, not unlocking.
    nlohmann::ordered_json json = {
        {"id", sync::uuid_text(id)},
        {"email", "ana@example.test"},
        {"locale", "pt-BR"},
        {"kdf",
         {{"salt", vault::encode_base64url(vault::Bytes(16, 7))},
          {"memoryKib", 19456},
          {"iterations", 2},
          {"parallelism", 1}}},
        {"keysetVersion", 1},
        {"keyset", vault::encode_base64url(vault::Bytes(24 + 97 + 16, 9))},
        {"identityEpoch", 1},
        {"encryptionPublicKey", vault::encode_base64url(encryption)},
        {"signingPublicKey", vault::encode_base64url(answer.signing_key)},
        {"identitySignature", vault::encode_base64url(answer.signature)},
        {"name", "Ana"},
        {"avatarVersion", 3},
    };
    answer.text = json.dump();
    return answer;
}

// Made on the first call and then shared, so the text and its signature stay a matching pair and
// key generation stays out of the timing.
const AccountAnswer& account_answer() {
    static const AccountAnswer answer = make_account_answer();
    return answer;
}

// Devices differ in id and in the number in their name, and the first is the current one; a count
// of 0 gives an empty list.
std::string devices_answer(int count) {
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        devices.push_back({{"id", sync::uuid_text(vault::new_item_id().bytes())},
                           {"name", "Laptop " + std::to_string(i)},
                           {"platform", "windows"},
                           {"createdAt", "2024-03-01T12:00:00Z"},
                           {"lastSeenAt", "2024-03-02T08:30:00Z"},
                           {"osVersion", "Windows 11 Pro 23H2"},
                           {"lastIp", "203.0.113.7"},
                           {"lastLocation", "Lisbon, Portugal"},
                           {"current", i == 0}});
    }
    return nlohmann::ordered_json{{"devices", devices}}.dump();
}

void ReadAndCheckAccount(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    // Asked for after sodium_init, because the first call creates keys and signs with them.
    const AccountAnswer& answer = account_answer();
    const std::string& text = answer.text;
    bench::PairedTiming timing;
    bool going = true;
    for (auto _ : state) {
        timing.measured([&] {
            auto account = sync::read_account_json(text);
            if (!bench::succeeded(state, account, "read_account_json")) {
                going = false;
                return;
            }
            // The account is moved into the check, so just the checked result may be used from
            // here on.
            auto checked = sync::check_account(std::move(*account));
            if (!bench::succeeded(state, checked, "check_account")) {
                going = false;
                return;
            }
            benchmark::DoNotOptimize(checked->keyset_version);
        });
        // Leaves before the baseline and next, so a failed reading does not enter the results as
        // half a pair.
        if (!going) {
            break;
        }
        timing.baseline([&] {
            auto json = nlohmann::json::parse(answer.text, nullptr, false);
            // The result is kept from being optimised away but not compared with 0, libsodium's
            // value for a valid signature.
            int verified =
                crypto_sign_verify_detached(answer.signature.data(), answer.statement.data(),
                                            answer.statement.size(), answer.signing_key.data());
            benchmark::DoNotOptimize(json);
            benchmark::DoNotOptimize(verified);
        });
        timing.next(state);
    }
    timing.report(state, "read_and_check_account", "nlohmann_parse_and_verify");
    // Counts the text once per iteration, although both sides read it.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
// No fixed iteration count here, so the library picks one and may enter the function several times
// while it does.
BENCHMARK(ReadAndCheckAccount)->UseManualTime();

void ReadDevices(benchmark::State& state) {
    // Built before the loop, so neither side's time includes making the 1,000 devices.
    const std::string text = devices_answer(1000);
    bench::PairedTiming timing;
    bool going = true;
    for (auto _ : state) {
        timing.measured([&] {
            auto devices = sync::read_devices_json(text);
            if (!bench::succeeded(state, devices, "read_devices_json")) {
                going = false;
                return;
            }
            benchmark::DoNotOptimize(devices->devices.size());
        });
        if (!going) {
            break;
        }
        timing.baseline([&] {
            // Parses into a generic tree and stops there, so the ratio shows what turning the text
            // into device records costs by comparison.
            auto json = nlohmann::json::parse(text, nullptr, false);
            benchmark::DoNotOptimize(json);
        });
        timing.next(state);
    }
    timing.report(state, "read_devices", "nlohmann_parse");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ReadDevices)->UseManualTime();

}  // namespace
