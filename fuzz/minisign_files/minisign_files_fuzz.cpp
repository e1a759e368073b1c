// minisign key and signature files on any bytes: either reads or gives one of its errors, a
// signature that reads has its trusted comment from its third line, and checking any bytes
// against what was read never crashes. The input's first byte chooses which reader takes it.

#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_check.h"
#include "updates/package/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::updates;
    using vorlamen::fuzz::require;
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        (void)read_minisign_key(text);
        return 0;
    }
    const auto signature = read_minisign_signature(text);
    if (!signature) {
        return 0;
    }
    require(text.find("trusted comment: " + signature->trusted_comment) != std::string_view::npos);
    MinisignKey key;
    key.key_id = signature->key_id;
    const auto checked = verify_minisign(key, *signature, std::span(data, size));
    require(!checked.has_value() && checked.error() == MinisignError::VerificationFailed);
    return 0;
}
