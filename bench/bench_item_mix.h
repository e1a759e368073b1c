/*
 * Builds vault items in memory, their kind and texts decided by position alone, so two lists of
 * equal length hold the same contents apart from the ids, which are made afresh on each call. The
 * kinds repeat every four items as two logins, a note and a card, so half of a long list is
 * logins.
 */
#pragma once

// The item mix of the store and sync benchmarks.

#include <cstddef>
#include <string>
#include <vector>

#include "vault/base/item_id.h"
#include "vault/item/item.h"

namespace vorlamen::bench {

// Logins with 1 to 3 URLs and notes, notes, cards: the fixed mix.
inline std::vector<vault::Item> item_mix(std::size_t count) {
    std::vector<vault::Item> items;
    for (std::size_t i = 0; i < count; ++i) {
        vault::Item item;
        item.id = vault::new_item_id();
        item.title = vault::SecretString("item " + std::to_string(i));
        // One millisecond apart, so times differ between items and rise with their position.
        item.created_at = item.updated_at = 1700000000000 + static_cast<std::int64_t>(i);
        switch (i % 4) {
            case 0:
            case 1: {
                vault::Login login;
                login.username = vault::SecretString("user" + std::to_string(i) + "@example.com");
                login.password =
                    vault::SecretString("correct horse battery staple " + std::to_string(i));
                // The number of URLs follows i % 3, independent of the kind's i % 4: item 4 gets
                // two, item 5 three and item 9 one.
                for (std::size_t u = 0; u <= i % 3; ++u) {
                    login.urls.emplace_back("https://login" + std::to_string(u) + ".example.com/");
                }
                item.content = std::move(login);
                item.notes = vault::SecretString("remember the security questions");
                break;
            }
            case 2:
                item.content = vault::SecureNote{};
                item.notes = vault::SecretString(std::string(400, 'n'));
                break;
            default: {
                vault::CreditCard card;
                card.cardholder_name = vault::SecretString("A. Person");
                card.number = vault::SecretString("4111111111111111");
                card.security_code = vault::SecretString("123");
                card.expiry = vault::CardExpiry{12, 2030};
                item.content = std::move(card);
            }
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace vorlamen::bench
