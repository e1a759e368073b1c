// The zipped export's record reader on arbitrary text, then the mapping of every entry it reads
// with the index the archive reader builds: a record tree or a read failure, never a crash, and
// every item made can be written as stored JSON.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/transfer/zipped_export.h"

using vorlamen::fuzz::require;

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
    vorlamen::platform::testing::FixedClock clock(1'750'000'000'000);
    vorlamen::platform::testing::FixedRandom random({0x77});
    for (const Vault* vault : vaults) {
        for (const auto& entry : vault->items) {
            if (entry) {
                const Item item =
                    map_export_entry(*entry, vault->attrs.name.view(), index, clock, random);
                require(item.to_json().has_value());
            }
        }
    }
    return 0;
}
