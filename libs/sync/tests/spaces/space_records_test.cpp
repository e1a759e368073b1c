/*
 * Checks the readers that turn server text into space records, and the pure functions that map or
 * filter those records, without a server or a vault. Small builders assemble JSON text around one
 * shared id, so that a case can spoil a single piece of an otherwise good answer. The readers are
 * strict about structure and refuse the whole answer on a repeated key, a wrong type or trailing
 * text. Role names pass through them as plain text and are judged later, in spaces_from_list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/spaces/account_reads.h"
#include "sync/spaces/space_records.h"
#include "sync/spaces/spaces.h"

namespace vorlamen::sync {
namespace {

// One id stands for spaces, people and items alike, as no check here needs them to differ.
constexpr std::string_view id1 = "00000000-0000-4000-8000-000000000001";

// Gives the fields without the surrounding braces, so `extra` must be empty or begin with a comma.
std::string person_keys(std::string_view extra = "") {
    return std::string(R"("id":")") + std::string(id1) +
           R"(","email":"p@example.test","identityEpoch":1,"encryptionPublicKey":"AAAA",)"
           R"("signingPublicKey":"AAAA","identitySignature":"AAAA")" +
           std::string(extra);
}

// `member_extra` lands inside the member and `tail` just before the last brace. A tail of `,"x":1}
// {` therefore closes the answer early and leaves a second object behind it.
std::string detail_with_member(std::string_view member_extra, std::string_view tail = "") {
    return R"({"space":{"id":")" + std::string(id1) +
           R"(","name":"S","role":"admin","keyEpoch":1,"publicKey":"AAAA",)"
           R"("publicKeySignature":"AAAA","signedBy":")" +
           std::string(id1) + R"("},"members":[{)" + person_keys() + std::string(member_extra) +
           R"(}],"groups":[],"invitations":[])" + std::string(tail) + "}";
}

// A member's encryption key written as `key`.
std::string with_encryption_key(std::string_view key) {
    std::string text = detail_with_member(R"(,"role":"member")");
    const std::string written = R"("encryptionPublicKey":"AAAA")";
    // The pattern occurs once, in the member; the space's own field is called "publicKey" and is
    // left alone.
    text.replace(text.find(written), written.size(),
                 R"("encryptionPublicKey":")" + std::string(key) + "\"");
    return text;
}

TEST(SpaceRecords, SpaceListReadsSummariesAndOwners) {
    // The member counts are 0 and the largest 32-bit value. The unknown "createdAt" and the
    // owner's extra "role" are skipped, and a null plan is accepted.
    auto list = read_space_list_json(
        R"({"spaces":[{"id":")" + std::string(id1) +
        R"(","name":"Home","role":"Admin","members":0,"createdAt":"x","plan":null,)"
        R"("owner":{"id":")" +
        std::string(id1) +
        R"(","email":"o@example.test","role":"x","name":"O"}},)"
        R"({"id":")" +
        std::string(id1) + R"(","name":"Work","role":"owner","members":4294967295}]})");
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list->spaces.size(), 2u);
    EXPECT_EQ(list->spaces[0].role, "Admin");
    EXPECT_EQ(list->spaces[0].owner->profile.name, "O");
    EXPECT_FALSE(list->spaces[1].owner);
    EXPECT_EQ(list->spaces[1].members, 4294967295u);
    EXPECT_TRUE(read_space_list_json(R"({"spaces":[]})"));
    // Array form of the list.
    EXPECT_TRUE(read_space_list_json(R"([[]])"));
}

TEST(SpaceRecords, RefusesMalformedAnswersWhole) {
    // The closing brace is left off so that each case can add fields before it.
    const std::string summary = R"({"id":")" + std::string(id1) + R"(","name":"H","role":"member")";
    struct Case {
        const char* name;
        std::string text;
    };
    // 4294967296 is one more than a 32-bit count can hold, and is refused rather than wrapped
    // round to 0.
    const Case lists[] = {
        {"empty object", "{}"},
        {"no members", R"({"spaces":[)" + summary + "}]}"},
        {"members too large", R"({"spaces":[)" + summary + R"(,"members":4294967296}]})"},
        {"owner without email", R"({"spaces":[)" + summary + R"(,"members":1,"owner":{"id":")" +
                                    std::string(id1) + R"("}}]})"},
        {"trailing value", R"({"spaces":[]} {})"},
        {"repeated key", R"({"spaces":[],"spaces":[]})"},
    };
    for (const Case& c : lists) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read_space_list_json(c.text));
    }
    // Keys must be base64url without padding, a flag such as "confirmed" may be absent but not
    // null, and a repeated key counts even where its value would be skipped.
    const Case details[] = {
        {"padded key", with_encryption_key("AA==")},
        {"plus in base64", with_encryption_key("AA+A")},
        {"confirmed null", detail_with_member(R"(,"role":"member","confirmed":null)")},
        {"deleted null", detail_with_member(R"(,"role":"member","deleted":null)")},
        {"no role", detail_with_member("")},
        {"repeated email", detail_with_member(R"(,"role":"member","email":"x")")},
        {"trailing value", detail_with_member(R"(,"role":"member")", R"(,"x":1} {)")},
        {"no invitations",
         R"({"space":{"id":")" + std::string(id1) + R"("},"members":[],"groups":[]})"},
        {"negative avatar version", detail_with_member(R"(,"role":"member","avatarVersion":-1)")},
        {"member as array", R"({"space":{},"members":[[]],"groups":[],"invitations":[]})"},
        {"an unknown key twice", detail_with_member(R"(,"role":"member")", R"(,"x":1,"x":2)")},
        {"a key twice in a skipped value",
         detail_with_member(R"(,"role":"member","x":{"y":1,"y":1})")},
    };
    for (const Case& c : details) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read_space_detail_json(c.text));
    }
    EXPECT_FALSE(read_outside_list_json(R"({})"));
    EXPECT_TRUE(read_outside_list_json(R"({"outside":[],"x":1})"));
    EXPECT_FALSE(read_outside_list_json(R"({"outside":[],"x":1,"x":1})"));
    EXPECT_FALSE(read_outside_list_json(R"({"outside":[{"person":{)" + person_keys() +
                                        R"(},"items":[{"itemId":")" + std::string(id1) +
                                        R"("}]}]})"));
    EXPECT_FALSE(read_listed_items_json(R"({"items":[{"itemId":")" + std::string(id1) +
                                        R"(","keyEpoch":1.5,"permission":"view"}]})"));
    EXPECT_FALSE(read_listed_items_json(""));
}

TEST(SpaceRecords, SpaceDetailReadsMembersWithTheirDefaults) {
    auto detail = read_space_detail_json(
        detail_with_member(R"(,"role":"member","member":null,"name":"P","avatarVersion":3,"x":[])",
                           R"(,"everyone":null)"));
    ASSERT_TRUE(detail) << detail.error().message;
    ASSERT_EQ(detail->members.size(), 1u);
    const MemberJson& member = detail->members.front();
    EXPECT_EQ(member.role, "member");
    EXPECT_FALSE(member.confirmed);
    EXPECT_FALSE(member.needs_space_key);
    EXPECT_EQ(member.person.profile.name, "P");
    EXPECT_EQ(member.person.profile.avatar_version, 3u);
    EXPECT_FALSE(detail->everyone);
    // Three characters are a valid unpadded ending: they carry 18 bits, which is two bytes and two
    // spare bits.
    EXPECT_TRUE(read_space_detail_json(with_encryption_key("AAA")));

    auto listed =
        read_listed_items_json(R"({"items":[{"itemId":")" + std::string(id1) +
                               R"(","keyEpoch":18446744073709551615,"permission":"fill"}]})");
    ASSERT_TRUE(listed);
    // This is the largest 64-bit value; reading the number as a double on the way would change it.
    EXPECT_EQ(listed->items.front().key_epoch, 18446744073709551615u);
}

TEST(SpaceList, RolesAreExactAndOnlyFamilyIsAFamilySpace) {
    SpaceListJson list;
    const SpaceOwner owner{{2}, "o@example.test", {"Olga", 4}};
    list.spaces.push_back({{1}, "Home", "owner", 3, "family", owner});
    list.spaces.push_back({{3}, "Work", "admin", 1, "business", std::nullopt});
    list.spaces.push_back({{4}, "Club", "member", 1, std::nullopt, std::nullopt});
    auto spaces = spaces_from_list(list);
    ASSERT_TRUE(spaces);
    EXPECT_EQ(spaces->at(0), (Space{{1}, "Home", 3, owner, vault::SpaceRole::Owner, true}));
    EXPECT_EQ(spaces->at(1).owner, std::nullopt);
    EXPECT_EQ(spaces->at(1).role, vault::SpaceRole::Admin);
    EXPECT_FALSE(spaces->at(1).family);
    EXPECT_FALSE(spaces->at(2).family);
    // A single role that is not spelled exactly fails the list, together with the three good
    // spaces before it.
    list.spaces.push_back({{5}, "Odd", "Admin", 1, std::nullopt, std::nullopt});
    EXPECT_EQ(spaces_from_list(list).error(), ClientError(ClientError::InvalidResponse{}));
}

TEST(SpaceMembers, OtherFlaggedMembersAreTheAdminsAndOwnersLeft) {
    const auto member = [](std::uint8_t id, vault::SpaceRole role) {
        SpaceMember made;
        made.user_id = {id};
        made.role = role;
        return made;
    };
    const std::vector<SpaceMember> members{member(1, vault::SpaceRole::Owner),
                                           member(2, vault::SpaceRole::Member),
                                           member(3, vault::SpaceRole::Admin)};
    // Leaving out user 1, the owner, leaves only the admin, user 3. With nobody left out both are
    // returned, and the plain member is in neither result.
    const vault::IdBytes a{1};
    const auto flagged = other_flagged_members(members, std::span(&a, 1));
    ASSERT_EQ(flagged.size(), 1u);
    EXPECT_EQ(flagged.front().user_id, vault::IdBytes{3});
    EXPECT_EQ(other_flagged_members(members, {}).size(), 2u);
}

TEST(AccountReads, PicturesArePngOrJpegByTheirSignature) {
    // A PNG needs its full eight-byte signature, so seven bytes are refused; for a JPEG the two
    // bytes FF D8 are enough.
    const std::vector<std::uint8_t> png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1};
    const std::vector<std::uint8_t> jpeg{0xFF, 0xD8};
    const std::vector<std::uint8_t> short_png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A};
    EXPECT_TRUE(looks_like_picture(png));
    EXPECT_TRUE(looks_like_picture(jpeg));
    EXPECT_FALSE(looks_like_picture(short_png));
    EXPECT_FALSE(looks_like_picture({}));
    // Only the first byte of the id is given and the others are zero, hence the path starting with
    // "ab".
    EXPECT_EQ(avatar_path({0xAB}, 7), "v1/users/ab000000-0000-0000-0000-000000000000/avatar?v=7");
}

}  // namespace
}  // namespace vorlamen::sync
