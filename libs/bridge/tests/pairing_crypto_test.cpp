/*
 * Checks the pairing cryptography from the primitives up: HKDF, AES-GCM and P-256 key agreement
 * against published vectors, then the commitment, key derivation, code and frames built on them.
 * read_records turns a vector file into records, and hex and secret_of turn their text into the
 * bytes and scalars that the calls take. The later tests follow a pairing: agree on a shared
 * secret, derive the key and code, derive a session key per direction, then seal and open frames.
 * A frame carries no counter, so sender and receiver must step their DirectionKey counters
 * together, and the frame tests pin down when a counter may move.
 */
#include "bridge/pairing_crypto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "vault/base/encoding.h"

namespace vorlamen::bridge {
namespace {

const std::filesystem::path vectors = VORLAMEN_CRYPTOGRAPHY_VECTORS;

// For literals and vector fields that are known to be hex: value() turns malformed text into a
// failed test instead of an empty result.
vault::Bytes hex(std::string_view text) {
    return vault::decode_hex(text).value();
}

std::string trim_line(std::string line) {
    // A CR left by a CRLF file would hide the closing bracket from the section test in
    // read_records and end up inside the values.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

// The "Name = value" records of a NIST or RFC vector file, each block starting at `first`, with
// the bracketed section lines in force at that block.
struct Record {
    // Field text as it stands in the file, not decoded. A name that occurs twice within one block
    // keeps its last value.
    std::map<std::string, std::string> values;
    // A bracket line without " = " is stored under the empty name, so "[EC - SHA256]" is read back
    // with section.at("").
    std::map<std::string, std::string> section;
};
// A file that can't be opened gives no records and no error. The callers therefore check how many
// cases they ran, or a wrong vectors path would pass with nothing tested.
std::vector<Record> read_records(const std::filesystem::path& path, const std::string& first) {
    std::ifstream in(path);
    std::vector<Record> records;
    // Lives across blocks, because a bracket line holds for the blocks below it until a later one
    // sets the same name again.
    std::map<std::string, std::string> section;
    std::string line;
    while (std::getline(in, line)) {
        line = trim_line(line);
        if (line.starts_with("[") && line.ends_with("]")) {
            const auto eq = line.find(" = ");
            if (eq != std::string::npos) {
                // For "[IVlen = 96]" eq is 6 and the size 12: the name is the 5 characters from 1,
                // and the value the 12 - 6 - 4 = 2 characters from 9, which leaves out the
                // bracket.
                section[line.substr(1, eq - 1)] = line.substr(eq + 3, line.size() - eq - 4);
            } else {
                section[""] = line.substr(1, line.size() - 2);
            }
            continue;
        }
        // Only the first '=' splits the line, so a value may contain more of them. The spaces
        // around it are optional here, unlike in the bracket lines.
        const auto eq = line.find('=');
        if (line.empty() || line.starts_with("#") || eq == std::string::npos) {
            continue;
        }
        std::string name = trim_line(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') {
            value.erase(value.begin());
        }
        if (name == first) {
            // The section map is copied, so bracket lines further down don't change the records
            // already read.
            records.push_back({{}, section});
        }
        // Fields ahead of the first block belong to no record and are dropped.
        if (!records.empty()) {
            records.back().values[name] = value;
        }
    }
    return records;
}

// The text must hold 64 hex digits, since the span covers 32 bytes whatever the decoded length is.
// The scalar must also be one that from_scalar accepts, or value() fails the test.
BridgeSecret secret_of(std::string_view scalar_hex) {
    const vault::Bytes scalar = hex(scalar_hex);
    return BridgeSecret::from_scalar(std::span<const std::uint8_t, 32>(scalar.data(), 32)).value();
}

// Builds the 33-byte form from the 65 bytes 0x04, X, Y. Bytes 0 to 32 are copied, then the tag is
// replaced by the parity of Y, whose last byte is key[64]: an even Y gives 0x02, an odd one 0x03.
vault::Bytes compressed(const PublicKey& key) {
    vault::Bytes out(key.begin(), key.begin() + 33);
    out[0] = static_cast<std::uint8_t>(0x02 | (key[64] & 1));
    return out;
}

// RFC 5869, appendix A, through python3-cryptography-vectors.
TEST(PairingCrypto, HkdfSha256Rfc5869) {
    const auto records = read_records(vectors / "KDF/rfc-5869-HKDF-SHA256.txt", "COUNT");
    ASSERT_GE(records.size(), 3u);
    for (const Record& record : records) {
        SCOPED_TRACE(record.values.at("COUNT"));
        const vault::Bytes expected = hex(record.values.at("OKM"));
        // The size of the output buffer is how hkdf_sha256 learns the length to produce, so it is
        // set from the record's L before the call.
        vault::Bytes out(std::stoul(record.values.at("L")));
        hkdf_sha256(hex(record.values.at("IKM")), hex(record.values.at("salt")),
                    hex(record.values.at("info")), out);
        EXPECT_EQ(out, expected);
    }
}

// NIST CAVS 14.0 gcmEncryptExtIV256.rsp: every case with a 96-bit IV and a 128-bit tag.
TEST(PairingCrypto, AesGcmNistVectors) {
    const auto records = read_records(vectors / "ciphers/AES/GCM/gcmEncryptExtIV256.rsp", "Count");
    std::size_t used = 0;
    for (const Record& record : records) {
        // Both fields come from the bracket lines above the block, not from the block itself.
        if (record.section.at("IVlen") != "96" || record.section.at("Taglen") != "128") {
            continue;
        }
        ++used;
        const vault::Bytes key = hex(record.values.at("Key"));
        const vault::Bytes iv = hex(record.values.at("IV"));
        const vault::Bytes aad = hex(record.values.at("AAD"));
        const vault::Bytes pt = hex(record.values.at("PT"));
        // The sealed form is the ciphertext with the tag straight after it, and aes_256_gcm_open
        // takes the same layout back.
        const vault::Bytes expected =
            vault::concat_bytes(hex(record.values.at("CT")), hex(record.values.at("Tag")));
        ASSERT_EQ(aes_256_gcm_seal(key, iv, aad, pt), expected) << "case " << used;
        const auto opened = aes_256_gcm_open(key, iv, aad, expected);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(vault::Bytes(opened->span().begin(), opened->span().end()), pt);
    }
    // Keeps the test from passing when the filter above matches next to nothing.
    EXPECT_GT(used, 100u);
}

// NIST KAS ECC validity cases for P-256 (KASValidityTest_ECCStaticUnified_NOKC_ZZOnly_init):
// correct rows agree on Z, rows whose CAVS key fails validation are refused, rows with a
// changed Z disagree.
TEST(PairingCrypto, P256EcdhNistValidityCases) {
    const auto records = read_records(
        vectors / "asymmetric/ECDH/KASValidityTest_ECCStaticUnified_NOKC_ZZOnly_init.fax", "COUNT");
    std::size_t passed = 0;
    std::size_t refused = 0;
    for (const Record& record : records) {
        // The file has sections for other parameter sets too, and only this one fits the 32-byte
        // scalars that secret_of needs.
        if (record.section.at("") != "EC - SHA256") {
            continue;
        }
        SCOPED_TRACE(record.values.at("COUNT"));
        const std::string& result = record.values.at("Result");
        const BridgeSecret secret = secret_of(record.values.at("dsIUT"));
        // The file lists the peer's coordinates separately; 0x04 in front makes them the
        // uncompressed form that bridge_key_agreement reads.
        const vault::Bytes peer =
            hex("04" + record.values.at("QsCAVSx") + record.values.at("QsCAVSy"));
        const auto shared = bridge_key_agreement(secret, peer);
        if (result.starts_with("P")) {
            // Checks the derivation of the public key as well: it has to be the point the file
            // lists for the same scalar.
            EXPECT_EQ(vault::encode_hex(bridge_public_key(secret)),
                      "04" + record.values.at("QsIUTx") + record.values.at("QsIUTy"));
            ASSERT_TRUE(shared.has_value());
            EXPECT_EQ(vault::encode_hex(*shared), record.values.at("Z"));
            ++passed;
        } else if (result.find("CAVS's Static public key") != std::string::npos) {
            EXPECT_FALSE(shared.has_value());
            ++refused;
        } else if (result.find("Z changed") != std::string::npos) {
            // The key pair and the peer are valid in these rows, so the agreement must succeed and
            // only the comparison with the file's Z may fail.
            ASSERT_TRUE(shared.has_value());
            EXPECT_NE(vault::encode_hex(*shared), record.values.at("Z"));
        }
    }
    // A change in the wording of the Result lines would skip the branches above without a failure;
    // these counts catch that.
    EXPECT_GT(passed, 0u);
    EXPECT_GT(refused, 0u);
}

// The peer's point may arrive in several encodings that must lead to one shared secret, while
// malformed or invalid points must give InvalidPoint.
TEST(PairingCrypto, PointFormsTheExtensionMaySend) {
    const BridgeSecret app =
        secret_of("c9a293c34be6be57c3a75dc1d94913f4a5d50efee38e74ddc832cdeb8799b990");
    const BridgeSecret ext =
        secret_of("0ce88063b383f394930c6368013d5421181aaf86a5256b8e334dd760259c9d4a");
    const PublicKey full = bridge_public_key(ext);
    const vault::SecretBytes expected = bridge_key_agreement(app, full).value();

    const vault::Bytes short_form = compressed(full);
    EXPECT_EQ(bridge_key_agreement(app, short_form).value(), expected);
    vault::Bytes compact = short_form;
    // Tag 0x05 carries X alone, without the parity of Y. The choice of root doesn't matter,
    // because d·(-Q) is -(d·Q) and the shared secret is only the x-coordinate.
    compact[0] = 0x05;
    EXPECT_EQ(bridge_key_agreement(app, compact).value(), expected)
        << "either root has the same x-coordinate of d·Q";

    // Invalid points, each also refused by python3-cryptography's from_encoded_point.
    vault::Bytes off_curve(full.begin(), full.end());
    // Changes the lowest bit of Y and keeps X, so the pair no longer satisfies the curve equation.
    off_curve[64] ^= 1;
    // A coordinate must be below the field prime p. This one equals p, which reduces to 0, so a
    // parser that reduces instead of refusing would give one point two encodings.
    vault::Bytes x_is_p = hex("04ffffffff00000001000000000000000000000000ffffffffffffffffffffffff" +
                              std::string(64, '0'));
    // From here the tag and the length disagree: 0x04 needs 65 bytes and gets 33, and further down
    // 0x02 needs 33 and gets 65.
    vault::Bytes wrong_length(short_form);
    wrong_length[0] = 0x04;
    vault::Bytes tag_seven(short_form);
    tag_seven[0] = 0x07;
    vault::Bytes compressed_as_long(full.begin(), full.end());
    compressed_as_long[0] = 0x02;
    vault::Bytes x_past_p =
        hex("02ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
    const std::vector<std::pair<const char*, vault::Bytes>> invalid = {
        {"off the curve", off_curve},
        {"x = p", x_is_p},
        {"compressed x = p", x_past_p},
        {"infinity", {0x00}},
        {"0x04 with 33 bytes", wrong_length},
        {"tag 0x07", tag_seven},
        {"0x02 with 65 bytes", compressed_as_long},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : invalid) {
        SCOPED_TRACE(name);
        const auto shared = bridge_key_agreement(app, bytes);
        ASSERT_FALSE(shared.has_value());
        // The cause isn't told apart: an empty input and a point off the curve report the same
        // error.
        EXPECT_EQ(shared.error(), CryptoError::InvalidPoint);
    }
}

// The commitment covers the encoded bytes, not the point they stand for. Both sides must hash the
// key in the form it was sent in, since converting it first would break a match.
TEST(PairingCrypto, CommitmentTakesTheKeyAsReceived) {
    const BridgeSecret ext =
        secret_of("0ce88063b383f394930c6368013d5421181aaf86a5256b8e334dd760259c9d4a");
    const PublicKey full = bridge_public_key(ext);
    const vault::Bytes short_form = compressed(full);
    const vault::Bytes nonce(32, 9);
    const auto commitment = commitment_of(short_form, nonce);
    EXPECT_TRUE(commitment_matches(commitment, short_form, nonce));
    EXPECT_FALSE(commitment_matches(commitment, full, nonce))
        << "a commitment over the compressed key does not match the 65-byte form";
    EXPECT_FALSE(commitment_matches(commitment_of(full, nonce), short_form, nonce));
    auto tampered = commitment;
    tampered[5] ^= 0x10;
    EXPECT_FALSE(commitment_matches(tampered, short_form, nonce));
    // A cut-off commitment must not match on the bytes it still has; the length counts too.
    EXPECT_FALSE(commitment_matches(vault::ByteView(commitment).first(31), short_form, nonce));
}

TEST(PairingCrypto, PairingKeysDependOnEveryInputAndItsOrder) {
    const BridgeSecret app =
        secret_of("c9a293c34be6be57c3a75dc1d94913f4a5d50efee38e74ddc832cdeb8799b990");
    const BridgeSecret ext =
        secret_of("0ce88063b383f394930c6368013d5421181aaf86a5256b8e334dd760259c9d4a");
    const PublicKey ext_full = bridge_public_key(ext);
    const vault::Bytes ext_short = compressed(ext_full);
    const vault::Bytes ext_nonce(32, 1);
    const vault::Bytes app_nonce(32, 2);
    // One shared secret serves all the derivations below, so a difference between their results
    // can only come from the key encoding or the nonces.
    const vault::SecretBytes shared = bridge_key_agreement(app, ext_short).value();
    const PairingSecrets base =
        derive_pairing(shared, ext_short, bridge_public_key(app), ext_nonce, app_nonce);
    EXPECT_EQ(base.key.size(), 32u);
    EXPECT_EQ(base.code.size(), 6u);

    const PairingSecrets swapped =
        derive_pairing(shared, ext_short, bridge_public_key(app), app_nonce, ext_nonce);
    EXPECT_FALSE(swapped.key == base.key) << "the extension's nonce comes first";
    const PairingSecrets long_form =
        derive_pairing(shared, ext_full, bridge_public_key(app), ext_nonce, app_nonce);
    EXPECT_FALSE(long_form.key == base.key) << "the key bytes as received are in the info";

    // The same value from the bare construction.
    const vault::Bytes info =
        vault::concat_bytes(vault::as_bytes(pairing_label), ext_short, bridge_public_key(app));
    // 32 bytes for the pairing key and 4 for the code, from a single HKDF call.
    vault::Bytes okm(36);
    hkdf_sha256(shared, vault::concat_bytes(ext_nonce, app_nonce), info, okm);
    EXPECT_EQ(vault::Bytes(base.key.span().begin(), base.key.span().end()),
              vault::Bytes(okm.begin(), okm.begin() + 32));
    // The four bytes are read big-endian. For example 00 0f 42 47 is 1000007, which pairing_code
    // shows as 000007.
    const std::uint32_t c = (okm[32] << 24) | (okm[33] << 16) | (okm[34] << 8) | okm[35];
    EXPECT_EQ(base.code, pairing_code(c));

    const SessionKeys one = derive_session_keys(base.key, ext_nonce, app_nonce);
    const SessionKeys two = derive_session_keys(base.key, app_nonce, ext_nonce);
    EXPECT_FALSE(one.inbound.key == two.inbound.key);
    // Both directions start at counter 0 and the IV depends on the counter alone. With a shared
    // key, the first frame each way would use the same key and IV, which GCM does not allow.
    EXPECT_FALSE(one.inbound.key == one.outbound.key);
    EXPECT_EQ(one.inbound.counter, 0u);
    EXPECT_EQ(one.outbound.counter, 0u);
}

// The code is the value modulo 1000000, padded with zeros on the left: 4294967295 leaves 967295,
// and 7 becomes 000007.
TEST(PairingCrypto, CodesHaveSixDigits) {
    const std::vector<std::pair<std::uint32_t, const char*>> rows = {
        {0, "000000"},       {7, "000007"},       {42, "000042"},          {999999, "999999"},
        {1000000, "000000"}, {1000007, "000007"}, {4294967295u, "967295"},
    };
    for (const auto& [value, code] : rows) {
        EXPECT_EQ(pairing_code(value), code) << value;
    }
}

TEST(PairingCrypto, SecretsAreDrawnInRange) {
    // Each resize appends 32 bytes and keeps those before it, so the generator has three candidate
    // scalars to hand out in turn.
    std::vector<std::uint8_t> bytes(32, 0xff);  // >= n: drawn again
    bytes.resize(64, 0x00);                     // 0: drawn again
    bytes.resize(96, 0x01);
    platform::testing::FixedRandom random(bytes);
    const auto secret = generate_bridge_secret(random);
    ASSERT_TRUE(secret.has_value());
    std::string ones;
    for (int i = 0; i < 32; ++i) {
        ones += "01";
    }
    EXPECT_EQ(secret->public_key(), secret_of(ones).public_key()) << "the third draw";

    platform::testing::FailingRandom failing;
    const auto failed = generate_bridge_secret(failing);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), CryptoError::Random);

    // The valid range is 1 to n - 1. The rows are 0, n, n + 1, n - 1 and 1, so both edges are
    // tested from either side.
    const std::vector<std::pair<std::string, bool>> scalars = {
        {std::string(64, '0'), false},
        {"ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551", false},
        {"ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632552", false},
        {"ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632550", true},
        {std::string(63, '0') + "1", true},
    };
    for (const auto& [scalar, valid] : scalars) {
        const vault::Bytes d = hex(scalar);
        EXPECT_EQ(
            BridgeSecret::from_scalar(std::span<const std::uint8_t, 32>(d.data(), 32)).has_value(),
            valid)
            << scalar;
    }
}

TEST(PairingCrypto, FramesCountInEachDirection) {
    DirectionKey sender{vault::SecretBytes(vault::Bytes(32, 3)), 0};
    // Takes the same key with a counter of its own; sealing moves only the sender's.
    DirectionKey receiver{sender.key, 0};
    const std::string message = R"({"id":1,"method":"status"})";
    const std::string first = seal_frame(sender, vault::as_bytes(message)).value();
    const std::string second = seal_frame(sender, vault::as_bytes(message)).value();
    // The same text under the same key differs because each call uses the next counter for its IV.
    EXPECT_NE(first, second);
    EXPECT_EQ(sender.counter, 2u);

    // Frame 0 uses the IV of twelve zero bytes, frame 1 ends in 01.
    EXPECT_EQ(vault::encode_hex(frame_iv(0)), "000000000000000000000000");
    EXPECT_EQ(vault::encode_hex(frame_iv(1)), "000000000000000000000001");
    // Opening the decoded frame with the bare primitive shows what it holds: ciphertext and tag
    // with frame_label as associated data, and no IV or counter.
    const vault::Bytes raw = vault::decode_base64(first).value();
    EXPECT_TRUE(
        aes_256_gcm_open(sender.key, frame_iv(0), vault::as_bytes(frame_label), raw).has_value());

    // The receiver tries only the IV of its own counter. At 0 the second frame, sealed with 1,
    // fails, then the first opens and moves the counter to 1. The first fails when it comes again,
    // and the second now opens. If a failure moved the counter, the genuine next frame would be
    // lost.
    EXPECT_FALSE(open_frame(receiver, second).has_value()) << "out of order";
    EXPECT_EQ(receiver.counter, 0u) << "a failure leaves the counter";
    EXPECT_EQ(open_frame(receiver, first).value(), vault::SecretBytes(vault::as_bytes(message)));
    EXPECT_FALSE(open_frame(receiver, first).has_value()) << "a replay";
    EXPECT_EQ(open_frame(receiver, second).value(), vault::SecretBytes(vault::as_bytes(message)));
    EXPECT_EQ(receiver.counter, 2u);
}

TEST(PairingCrypto, OpeningRefusesTamperedAndShortData) {
    DirectionKey sender{vault::SecretBytes(vault::Bytes(32, 4)), 0};
    const std::string empty = seal_frame(sender, {}).value();
    DirectionKey receiver{sender.key, 0};
    EXPECT_TRUE(open_frame(receiver, empty).value().empty()) << "an empty message is a tag";

    // Starting at 5 shows that the refusals below leave the counter as it was, rather than at its
    // initial 0.
    DirectionKey sealer{sender.key, 5};
    const vault::Bytes message(300, 'm');
    const vault::Bytes sealed = vault::decode_base64(seal_frame(sealer, message).value()).value();
    std::mt19937 random(std::random_device{}());
    vault::Bytes tampered = sealed;
    // The index runs over all 316 bytes, 300 of ciphertext and 16 of tag, so either part may be
    // hit. It is printed on failure because it differs from run to run.
    const std::size_t index = random() % tampered.size();
    // The mask is between 1 and 255, never 0, so the byte is sure to change.
    tampered[index] ^= static_cast<std::uint8_t>(1 + random() % 255);
    DirectionKey opener{sender.key, 5};
    const auto refused = open_frame(opener, vault::encode_base64(tampered));
    ASSERT_FALSE(refused.has_value()) << "byte " << index;
    EXPECT_EQ(refused.error(), CryptoError::Authentication);
    EXPECT_EQ(opener.counter, 5u);

    // Covers text that doesn't decode and data that decodes but isn't a frame. The cut row keeps 4
    // * (316 / 3) = 420 characters, which is 315 of the 316 bytes; fifteen bytes are one short of
    // a tag; sixteen zeros have the length of an empty message but fail authentication.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"not base64", "@@@@"},
        {"no padding", vault::encode_base64(sealed).substr(0, 4 * (sealed.size() / 3))},
        {"fifteen bytes", vault::encode_base64(vault::Bytes(15, 0))},
        {"a tag alone of zeros", vault::encode_base64(vault::Bytes(16, 0))},
        {"line break", "AAAA\nAAAA"},
    };
    for (const auto& [name, data] : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(open_frame(opener, data).has_value());
        EXPECT_EQ(opener.counter, 5u);
    }
    // The untouched frame still opens after all the refusals, as the counter is still the 5 it was
    // sealed with.
    EXPECT_TRUE(open_frame(opener, vault::encode_base64(sealed)).has_value());
}

TEST(PairingCrypto, ExhaustedCountersSealAndOpenNothing) {
    // One below the limit is the last counter that seals. That frame moves the counter to
    // last_frame_counter, where it stays, since wrapping round would use old IVs again.
    DirectionKey key{vault::SecretBytes(vault::Bytes(32, 5)), last_frame_counter - 1};
    const std::string last = seal_frame(key, vault::as_bytes("x")).value();
    EXPECT_EQ(key.counter, last_frame_counter);
    const auto refused = seal_frame(key, vault::as_bytes("x"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), CryptoError::CounterExhausted);
    EXPECT_EQ(key.counter, last_frame_counter);
    DirectionKey opener{key.key, last_frame_counter};
    // The error is the exhausted counter and not a failed authentication, so the limit takes
    // precedence over the frame's content.
    EXPECT_EQ(open_frame(opener, last).error(), CryptoError::CounterExhausted);
}

}  // namespace
}  // namespace vorlamen::bridge
