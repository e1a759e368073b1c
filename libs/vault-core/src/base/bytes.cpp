/*
 * Joins two to four byte views into one new buffer, in argument order, through a single helper.
 */
#include "vault/base/bytes.h"

namespace vorlamen::vault {
namespace {

Bytes join(std::initializer_list<ByteView> parts) {
    std::size_t total = 0;
    for (ByteView part : parts) {
        total += part.size();
    }
    Bytes out;
    // The sum is reserved up front, so appending the parts does not reallocate the buffer.
    out.reserve(total);
    for (ByteView part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace

Bytes concat_bytes(ByteView a, ByteView b) {
    return join({a, b});
}
Bytes concat_bytes(ByteView a, ByteView b, ByteView c) {
    return join({a, b, c});
}
Bytes concat_bytes(ByteView a, ByteView b, ByteView c, ByteView d) {
    return join({a, b, c, d});
}

}  // namespace vorlamen::vault
