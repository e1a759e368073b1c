// Person records and their identity check, the address form, and the invitation records.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/client/api_records.h"
#include "sync/records/invitations.h"
#include "sync/records/people.h"
#include "vault/base/encoding.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace {

// A person record alone; the service sends one only inside larger answers.
std::expected<PersonJson, vault::ReadError> read_person_json(std::string_view text) {
    return detail::read_record<PersonJson>(text, detail::person_json_spec);
}

using Json = nlohmann::ordered_json;

// The bytes of 6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b. The expected invitation body in the last test
// spells that text out, so the two must change together.
constexpr vault::IdBytes person_id{0x6f, 0x1c, 0x3a, 0x2e, 0x8b, 0x4d, 0x4e, 0x5f,
                                   0x9a, 0x0b, 0x1c, 0x2d, 0x3e, 0x4f, 0x5a, 0x6b};

// The seed is one byte repeated, so the same fill gives the same key pair on each call, and a test
// can rebuild key_of(1) to compare public keys.
vault::SigningKey key_of(std::uint8_t fill) {
    std::array<std::uint8_t, vault::signing_seed_bytes> seed{};
    seed.fill(fill);
    return vault::SigningKey::from_seed(seed);
}

// A person whose identity statement over `epoch` is signed by `signer` (its own key by default).
Json signed_person(std::uint64_t epoch = 3, std::uint64_t signed_epoch = 3,
                   std::uint8_t signer = 1) {
    const vault::SigningKey key = key_of(1);
    const vault::PublicKey signing = key.public_key();
    vault::PublicKey encryption{};
    encryption.fill(9);
    // The statement covers the id, signed_epoch and both public keys, so swapping one of them in
    // the finished record breaks the check. The record itself carries `epoch` and the public key
    // of key_of(1) whatever the arguments: signed_person(3, 2) says epoch 3 over a statement for
    // epoch 2.
    const vault::Signature signature = vault::sign_statement(
        key_of(signer), vault::identity_transcript(person_id, signed_epoch, encryption, signing));
    return {{"id", uuid_text(person_id)},
            {"email", "Bea@Example.test"},
            {"identityEpoch", epoch},
            {"encryptionPublicKey", vault::encode_base64url(encryption)},
            {"signingPublicKey", vault::encode_base64url(signing)},
            {"identitySignature", vault::encode_base64url(signature)},
            {"name", "Bea"},
            {"avatarVersion", 2}};
}

// Works on a copy, so calls can be nested. Assigning through the key replaces a member or adds
// one, and so can't produce a repeated member.
Json with(Json record, const char* key, Json value) {
    record[key] = std::move(value);
    return record;
}

TEST(PersonJsonReader, FlagsProfileAndObjectFormOnly) {
    auto person = read_person_json(signed_person().dump());
    ASSERT_TRUE(person) << person.error().text();
    EXPECT_FALSE(person->deleted);
    EXPECT_FALSE(person->member);
    EXPECT_EQ(person->profile, (PersonProfile{"Bea", 2}));
    EXPECT_EQ(person->identity_epoch, 3u);

    // A null member reads without error, while a null deleted is refused in the rows below; the
    // two flags follow different rules.
    auto member_null = read_person_json(with(signed_person(), "member", nullptr).dump());
    ASSERT_TRUE(member_null);
    EXPECT_FALSE(member_null->member);
    auto member =
        read_person_json(with(with(signed_person(), "member", false), "deleted", true).dump());
    ASSERT_TRUE(member);
    EXPECT_EQ(member->member, false);
    EXPECT_TRUE(member->deleted);

    // Json can't hold a repeated member, so the two duplicate rows splice text: substr(1) drops
    // the opening brace and the prefix brings its own, giving {"id":"0a1b...","id":"6f1c...", and
    // so on. Both ids are well formed, so the repetition alone causes the refusal.
    const std::string text = signed_person().dump();
    struct Row {
        const char* name;
        std::string text;
    };
    // AAA= is refused for its pad. AB is refused for its leftover bits: two characters hold 12
    // bits, one byte takes 8, and the last 4 are not zero. The last row is refused because a
    // person must be an object, even where the answer around it may be an array.
    const std::vector<Row> rows = {
        {"deleted null", with(signed_person(), "deleted", nullptr).dump()},
        {"member as text", with(signed_person(), "member", "yes").dump()},
        {"avatarVersion negative", with(signed_person(), "avatarVersion", -1).dump()},
        {"avatarVersion fractional", with(signed_person(), "avatarVersion", 1.5).dump()},
        {"id twice", R"({"id":"0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9",)" + text.substr(1)},
        {"name twice", R"({"name":"Other",)" + text.substr(1)},
        {"three A and a pad", with(signed_person(), "signingPublicKey", "AAA=").dump()},
        {"trailing bits", with(signed_person(), "signingPublicKey", "AB").dump()},
        {"the array form", R"(["6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b"])"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(read_person_json(row.text));
    }
    // Four characters decode to three bytes, far short of a signature, and still read. The reader
    // checks the encoding and leaves lengths to verify_identity, so a person that reads is not yet
    // a verified one.
    auto zeros = read_person_json(with(signed_person(), "identitySignature", "AAAA").dump());
    ASSERT_TRUE(zeros);
    EXPECT_EQ(vault::encode_hex(zeros->identity_signature), "000000");

    // The answer may be an array of one value or an object with unknown members such as x, but a
    // second JSON value after it is refused.
    EXPECT_TRUE(read_person_response("[" + text + "]"));
    EXPECT_TRUE(read_person_response(R"({"x":1,"person":)" + text + "}"));
    EXPECT_FALSE(read_person_response(R"({"person":)" + text + "} {}"));
    EXPECT_FALSE(read_person_response("{}"));
}

TEST(VerifyIdentity, KeysThatBelongTogetherOnly) {
    auto verified = verify_identity(*read_person_json(signed_person().dump()));
    ASSERT_TRUE(verified) << verified.error().debug();
    EXPECT_EQ(verified->id, person_id);
    EXPECT_EQ(verified->email, "Bea@Example.test");  // as the server sent it
    EXPECT_EQ(verified->identity_epoch, 3u);
    EXPECT_EQ(verified->signing_public_key, key_of(1).public_key());
    EXPECT_EQ(verified->name, "Bea");
    EXPECT_EQ(verified->avatar_version, 2u);

    const std::string key = signed_person()["signingPublicKey"];
    // Raw bytes let the 63-byte row drop one byte and encode again. Cutting one of the 86
    // characters would leave 85, a length no byte string encodes to, and the reader would refuse
    // it first.
    const vault::Bytes signature =
        *vault::decode_base64url(signed_person()["identitySignature"].get<std::string>());
    struct Row {
        const char* name;
        Json person;
    };
    // The first three rows have a wrong length. The others have the right lengths but a statement
    // that doesn't match: epoch 2 signed with epoch 3 in the record, an id swapped after signing,
    // and a signature by key_of(2) beside the public key of key_of(1).
    const std::vector<Row> rows = {
        {"a 31-byte signing key",
         with(signed_person(), "signingPublicKey", vault::encode_base64url(vault::Bytes(31, 1)))},
        {"a 33-byte encryption key", with(signed_person(), "encryptionPublicKey",
                                          vault::encode_base64url(vault::Bytes(33, 1)))},
        {"a 63-byte signature",
         with(signed_person(), "identitySignature",
              vault::encode_base64url(vault::ByteView(signature).first(63)))},
        {"a statement over another epoch", signed_person(3, 2)},
        {"another id", with(signed_person(), "id", "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9")},
        {"signed by another key", signed_person(3, 3, 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto person = read_person_json(row.person.dump());
        // Reading has to succeed first, or a badly encoded row would count as refused without
        // verify_identity running.
        ASSERT_TRUE(person) << person.error().text();
        auto checked = verify_identity(std::move(*person));
        ASSERT_FALSE(checked);
        EXPECT_TRUE(checked.error().is<ClientError::InvalidResponse>());
    }
}

TEST(NormalizeEmail, TrimsWhiteSpaceAndLowersCase) {
    struct Row {
        const char* input;
        const char* expected;
    };
    // Trimming and lowering reach beyond ASCII: U+3000 and U+00A0 are removed like tab and
    // newline, and U+00C5 becomes U+00E5.
    const std::vector<Row> rows = {
        {"  Bob@Example.COM\u3000", "bob@example.com"},
        {"\u00C5SA@X", "\u00E5sa@x"},
        {"\u200Bbob@x", "\u200Bbob@x"},  // ZERO WIDTH SPACE is not White_Space
        {"\t\n A@B \u00A0", "a@b"},
        {"\u0130@x", "i\u0307@x"},  // full case mapping: one character becomes two
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(normalize_email(row.input), row.expected);
    }
}

// Python's str.strip() and str.lower() over the table of tools/api-fixture/emails.py
// (data/python_email_fixture.json): White_Space, full case mapping and the final sigma.
TEST(NormalizeEmail, AgreesWithPythonOnItsTable) {
    std::ifstream in(VORLAMEN_SYNC_TEST_DATA_DIR "/python_email_fixture.json");
    std::stringstream text;
    text << in.rdbuf();
    // The third argument turns exceptions off. A missing or malformed file gives a discarded
    // value, which is not an object, so the next assertion fails and nothing is thrown.
    const nlohmann::json fixture = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(fixture.is_object());
    // With an empty table the loop would compare nothing and the test would pass.
    ASSERT_FALSE(fixture["rows"].empty());
    for (const auto& row : fixture["rows"]) {
        const std::string input = row["input"].get<std::string>();
        SCOPED_TRACE(input);
        EXPECT_EQ(normalize_email(input), row["normalized"].get<std::string>());
    }
}

// A space is written as +, so a real + must become %2B or it would be read back as a space.
// Escaping & and = keeps the address inside one parameter; otherwise x@y&email=z would add a
// second. Case is kept, so normalizing is a separate step.
TEST(LookupPath, TheAddressIsFormEncodedAsGiven) {
    EXPECT_EQ(lookup_path("a b@x"), "v1/users/lookup?email=a+b%40x");
    EXPECT_EQ(lookup_path("A+b@x"), "v1/users/lookup?email=A%2Bb%40x");
    EXPECT_EQ(lookup_path("x@y&email=z"), "v1/users/lookup?email=x%40y%26email%3Dz");
}

TEST(InvitationRecords, SevenValuesSpacesAndInviters) {
    const Json space = {{"id", "11111111-2222-4333-8444-555555555555"},
                        {"name", "Home"},
                        {"keyEpoch", 2},
                        {"publicKey", "AAAA"}};
    const Json invitation = {{"id", "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"},
                             {"email", "ana@example.test"},
                             {"role", "admin"},
                             {"space", space},
                             {"invitedBy", signed_person()},
                             {"signature", "AAAA"},
                             {"expiresAt", "2030-01-01T00:00:00Z"},
                             {"note", {{"a", 1}}}};
    auto read = read_invitations_json(Json{{"invitations", Json::array({invitation})}}.dump());
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read->invitations.size(), 1u);
    EXPECT_EQ(read->invitations[0].space.name, "Home");
    EXPECT_EQ(read->invitations[0].invited_by.email, "Bea@Example.test");
    EXPECT_TRUE(read_invitations_json(R"({"invitations":[]})")->invitations.empty());
    EXPECT_TRUE(read_invitations_json("[[]]"));

    // A space may also come as an array of its four values, in the order id, name, keyEpoch,
    // publicKey; a person may not.
    Json space_array = invitation;
    space_array["space"] = Json::array({space["id"], "Home", 2, "AAAA"});
    EXPECT_TRUE(read_invitations_json(Json{{"invitations", Json::array({space_array})}}.dump()));
    Json no_space_id = invitation;
    no_space_id["space"].erase("id");
    Json no_expiry = invitation;
    no_expiry.erase("expiresAt");
    // Unlike an empty list, a missing or null one is refused. One bad invitation refuses the whole
    // answer, even if the fault lies in the space or person inside it.
    for (const std::string& text :
         {std::string("{}"), std::string(R"({"invitations":null})"),
          Json{{"invitations", Json::array({no_expiry})}}.dump(),
          Json{{"invitations", Json::array({no_space_id})}}.dump(),
          Json{{"invitations", Json::array({with(invitation, "invitedBy", nullptr)})}}.dump()}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(read_invitations_json(text));
    }
}

TEST(InvitationRecords, BackupInvitationResponseAndBody) {
    const Json invitation = {{"id", "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"},
                             {"itemId", "11111111-2222-4333-8444-555555555555"},
                             {"email", "keeper@example.test"},
                             {"signature", "AAAA"},
                             {"sentAt", "2024-01-01T00:00:00Z"}};
    EXPECT_TRUE(
        read_backup_invitation_response(Json{{"invitation", invitation}, {"other", true}}.dump()));
    EXPECT_TRUE(read_backup_invitation_response(Json::array({invitation}).dump()));
    EXPECT_FALSE(read_backup_invitation_response(R"({"other":true})"));
    // The two copies are identical, so repeating the member is refused in itself, not only when
    // the values disagree.
    EXPECT_FALSE(read_backup_invitation_response(R"({"invitation":)" + invitation.dump() +
                                                 R"(,"invitation":)" + invitation.dump() + "}"));

    // This byte repeated encodes to groups of -_v7, so the text contains both characters in which
    // base64url differs from plain base64.
    vault::Signature signature{};
    signature.fill(0xFB);
    const Json body =
        backup_invitation_body(person_id, "keeper@example.test", signature, BackupPurpose::Share);
    EXPECT_EQ(body.dump(), R"({"id":"6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b",)"
                           R"("email":"keeper@example.test","signature":")" +
                               vault::encode_base64url(signature) + R"(","purpose":"share"})");
    // 64 bytes make 21 groups of three, or 84 characters, plus 2 characters for the last byte.
    // Padding would give 88.
    EXPECT_EQ(body["signature"].get<std::string>().size(), 86u);
    EXPECT_EQ(backup_invitation_body(person_id, "k", signature, BackupPurpose::Backup)["purpose"],
              "backup");
}

}  // namespace
}  // namespace vorlamen::sync
