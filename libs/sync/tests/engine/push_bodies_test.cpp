/*
 * Pins the exact JSON text of push bodies, so member order, left-out members and byte encodings
 * are compared as written text and not as parsed values. The tests fill push structs by hand with
 * tiny byte strings, serialize them and compare the result with text put together from shared
 * fragments. No signature here is real: they are repeated bytes whose encoding is easy to predict.
 * A push is reused and extended within a test, so later expectations also depend on fields set
 * earlier.
 */
#include "sync/engine/push_bodies.h"

#include <string>

#include <gtest/gtest.h>

namespace vorlamen::sync {
namespace {

vault::Signature signature_of(std::uint8_t byte) {
    vault::Signature signature{};
    signature.fill(byte);
    return signature;
}

// 64 bytes of 0xff and of 0x00 in base64url: 86 characters, no padding.
const std::string sig_ff = std::string(85, '_') + "w";
// 64 bytes are 512 bits: 85 characters carry 510 of them, and the 86th carries the last two
// followed by four zero bits. For 0xff that is 110000, or 48, which is "w"; for 0x00 it is "A"
// like the rest.
const std::string sig_00 = std::string(86, 'A');

// The order checks rest on ordered_json, which dumps members in insertion order; plain
// nlohmann::json would sort them by key.
std::string dump(const nlohmann::ordered_json& body) {
    return body.dump();
}

TEST(PushBodiesTest, PutBodiesKeepTheirMemberOrder) {
    PreparedPush push;
    push.base_version = 0;
    push.version = 1;
    push.key_epoch = 1;
    push.ciphertext = {0xfb, 0xff};  // "-_8": URL-safe, no "="
    push.signature = signature_of(0xff);
    // The initializer has the wrapped key before the epoch, while the expected JSON has
    // granteeKeyEpoch first.
    push.owner_access = vault::ItemGrant{{1, 2, 3, 4}, 5, signature_of(0)};
    const std::string grant =
        R"({"granteeKeyEpoch":5,"wrappedKey":"AQIDBA","signature":")" + sig_00 + R"("})";
    // Left without its closing brace, so that each expectation can append its optional members and
    // close the object itself.
    const std::string lead = R"({"baseVersion":0,"version":1,"keyEpoch":1,"ciphertext":"-_8",)"
                             R"("signature":")" +
                             sig_ff + R"(")";
    EXPECT_EQ(dump(write_item_owner_fields(push)), lead + R"(,"ownerAccess":)" + grant + "}");

    push.destination = vault::IdBytes{0xab, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 1};
    push.creator_access = vault::ItemGrant{{9}, 2, signature_of(0)};
    EXPECT_EQ(dump(write_item_owner_fields(push)),
              lead + R"(,"ownerAccess":)" + grant +
                  R"(,"owner":{"type":"space","id":"ab000000-0000-4000-8000-000000000001"})"
                  R"(,"creatorAccess":{"granteeKeyEpoch":2,"wrappedKey":"CQ","signature":")" +
                  sig_00 + R"("}})");

    // With no grant, destination or previous owner data set, those members must be absent and not
    // null. The conflict has its own base version, 6, beside the body's 7.
    PreparedPush edit;
    edit.base_version = 7;
    edit.version = 8;
    edit.key_epoch = 2;
    edit.ciphertext = {1};
    edit.signature = signature_of(0);
    edit.conflict = SealedConflict{{2, 3}, 6, signature_of(0xff)};
    EXPECT_EQ(dump(write_item_owner_fields(edit)),
              R"({"baseVersion":7,"version":8,"keyEpoch":2,"ciphertext":"AQ","signature":")" +
                  sig_00 + R"(","conflict":{"baseVersion":6,"ciphertext":"AgM","signature":")" +
                  sig_ff + R"("}})");
}

TEST(PushBodiesTest, RekeyBodiesListAccessHistoryAndPrevious) {
    RekeyedPush push;
    push.base_version = 3;
    push.version = 4;
    push.key_epoch = 2;
    push.ciphertext = {1};
    push.signature = signature_of(0);
    push.previous = {{7}, signature_of(0), std::nullopt};
    const std::string lead =
        R"({"baseVersion":3,"version":4,"keyEpoch":2,"ciphertext":"AQ","signature":")" + sig_00 +
        R"(")";
    const std::string previous =
        R"("previous":{"ciphertext":"Bw","signature":")" + sig_00 + R"("}})";
    // Empty access and history lists are still written as [], unlike the optional members, which
    // vanish. The previous body has no id here, so it has no "id" member either.
    EXPECT_EQ(dump(write_item_push_body(push)), lead + R"(,"access":[],"history":[],)" + previous);

    const vault::IdBytes id{0x10, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 2};
    // Of the two numbers, only the 4 appears in the entry, as granteeKeyEpoch; the 2 equals the
    // push's key epoch, which the body states once.
    push.access.push_back({{vault::ItemGrantee::Kind::Group, id},
                           vault::ItemPermission::View,
                           2,
                           4,
                           {5},
                           signature_of(0)});
    push.access.push_back({{vault::ItemGrantee::Kind::Space, id},
                           vault::ItemPermission::Manage,
                           2,
                           1,
                           {6},
                           signature_of(0)});
    push.history.push_back({{8}, signature_of(0), id});
    const std::string id_text = "10000000-0000-4000-8000-000000000002";
    EXPECT_EQ(dump(write_item_push_body(push)),
              lead + R"(,"access":[{"granteeType":"group","granteeId":")" + id_text +
                  R"(","permission":"view","granteeKeyEpoch":4,"wrappedKey":"BQ","signature":")" +
                  sig_00 + R"("},{"granteeType":"space","granteeId":")" + id_text +
                  R"(","permission":"manage","granteeKeyEpoch":1,"wrappedKey":"Bg","signature":")" +
                  sig_00 + R"("}],"history":[{"ciphertext":"CA","signature":")" + sig_00 +
                  R"(","id":")" + id_text + R"("}],)" + previous);
}

}  // namespace
}  // namespace vorlamen::sync
