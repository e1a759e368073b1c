/*
 * Generates a repeatable population of vault items for the benchmarks and can flatten it into the
 * list form the command window shows. One seeded generator inside entries_mix picks words, tags,
 * kind and place, while the loop index supplies the parts that tell items apart, such as user
 * names and times. entries_mix_list runs entries_mix, copies each item's visible fields into a
 * plain record and hands the records to the testing helper that makes the shared list. All draws
 * come from one state, and logins and trashed items draw once more than others, so adding or
 * moving a draw changes the choices for everything after it.
 */
#pragma once

// The item mix of the command window's benchmarks: 70 % logins (1.5 addresses each, 3 of 40
// tags, 5 % with a one-time code), then cards, identities, notes and Wi-Fi; 3 % archived and
// 2 % trashed; titles in English and Portuguese, some with accents.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command/entries/testing/plain_entries.h"
#include "vault/base/item_id.h"
#include "vault/item/item.h"

namespace vorlamen::bench {

// Accented words take more bytes than characters in UTF-8, so the titles also exercise multi-byte
// text.
inline constexpr std::array<std::string_view, 24> mix_words{
    "github", "mail",    "banco",   "conta",    "trabalho", "café",    "ação",   "família",
    "steam",  "netflix", "amazon",  "servidor", "router",   "escola",  "saúde",  "viagem",
    "google", "dropbox", "receita", "cartão",   "seguro",   "energia", "música", "ônibus"};

// One item of the mix and whether it lies in the trash (at `trashed_at`).
struct MixItem {
    vault::Item item;
    bool trashed = false;
    // Stays 0 unless `trashed` is set, so read it only together with that flag.
    std::int64_t trashed_at = 0;
};

// `count` items of the mix, the same for the same count.
inline std::vector<MixItem> entries_mix(std::size_t count) {
    std::vector<MixItem> items;
    items.reserve(count);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    // A linear congruential step that relies on unsigned arithmetic wrapping at 64 bits. The low
    // bits of such a generator repeat quickly, so the shift keeps the upper 31.
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(state >> 33);
    };
    for (std::size_t i = 0; i < count; ++i) {
        MixItem mixed;
        vault::Item& item = mixed.item;
        item.id = vault::new_item_id();
        const std::string_view first = mix_words[next() % mix_words.size()];
        const std::string_view second = mix_words[next() % mix_words.size()];
        // The index keeps titles distinct, since the words give only 24 * 24 = 576 pairs and may
        // be the same word twice.
        item.title = vault::SecretString(std::string(first) + " " + std::string(second) + " " +
                                         std::to_string(i));
        // Times grow by one with the index, so no two items tie when ordered by time.
        item.created_at = item.updated_at = 1700000000000 + static_cast<std::int64_t>(i);
        for (int t = 0; t < 3; ++t) {
            static constexpr std::array<std::string_view, 8> roots{
                "work", "home", "família", "finance", "viagem", "games", "escola", "saúde"};
            // Eight roots with the suffixes 0 to 4 give the 40 tags; root 2 with suffix 4 is
            // "família4". Draws are not checked for repeats, so an item can hold one tag twice.
            item.tags.emplace_back(std::string(roots[next() % roots.size()]) +
                                   std::to_string(next() % 5));
        }
        // The bands are 0-69 login, 70-79 card, 80-86 identity, 87-94 note and 95-99 Wi-Fi, that
        // is 70, 10, 7, 8 and 5 %.
        const std::uint32_t kind = next() % 100;
        if (kind < 70) {
            vault::Login login;
            login.username = vault::SecretString("user" + std::to_string(i) + "@example.com");
            login.password = vault::SecretString("correct horse battery " + std::to_string(i));
            // Even items get one address and odd items two, which averages 1.5. Item 99 gets two,
            // both with 99 % 97 = 2 as their middle number.
            const int urls = 1 + static_cast<int>(i % 2);
            for (int u = 0; u < urls; ++u) {
                login.urls.emplace_back("https://" + std::string(first == "café" ? "cafe" : "www") +
                                        std::to_string(u) + "." + std::to_string(i % 97) +
                                        ".example.com/login");
            }
            if (next() % 20 == 0) {
                auto totp =
                    vault::TotpRecord::make(vault::SecretBytes(std::vector<std::uint8_t>(20, 7)),
                                            vault::TotpAlgorithm::SHA1, 6, 30);
                // If the record cannot be made, the login is kept without a code.
                if (totp) {
                    login.totp = std::move(*totp);
                }
            }
            item.content = std::move(login);
        } else if (kind < 80) {
            vault::CreditCard card;
            card.cardholder_name = vault::SecretString("Ana Souza");
            // The last group runs from 1000 to 9999, so it has four digits for any index;
            // entries_mix_list cuts exactly these off the end.
            card.number = vault::SecretString("4111 1111 1111 " + std::to_string(1000 + i % 9000));
            card.expiry = vault::CardExpiry{12, 2030};
            item.content = std::move(card);
        } else if (kind < 87) {
            vault::Identity identity;
            identity.entity =
                i % 2 == 0 ? vault::IdentityEntity::Person : vault::IdentityEntity::Company;
            identity.tax_id = vault::SecretString("123.456.789-" + std::to_string(i % 100));
            item.content = std::move(identity);
        } else if (kind < 95) {
            item.content = vault::SecureNote{};
            item.notes = vault::SecretString("lembrete da conta " + std::to_string(i));
        } else {
            vault::Wifi wifi;
            wifi.ssid = vault::SecretString("rede-" + std::to_string(i));
            wifi.password = vault::SecretString("wifi password " + std::to_string(i));
            item.content = std::move(wifi);
        }
        // One draw decides both states: 0-2 archives and 3-4 trashes, so no item is both.
        const std::uint32_t place = next() % 100;
        if (place < 3) {
            item.archived_at = 1700000000000;
        } else if (place < 5) {
            mixed.trashed = true;
            mixed.trashed_at = 1700000000000 + static_cast<std::int64_t>(next() % 100000);
        }
        items.push_back(std::move(mixed));
    }
    return items;
}

// The entries of `count` items of the mix as plain records: titles, user names or details,
// addresses and tags, folded once into the list.
inline std::shared_ptr<const command::EntryList> entries_mix_list(std::size_t count) {
    std::vector<command::testing::PlainEntry> plain;
    plain.reserve(count);
    // The loop keeps the returned vector alive until it ends, so `item` and the views taken from
    // it stay valid while they are copied.
    for (const MixItem& mixed : entries_mix(count)) {
        const vault::Item& item = mixed.item;
        command::testing::PlainEntry entry;
        entry.fields.id = item.id;
        entry.fields.kind = static_cast<std::uint8_t>(item.content.kind());
        entry.fields.mine = entry.fields.can_edit = entry.fields.can_manage = true;
        entry.fields.archived = item.archived_at.has_value();
        entry.fields.trashed = mixed.trashed;
        if (mixed.trashed) {
            entry.fields.trashed_at = mixed.trashed_at;
        }
        entry.fields.updated_at = item.updated_at;
        entry.title = std::string(item.title.view());
        // Only logins and cards fill the detail; the other kinds leave it empty.
        if (const vault::Login* login = item.content.login()) {
            entry.detail = std::string(login->username.view());
            entry.fields.time_based_code = login->totp.has_value();
            for (const vault::SecretString& url : login->urls) {
                entry.urls.emplace_back(url.view());
            }
        } else if (const vault::CreditCard* card = item.content.credit_card()) {
            entry.detail = "ANA SOUZA";
            // The subtraction needs at least four characters; the mix's numbers have 19.
            entry.card_digits =
                "•••• " + std::string(card->number.view().substr(card->number.size() - 4));
        }
        for (const vault::SecretString& tag : item.tags) {
            entry.tags.emplace_back(tag.view());
        }
        plain.push_back(std::move(entry));
    }
    return command::testing::entry_list_of(plain, true);
}

}  // namespace vorlamen::bench
