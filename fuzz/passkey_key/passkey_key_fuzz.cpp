// passkey_assertion over arbitrary stored private_key bytes. The only outcomes are code 2 with the
// passkey unchanged, or a DER signature with the counter advanced. That such signatures verify is
// checked by the passkey_fido2_check test over the same stored keys, the target's seeds.

#include <cstdint>
#include <cstdlib>

#include "vault/passkey/passkey_response.h"

namespace {

using namespace vorlamen::vault;

// SEQUENCE { INTEGER, INTEGER } with short lengths, each integer 1 to 33 bytes, nothing after.
bool is_der_signature(const Bytes& der) {
    if (der.size() < 8 || der[0] != 0x30 || der[1] != der.size() - 2) {
        return false;
    }
    std::size_t at = 2;
    for (int i = 0; i < 2; ++i) {
        if (at + 2 > der.size() || der[at] != 0x02 || der[at + 1] < 1 || der[at + 1] > 33) {
            return false;
        }
        at += 2 + der[at + 1];
    }
    return at == der.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Passkey passkey;
    passkey.rp_id = SecretString("example.com");
    passkey.private_key = SecretBytes(ByteView(data, size));
    passkey.sign_count = 5;
    const Passkey before = passkey;
    const std::uint8_t challenge[32] = {1, 2, 3};

    const auto answer = passkey_assertion({"example.com", "https://example.com"}, passkey,
                                          challenge, UserVerification::NotVerified);
    if (!answer) {
        if (answer.error() != PasskeyError::NotP256Key || !(passkey == before)) {
            std::abort();
        }
        return 0;
    }
    if (passkey.sign_count != 6 || answer->authenticator_data[32] != 0x19 ||
        !is_der_signature(answer->signature)) {
        std::abort();
    }
    return 0;
}
