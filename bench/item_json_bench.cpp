// The item JSON reader and writers beside nlohmann/json on the same bytes: 10,000 generated items
// of mixed kinds (mostly logins with URLs, some with a one-time code and passkeys, notes and custom
// fields, every other kind present), each pair timed in turns: read_item_json beside
// nlohmann::json::parse (target: within 1.5x), Item::to_json beside nlohmann::ordered_json::dump
// of the texts parsed beforehand (at most 1.0x) and Item::to_canonical_json beside the same dump
// (within 1.2x). Items per second give the per-item cost of ours.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_check.h"
#include "paired_timing.h"
#include "vault/item/item.h"
#include "vault/item_reader/item_reader.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::check;
using vorlamen::bench::must;
using vorlamen::bench::time_in_turns;

constexpr std::size_t item_count = 10'000;

SecretString text(const std::string& value) {
    return SecretString(value);
}

// A fixed pattern, the same on every run. The sum wraps at 256: with seed 3, byte 36 is 255 and
// byte 37 is 262 - 256 = 6.
SecretBytes bytes(std::size_t count, std::uint8_t seed) {
    SecretBytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return out;
}

// Depends on n alone, so every run builds the same items. Notes, tags and the custom field are set
// before the kind is chosen and can occur with any kind. Remainders 0 to 5 of n / 20 each pick
// another kind and return early; the other 14 fall through to a login, which makes 7,000 logins in
// 10,000 items.
Item make_item(std::size_t n) {
    Item item;
    std::array<std::uint8_t, item_id_bytes> id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        // The shift binds tighter than the XOR: the low four bytes of n repeat along the id, each
        // mixed with its position. For n = 300, byte 0 is 0x2C and byte 1 is 0x01 ^ 0x1F = 0x1E.
        // The mix can be undone, so different n below 10,000 give different ids.
        id[i] = static_cast<std::uint8_t>(n >> (8 * (i % 4)) ^ (i * 31));
    }
    item.id = ItemId(id);
    item.title = text("Item number " + std::to_string(n));
    item.created_at = 1'600'000'000'000 + static_cast<std::int64_t>(n);
    item.updated_at = item.created_at + 1000;
    item.favorite = n % 7 == 0;
    if (n % 3 == 0) {
        item.notes = text("Some notes\nwith a second line for item " + std::to_string(n));
    }
    if (n % 5 == 0) {
        item.tags = {text("work"), text("shared")};
        // Given to every fifth item together with the tags, so an item has both or neither.
        item.fields.push_back(
            CustomField{text("Recovery"), text("code-" + std::to_string(n)), FieldKind::Concealed});
    }
    switch (n % 20) {
        case 0:
            item.content = ItemContent(SecureNote{});
            return item;
        case 1: {
            CreditCard card;
            card.issuer = text("Bank");
            card.cardholder_name = text("Ana Lima");
            card.number = text("4111 1111 1111 1111");
            card.expiry = CardExpiry{12, 2030};
            card.security_code = text("123");
            item.content = ItemContent(std::move(card));
            return item;
        }
        case 2: {
            Identity identity;
            identity.first_name = text("Ana");
            identity.last_name = text("Lima");
            identity.email = text("ana@example.com");
            identity.address.city = text("Recife");
            item.content = ItemContent(std::move(identity));
            return item;
        }
        case 3: {
            ApiKey key;
            key.key_id = text("AKIA" + std::to_string(n));
            key.secret = text("s3cr3t-" + std::to_string(n * 17));
            key.host = text("api.example.com");
            key.expires_at = 1'900'000'000'000;
            item.content = ItemContent(std::move(key));
            return item;
        }
        case 4: {
            AccountCode account;
            account.email = text("ana@example.com");
            account.code = text("V1-ABCDEF-GHJKMN-PQRSTV-WXYZ01-234567");
            item.content = ItemContent(std::move(account));
            return item;
        }
        case 5: {
            Wifi wifi;
            wifi.ssid = text("Home");
            wifi.password = text("wifi password");
            wifi.security = WifiSecurity::Wpa2;
            item.content = ItemContent(std::move(wifi));
            return item;
        }
        // Remainders 6 to 19 leave the switch here and become logins.
        default:
            break;
    }
    Login login;
    login.username = text("user" + std::to_string(n) + "@example.com");
    login.password = text("correct horse battery staple " + std::to_string(n));
    login.urls = {text("https://login.example.com/" + std::to_string(n)),
                  text("https://example.com")};
    // Remainders 0 and 4 of n / 20 went to other kinds, so among the logins this holds for 8, 12
    // and 16: 1,500 items. The seed is the low byte of n, so items 12 and 268 share a secret.
    if (n % 4 == 0) {
        login.totp = must(
            TotpRecord::make(bytes(20, static_cast<std::uint8_t>(n)), TotpAlgorithm::SHA1, 6, 30),
            "TotpRecord::make");
    }
    // A multiple of 8 is also one of 4, so each login with a passkey has a one-time code too. This
    // holds for 750 logins.
    if (n % 8 == 0) {
        Passkey passkey;
        passkey.credential_id = bytes(16, 1);
        passkey.rp_id = text("example.com");
        passkey.user_handle = bytes(8, 2);
        passkey.user_name = text("ana");
        passkey.private_key = bytes(138, 3);
        passkey.created_at = item.created_at;
        login.passkeys.push_back(std::move(passkey));
    }
    // Overlaps with the conditions above: item 48 has notes, a one-time code, a passkey and a
    // previous password, which makes it one of the fullest logins.
    if (n % 6 == 0) {
        login.previous_passwords.push_back(
            PreviousPassword{text("old password"), 1'650'000'000'000});
    }
    item.content = ItemContent(std::move(login));
    return item;
}

// The three vectors share an index: texts[n] is what items[n] writes, and parsed[n] is that text
// read back. Keeping all three ready lets each benchmark time one step only.
struct Corpus {
    std::vector<Item> items;
    std::vector<std::string> texts;
    std::vector<nlohmann::ordered_json> parsed;

    Corpus() {
        for (std::size_t n = 0; n < item_count; ++n) {
            items.push_back(make_item(n));
            auto json = items.back().to_json();
            // Comes before the result is dereferenced on the next line.
            check(json, "Item::to_json");
            texts.emplace_back(reinterpret_cast<const char*>(json->data()), json->size());
            // ordered_json keeps the members in the order to_json wrote them, where the default
            // json type would sort them by key, so the baseline's dump writes them in that same
            // order.
            parsed.push_back(nlohmann::ordered_json::parse(texts.back()));
        }
    }
};

// Built on the first call and shared by the three benchmarks. Each of them calls this before
// time_in_turns, so building the 10,000 items falls outside the timing.
const Corpus& corpus() {
    static const Corpus instance;
    return instance;
}

// One iteration goes through the whole corpus, so it counts as 10,000 items, and the rate reported
// is per item.
void per_item(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * item_count));
}

// nlohmann's parse of every text, the reader's baseline.
void parse_all(const Corpus& c) {
    for (const std::string& text : c.texts) {
        // Called without the flag that turns exceptions off, so a text nlohmann rejects would
        // throw instead of being timed as a short parse.
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
}

// nlohmann's dump of every value parsed beforehand, the writers' baseline.
void dump_all(const Corpus& c) {
    for (const nlohmann::ordered_json& value : c.parsed) {
        auto text = value.dump();
        benchmark::DoNotOptimize(text);
    }
}

void BM_ReadItemJson(benchmark::State& state) {
    const Corpus& c = corpus();
    // Both sides go through the same texts in the same order, and each builds its value and drops
    // it again within the loop, so freeing the memory counts for both.
    time_in_turns(
        state, "read_item_json",
        [&] {
            for (const std::string& text : c.texts) {
                auto item = read_item_json(text);
                benchmark::DoNotOptimize(item);
            }
        },
        "nlohmann_parse", [&] { parse_all(c); });
    per_item(state);
}
BENCHMARK(BM_ReadItemJson)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ItemToJson(benchmark::State& state) {
    const Corpus& c = corpus();
    // Both sides make a new buffer for each item. Ours starts from the typed Item, the baseline
    // from a JSON tree parsed in the corpus, so no parsing is timed on either side.
    time_in_turns(
        state, "to_json",
        [&] {
            for (const Item& item : c.items) {
                auto bytes = item.to_json();
                benchmark::DoNotOptimize(bytes);
            }
        },
        "nlohmann_ordered_dump", [&] { dump_all(c); });
    per_item(state);
}
BENCHMARK(BM_ItemToJson)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ItemToCanonicalJson(benchmark::State& state) {
    const Corpus& c = corpus();
    // The baseline is the same dump as for to_json, made from the texts to_json wrote. It is a
    // measure of cost only; the two sides need not produce equal bytes.
    time_in_turns(
        state, "to_canonical_json",
        [&] {
            for (const Item& item : c.items) {
                auto bytes = item.to_canonical_json();
                benchmark::DoNotOptimize(bytes);
            }
        },
        "nlohmann_ordered_dump", [&] { dump_all(c); });
    per_item(state);
}
// With manual time the library uses the durations reported to it, not the length of the whole loop
// body, in which both sides run.
BENCHMARK(BM_ItemToCanonicalJson)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
