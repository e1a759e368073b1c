/*
 * Checks P-256 signing at the level of raw numbers: the signature pair for a given digest, its DER
 * form, and the scalar read from a stored key. The signing test compares with published vectors,
 * which works because the nonce is derived from key and digest and not drawn at random. The DER
 * test builds its signature by hand and so does not depend on the signer.
 */
#include "p256_signer.h"

#include <gtest/gtest.h>

#include "passkey_test_support.h"
#include "vault/base/encoding.h"

namespace vorlamen::vault::passkey_detail {
namespace {

std::array<std::uint8_t, 32> hex32(std::string_view upper_hex) {
    std::string lower(upper_hex);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto bytes = decode_hex(lower);
    std::array<std::uint8_t, 32> out{};
    // EXPECT records the failure but does not leave the function, so the size is tested again
    // before copying into the fixed array. Bad input then returns 32 zero bytes.
    EXPECT_TRUE(bytes.has_value() && bytes->size() == 32);
    if (bytes && bytes->size() == 32) {
        std::copy(bytes->begin(), bytes->end(), out.begin());
    }
    return out;
}

// RFC 6979 appendix A.2.5: P-256 with SHA-256.
TEST(P256Signer, ReproducesRfc6979A25) {
    const auto key = hex32("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");
    // The braces matter: with parentheses this line would declare a function.
    const SecretBytes scalar{ByteView(key)};
    struct Row {
        std::string_view message;
        std::string_view r;
        std::string_view s;
    };
    const Row rows[] = {
        {"sample", "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
         "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"},
        {"test", "F1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367",
         "019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const Bytes digest = passkey_test::sha256(as_bytes(row.message));
        // A fixed-size span does not check the length of a vector, so the digest must have exactly
        // 32 bytes, as SHA-256 gives.
        const auto signature = sign_p256_digest(scalar, std::span<const std::uint8_t, 32>(digest));
        ASSERT_TRUE(signature.has_value());
        EXPECT_EQ(signature->r, hex32(row.r));
        // The s of "sample" lies above half the group order, so the signer must not swap s for its
        // smaller counterpart n - s.
        EXPECT_EQ(signature->s, hex32(row.s));
    }
}

TEST(P256Signer, WritesMinimalDerIntegers) {
    P256Signature signature;
    signature.r = hex32("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716");
    signature.s = hex32("019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083");
    const auto der = der_signature(signature);
    ASSERT_TRUE(der.has_value());
    // r needs a zero byte to stay positive (33 bytes); s has no leading zero to drop (32 bytes).
    const Bytes expected = concat_bytes(Bytes{0x30, 0x45, 0x02, 0x21, 0x00}, signature.r,
                                        Bytes{0x02, 0x20}, signature.s);
    EXPECT_EQ(*der, expected);

    signature.s.fill(0);
    signature.s[31] = 5;
    const auto small = der_signature(signature);
    ASSERT_TRUE(small.has_value());
    // Two bytes of sequence head, 35 for r with its zero byte, and 3 for s, whose 31 leading zeros
    // are dropped.
    EXPECT_EQ(small->size(), 2u + 35u + 3u);
    EXPECT_EQ(Bytes(small->end() - 3, small->end()), (Bytes{0x02, 0x01, 0x05}));
}

TEST(P256Signer, ReadsTheScalarOfAStoredKey) {
    const auto scalar = read_p256_private_key(passkey_test::key_file("p256_scalar_only"));
    ASSERT_TRUE(scalar.has_value());
    EXPECT_EQ(*scalar, SecretBytes(ByteView(Bytes(32, 0x01))));
}

}  // namespace
}  // namespace vorlamen::vault::passkey_detail
