// The export formats beside the library calls under them, on the same items in the same run:
// - the CSV export of 10,000 mixed items (every golden sample kind in turn), beside the items'
//   Item::to_json alone (target: at most 10 us per item);
// - the encrypted backup of 10,000 logins at (8192 KiB, 1 pass, 1 lane), each timed in turns:
//   writing beside argon2id_hash_raw plus libsodium's seal of the same plaintext plus the items'
//   to_json (target: within 1.5x), and reading beside argon2id_hash_raw plus libsodium's open plus
//   nlohmann::json::parse of the plaintext (target: within 2x). Neither floor holds the file's
//   own envelope: a JSON text around the base64url of the ciphertext.

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_check.h"
#include "paired_timing.h"
#include "platform/testing/fixed_clock.h"
#include "vault/testing/sample_items.h"
#include "vault/transfer/backup_file.h"
#include "vault/transfer/csv_export.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::must;
using vorlamen::bench::succeeded;

constexpr std::size_t item_count = 10'000;
constexpr std::uint32_t memory_kib = 8192;
constexpr std::string_view password = "correct horse battery staple";

const std::vector<Item>& mixed_items() {
    static const std::vector<Item> items = [] {
        std::vector<Item> made;
        const auto& samples = testing::sample_items();
        for (std::size_t n = 0; n < item_count; ++n) {
            made.push_back(samples[n % samples.size()].make());
        }
        return made;
    }();
    return items;
}

const std::vector<Item>& logins() {
    static const std::vector<Item> items = [] {
        std::vector<Item> made;
        for (std::size_t n = 0; n < item_count; ++n) {
            made.push_back(testing::sample_login());
        }
        return made;
    }();
    return items;
}

std::string plaintext_of(const std::vector<Item>& items) {
    std::string text = R"({"exported_at":1,"items":[)";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SecretBytes json = must(items[i].to_json(), "to_json");
        text += (i > 0 ? "," : "");
        text.append(reinterpret_cast<const char*>(json.data()), json.size());
    }
    return text + "]}";
}

void BM_EncodeCsvExport(benchmark::State& state) {
    const std::vector<Item>& items = mixed_items();
    for (auto _ : state) {
        auto file = encode_csv_export(items);
        if (!succeeded(state, file, "encode_csv_export")) {
            return;
        }
        benchmark::DoNotOptimize(file->data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * item_count));
}
BENCHMARK(BM_EncodeCsvExport)->Unit(benchmark::kMillisecond);

void BM_ItemsToJson(benchmark::State& state) {
    const std::vector<Item>& items = mixed_items();
    for (auto _ : state) {
        for (const Item& item : items) {
            auto json = item.to_json();
            if (!succeeded(state, json, "to_json")) {
                return;
            }
            benchmark::DoNotOptimize(json->data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * item_count));
}
BENCHMARK(BM_ItemsToJson)->Unit(benchmark::kMillisecond);

void derive(std::uint8_t* key, const std::uint8_t* salt) {
    if (argon2id_hash_raw(1, memory_kib, 1, password.data(), password.size(), salt, 16, key, 32) !=
        ARGON2_OK) {
        vorlamen::bench::fail("argon2id_hash_raw", "failed");
    }
}

// Timed in turns: encode_backup beside Argon2id, the items' to_json and libsodium's seal.
void BM_EncodeBackup(benchmark::State& state) {
    const std::vector<Item>& items = logins();
    vorlamen::platform::testing::FixedClock clock(1'750'000'000'000);
    std::uint8_t salt[16] = {1};
    std::uint8_t key[32];
    std::uint8_t nonce[24] = {2};
    vorlamen::bench::time_in_turns(
        state, "encode_backup",
        [&] {
            auto file = encode_backup(items, password, memory_kib, 1, 1, clock);
            if (!succeeded(state, file, "encode_backup")) {
                return false;
            }
            benchmark::DoNotOptimize(file->data());
            return true;
        },
        "argon2_json_seal",
        [&] {
            derive(key, salt);
            const std::string plaintext = plaintext_of(items);
            std::vector<std::uint8_t> sealed(plaintext.size() + 16);
            unsigned long long sealed_size = 0;
            crypto_aead_xchacha20poly1305_ietf_encrypt(
                sealed.data(), &sealed_size,
                reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size(), nullptr,
                0, nullptr, nonce, key);
            benchmark::DoNotOptimize(sealed.data());
        });
}
BENCHMARK(BM_EncodeBackup)->Unit(benchmark::kMillisecond)->UseManualTime();

// Timed in turns: decode_backup beside Argon2id, libsodium's open and nlohmann's parse.
void BM_DecodeBackup(benchmark::State& state) {
    vorlamen::platform::testing::FixedClock clock(1'750'000'000'000);
    const SecretBytes file =
        must(encode_backup(logins(), password, memory_kib, 1, 1, clock), "encode_backup");
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    std::uint8_t salt[16] = {1};
    std::uint8_t key[32];
    std::uint8_t nonce[24] = {2};
    derive(key, salt);
    const std::string plaintext = plaintext_of(logins());
    std::vector<std::uint8_t> sealed(plaintext.size() + 16);
    unsigned long long sealed_size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data(), &sealed_size, reinterpret_cast<const std::uint8_t*>(plaintext.data()),
        plaintext.size(), nullptr, 0, nullptr, nonce, key);
    vorlamen::bench::time_in_turns(
        state, "decode_backup",
        [&] {
            auto contents = decode_backup(text, password);
            if (!succeeded(state, contents, "decode_backup")) {
                return false;
            }
            benchmark::DoNotOptimize(contents->items.data());
            return true;
        },
        "argon2_open_parse",
        [&] {
            derive(key, salt);
            std::vector<std::uint8_t> opened(plaintext.size());
            unsigned long long opened_size = 0;
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened.data(), &opened_size, nullptr,
                                                           sealed.data(), sealed_size, nullptr, 0,
                                                           nonce, key) != 0) {
                vorlamen::bench::fail("libsodium", "the seal did not open");
            }
            auto json = nlohmann::json::parse(opened.begin(), opened.end());
            benchmark::DoNotOptimize(json.size());
        });
}
BENCHMARK(BM_DecodeBackup)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
