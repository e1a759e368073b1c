// The zipped export's record reader on arbitrary text, then the mapping of every entry it reads
// with the index the archive reader builds: a record tree or a read failure, never a crash, and
// every item made can be written as stored JSON. Each item keeps what its entry says: the kind
// its category names ("001" and "005" a login, "002" a card, "004" an identity, "112" an API
// key, "109" a network, else a note), the title when it has one, favourite when "favIndex" is
// above 0, the times in milliseconds (a missing one from the clock, or the creation), and as
// tags the entry's own, trimmed, once each and in order, then the vault's name.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_text.h"
#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/transfer/zipped_export.h"

using vorlamen::fuzz::require;

namespace {

using namespace vorlamen::vault;

constexpr std::int64_t clock_ms = 1'750'000'000'000;

ContentKind kind_of(std::string_view category) {
    if (category == "001" || category == "005") {
        return ContentKind::Login;
    }
    if (category == "002") {
        return ContentKind::CreditCard;
    }
    if (category == "004") {
        return ContentKind::Identity;
    }
    if (category == "112") {
        return ContentKind::ApiKey;
    }
    if (category == "109") {
        return ContentKind::Wifi;
    }
    return ContentKind::SecureNote;
}

std::optional<std::int64_t> millis(std::int64_t seconds) {
    if (seconds <= 0) {
        return std::nullopt;
    }
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    return seconds > most / 1000 ? most : seconds * 1000;
}

void check_item(const zipped_export::Entry& entry, std::string_view vault_name, const Item& item) {
    require(item.content.kind() == kind_of(entry.category_uuid.view()));
    const std::string_view title = vorlamen::fuzz::ascii_trimmed(entry.overview.title.view());
    require(title.empty() || item.title.view() == title);
    require(item.favorite == (entry.fav_index > 0));
    const std::int64_t created = millis(entry.created_at).value_or(clock_ms);
    require(item.created_at == created);
    require(item.updated_at == millis(entry.updated_at).value_or(created));
    std::vector<std::string> tags;
    auto add = [&](std::string_view text) {
        const std::string_view tag = vorlamen::fuzz::ascii_trimmed(text);
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
            tags.emplace_back(tag);
        }
    };
    for (const auto& tag : entry.overview.tags) {
        add(tag.view());
    }
    add(vault_name);
    require(item.tags.size() == tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        require(item.tags[i].view() == tags[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    using namespace vorlamen::vault::zipped_export;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto records = read_export_data(text);
    if (!records) {
        return 0;
    }
    std::vector<const Vault*> vaults;
    for (const Account& account : records->accounts) {
        for (const Vault& vault : account.vaults) {
            vaults.push_back(&vault);
        }
    }
    EntryIndex index;
    index_entries(vaults, index);
    vorlamen::platform::testing::FixedClock clock(clock_ms);
    vorlamen::platform::testing::FixedRandom random({0x77});
    for (const Vault* vault : vaults) {
        for (const auto& entry : vault->items) {
            if (entry) {
                const Item item =
                    map_export_entry(*entry, vault->attrs.name.view(), index, clock, random);
                require(item.to_json().has_value());
                check_item(*entry, vault->attrs.name.view(), item);
            }
        }
    }
    return 0;
}
