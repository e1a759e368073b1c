// The extensions.json reader on arbitrary bytes, each key then opened with the memory sealer:
// pairings or a defined fault, never a crash. Pairings read are written (every key sealed) and
// read back to the same ids, names and times, with no key in the clear.

#include <cstdint>
#include <memory>
#include <string_view>

#include "bridge/pairing_store.h"
#include "fuzz_check.h"
#include "sync/testing/memory_sealer.h"

namespace {

using vorlamen::fuzz::require;
namespace bridge = vorlamen::bridge;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = bridge::read_pairings_file({reinterpret_cast<const char*>(data), size});
    if (!read) {
        require(bridge::describe(read.error()).find("struct StoredPairing") != std::string::npos);
        return 0;
    }
    static const auto protector = std::make_shared<bridge::PairingKeyProtector>(
        std::make_shared<vorlamen::sync::testing::MemorySealer>());
    for (bridge::StoredPairing& pairing : *read) {
        if (auto key = protector->unprotect(pairing.stored_key)) {
            pairing.key = std::move(*key);
        }
        if (pairing.stored_key.size() == 32) {
            pairing.stored_key.clear();
        }
    }
    auto written = bridge::write_pairings_file(*read, *protector);
    require(written.has_value());
    const auto again = bridge::read_pairings_file(*written);
    require(again.has_value() && again->size() == read->size());
    for (std::size_t i = 0; i < read->size(); ++i) {
        require((*again)[i].id == (*read)[i].id);
        require((*again)[i].client == (*read)[i].client);
        require((*again)[i].created_at == (*read)[i].created_at);
        require((*again)[i].stored_key.size() != 32);
    }
    return 0;
}
