// The item form's suggestion lists of items read from arbitrary bytes, and the region of the
// same bytes as a language tag. Each item is a kind byte, a sized candidate text, a tag count
// byte with that many sized tags, and an update time byte. Nothing may crash or trip UBSan; each
// lower-case group of addresses appears once, the addresses keep the order of uses, latest update
// and text, the tags their lower-case order with no text twice; a region is two bytes or none.

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n/region.h"
#include "command/form/model/form_suggestions.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using fuzz::require;

vault::Item item_of(std::uint8_t kind, std::string_view candidate) {
    vault::Item item;
    switch (kind % 4) {
        case 0: {
            vault::Login login;
            login.username = vault::SecretString(candidate);
            item.content = std::move(login);
            break;
        }
        case 1: {
            vault::Identity identity;
            identity.email = vault::SecretString(candidate);
            item.content = std::move(identity);
            break;
        }
        case 2: {
            vault::AccountCode account;
            account.email = vault::SecretString(candidate);
            item.content = std::move(account);
            break;
        }
        default:
            item.content = vault::SecureNote{};
            item.notes = vault::SecretString(candidate);
            break;
    }
    return item;
}

std::string lower(std::string_view text) {
    return std::string(vault::to_lower_case(text).view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    std::vector<vault::Item> items;
    while (!input.empty() && items.size() < 256) {
        const std::uint8_t kind = input.byte();
        vault::Item item = item_of(kind, input.sized_text());
        const std::uint8_t tag_count = input.byte() % 8;
        for (std::uint8_t i = 0; i < tag_count; ++i) {
            item.tags.emplace_back(input.sized_text());
        }
        item.updated_at = input.byte();
        items.push_back(std::move(item));
    }
    std::vector<const vault::Item*> pointers;
    for (const vault::Item& item : items) {
        pointers.push_back(&item);
    }
    const command::form::FormSuggestions lists = command::form::build_form_suggestions(pointers);

    // The latest update of each address group, worked out here without the lists' code.
    std::map<std::string, std::int64_t> latest;
    for (const vault::Item& item : items) {
        const std::string_view candidate = vault::trim(command::form::email_candidate(item));
        if (command::form::is_email_candidate(candidate)) {
            auto [at, fresh] = latest.emplace(lower(candidate), item.updated_at);
            at->second = std::max(at->second, item.updated_at);
        }
    }
    require(lists.known_emails.size() == latest.size());
    std::set<std::string> groups;
    for (std::size_t i = 0; i < lists.known_emails.size(); ++i) {
        const auto& email = lists.known_emails[i];
        require(groups.insert(lower(email.address.view())).second);
        require(email.uses >= 1);
        if (i > 0) {
            const auto& before = lists.known_emails[i - 1];
            const std::int64_t a = latest.at(lower(before.address.view()));
            const std::int64_t b = latest.at(lower(email.address.view()));
            require(before.uses > email.uses ||
                    (before.uses == email.uses &&
                     (a > b || (a == b && before.address.view() < email.address.view()))));
        }
    }

    std::set<std::string> seen;
    std::set<std::string> all_tags;
    for (const vault::Item& item : items) {
        for (const auto& tag : item.tags) {
            all_tags.emplace(tag.view());
        }
    }
    for (std::size_t i = 0; i < lists.vault_tags.size(); ++i) {
        const std::string_view tag = lists.vault_tags[i].view();
        require(seen.emplace(tag).second);
        if (i > 0) {
            require(lower(lists.vault_tags[i - 1].view()) <= lower(tag));
        }
    }
    require(seen == all_tags);

    const auto region =
        i18n::region_from_tag(std::string_view(reinterpret_cast<const char*>(data), size));
    require(!region || region->size() == 2);
    return 0;
}
