// The avatar check that stands before the picture decoder, on arbitrary bytes: it passes exactly
// the bytes that start with the PNG signature or the JPEG one (its start-of-image marker).

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "sync/spaces/account_reads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool png = bytes.starts_with("\x89PNG\r\n\x1a\n");
    const bool jpeg = bytes.starts_with("\xff\xd8");
    fuzz::require(sync::looks_like_picture(vault::ByteView(data, size)) == (png || jpeg));
    return 0;
}
