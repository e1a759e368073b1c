/*
 * Checks that concat_bytes joins its parts in argument order, for two to four parts, with an empty
 * part adding nothing.
 */
#include "vault/base/bytes.h"

#include <gtest/gtest.h>

namespace vorlamen::vault {
namespace {

TEST(ConcatBytes, JoinsWithoutSeparators) {
    const Bytes a{1, 2};
    const Bytes empty;
    const Bytes c{3};
    EXPECT_EQ(concat_bytes(a, c), (Bytes{1, 2, 3}));
    EXPECT_EQ(concat_bytes(a, empty, c), (Bytes{1, 2, 3}));
    EXPECT_EQ(concat_bytes(as_bytes("ab"), c, a, as_bytes("z")), (Bytes{'a', 'b', 3, 1, 2, 'z'}));
}

}  // namespace
}  // namespace vorlamen::vault
