// Prints our passkey answers for the Python checks (python3-fido2 and python3-cryptography).
//   passkey_tool client-data TYPE CHALLENGE_HEX ORIGIN
//   passkey_tool attestation AUTHENTICATOR_DATA_HEX
//   passkey_tool assert RP_ID ORIGIN KEY_FILE SIGN_COUNT CHALLENGE_HEX VERIFIED(0|1)
// Byte strings are lower-case hex; `assert` prints "error N" or four lines: client data,
// authenticator data, signature and the stored count afterwards.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "vault/base/encoding.h"
#include "vault/passkey/passkey_response.h"

namespace {

using namespace vorlamen::vault;

int usage() {
    std::fputs("usage: passkey_tool client-data|attestation|assert ...\n", stderr);
    return 2;
}

void print_hex(ByteView bytes) {
    std::printf("%s\n", encode_hex(bytes).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    const std::string_view command = argv[1];
    if (command == "client-data" && argc == 5) {
        const auto challenge = decode_hex(argv[3]);
        if (!challenge) {
            return usage();
        }
        print_hex(passkey_client_data(argv[2], *challenge, argv[4]));
        return 0;
    }
    if (command == "attestation" && argc == 3) {
        const auto data = decode_hex(argv[2]);
        if (!data) {
            return usage();
        }
        print_hex(passkey_attestation(*data));
        return 0;
    }
    if (command == "assert" && argc == 8) {
        std::ifstream file(argv[4], std::ios::binary);
        const Bytes key{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const auto challenge = decode_hex(argv[6]);
        if (!file.good() && !file.eof()) {
            return usage();
        }
        if (!challenge) {
            return usage();
        }
        Passkey passkey;
        passkey.rp_id = SecretString(argv[2]);
        passkey.private_key = SecretBytes(ByteView(key));
        passkey.sign_count = static_cast<std::uint32_t>(std::stoul(argv[5]));
        const auto verification = std::string_view(argv[7]) == "1" ? UserVerification::Verified
                                                                   : UserVerification::NotVerified;
        const auto answer =
            passkey_assertion({argv[2], argv[3]}, passkey, *challenge, verification);
        if (!answer) {
            std::printf("error %d\n", static_cast<int>(answer.error()));
            return 0;
        }
        print_hex(answer->client_data_json);
        print_hex(answer->authenticator_data);
        print_hex(answer->signature);
        std::printf("%u\n", passkey.sign_count);
        return 0;
    }
    return usage();
}
