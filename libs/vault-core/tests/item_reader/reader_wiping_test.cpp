// What a failed read leaves behind: every secret buffer it allocated is released, and released
// with zeros over its whole capacity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reader_test_support.h"
#include "vault/item_reader/item_reader.h"
#include "vault/testing/secret_allocator.h"

namespace vorlamen::vault {
namespace {

using testing::content_of;
using testing::item_with_content;
using testing::login_with;
using testing::note_with;

// While alive, follows every block of the secret types: how many were handed out, how many came
// back, whether each came back zeroed, and the largest capacity seen.
class SecretBlocks {
  public:
    // Installs the counting pair and keeps the former one for the destructor. Create it before the
    // reading to be measured: a block handed out earlier but released while it lives would be
    // counted as returned only, and live() would wrap around. Keep one at a time, since self()
    // holds a single pointer.
    SecretBlocks() : previous_(testing::set_secret_allocator({allocate, release})) {
        self() = this;
    }
    SecretBlocks(const SecretBlocks&) = delete;
    SecretBlocks& operator=(const SecretBlocks&) = delete;
    ~SecretBlocks() {
        testing::set_secret_allocator(previous_);
        self() = nullptr;
    }

    std::size_t live() const { return allocated_ - released_; }
    std::size_t released() const { return released_; }
    // Also true when nothing was released, so the tests pair it with a check on live() or on the
    // largest capacity.
    bool all_zeroed() const { return all_zeroed_; }
    std::size_t largest_released() const { return largest_; }

  private:
    // The allocator functions are static and get no context argument, so they find the current
    // counter through this pointer.
    static SecretBlocks*& self() {
        static SecretBlocks* current = nullptr;
        return current;
    }
    static void* allocate(std::size_t bytes) {
        if (self() != nullptr) {
            ++self()->allocated_;
        }
        // malloc may return null for a size of zero, which would look like a failed allocation, so
        // one byte is requested then.
        return std::malloc(bytes == 0 ? 1 : bytes);
    }
    // Scans the whole capacity, not just the part in use, so leftovers of a longer earlier text
    // count too. The scan has to come before the free, after which the block may not be read.
    static void release(std::uint8_t* block, std::size_t capacity) {
        if (SecretBlocks* blocks = self()) {
            ++blocks->released_;
            blocks->largest_ = std::max(blocks->largest_, capacity);
            // Once false it stays false, so one block with leftovers is enough to fail the test.
            blocks->all_zeroed_ =
                blocks->all_zeroed_ &&
                std::all_of(block, block + capacity, [](std::uint8_t b) { return b == 0; });
        }
        std::free(block);
    }

    testing::SecretAllocator previous_;
    std::size_t allocated_ = 0;
    std::size_t released_ = 0;
    std::size_t largest_ = 0;
    bool all_zeroed_ = true;
};

// Long enough that only the buffer that held it has this capacity or more.
const std::string marker(200, 'S');
// 268 characters are 67 groups of 4, which decode to 201 bytes without padding. That is above
// marker's 200, so one size check serves both secrets.
const std::string marker_b64(268, 'U');  // base64url of 201 bytes 0x52 0x94 0xA5...

struct Row {
    const char* name;
    std::string text;
    ReadErrorKind kind;
    // Set for malformed or trailing text, which parse_json_value refuses before there is a value
    // to read, and for the repeated field, which is tested on the text path only.
    bool text_path_only = false;
};

// The rows place a long secret ahead of the fault, so the reader already holds it when the reading
// fails. The fault sits at different depths: the same record, a later list element, a later
// member, or after the whole item.
TEST(ReaderWiping, AFailedReadReleasesEverySecretZeroed) {
    const std::string passkey_ok = R"({"credential_id":"","rp_id":"r","user_handle":"",)"
                                   R"("private_key":")" +
                                   marker_b64 + R"(","created_at":1})";
    const Row rows[] = {
        {"card number, then security code fails",
         item_with_content(content_of(
             "credit_card", R"("number":")" + marker + R"(","pin":"1","security_code":5)")),
         ReadErrorKind::WrongType},
        {"notes and field values, then content fails",
         R"({"notes":")" + marker + R"(","fields":[{"label":"l","value":")" + marker +
             R"("}],"content":{"kind":"login","password":null}})",
         ReadErrorKind::WrongType},
        {"first passkey's key, then the second fails",
         login_with(R"("passkeys":[)" + passkey_ok + R"(,{"private_key":"x="}])"),
         ReadErrorKind::BadTextForm},
        {"passkey key, then created_at missing",
         login_with(R"("passkeys":[{"credential_id":"","rp_id":"r","user_handle":"",)"
                    R"("private_key":")" +
                    marker_b64 + R"("}])"),
         ReadErrorKind::MissingField},
        {"TOTP secret text that is not base64url",
         login_with(R"("totp":{"secret":")" + marker + R"(="})"), ReadErrorKind::BadTextForm},
        {"TOTP secret decoded, then digits fail",
         login_with(R"("totp":{"secret":")" + marker_b64 + R"(","digits":9})"),
         ReadErrorKind::ValueCheck},
        {"password held while the kind is unlisted",
         item_with_content(R"({"password":")" + marker + R"(","kind":"nope"})"),
         ReadErrorKind::UnlistedName},
        {"password held while the content is malformed",
         item_with_content(R"({"kind":"login","password":")" + marker + R"(",)"),
         ReadErrorKind::SyntaxError, true},
        {"password read, then urls fail",
         login_with(R"("password":")" + marker + R"(","urls":null)"), ReadErrorKind::WrongType},
        {"third custom field repeats its kind",
         note_with(R"("fields":[{"label":"a","value":")" + marker +
                   R"("},{"label":"b","value":"second"},{"label":"c","value":"third",)"
                   R"("kind":"text","kind":"url"}])"),
         ReadErrorKind::DuplicateField, true},
        {"two previous passwords, then the third fails",
         login_with(R"("previous_passwords":[{"password":")" + marker +
                    R"(","replaced_at":1},{"password":"p2","replaced_at":2},{"password":"p3"}])"),
         ReadErrorKind::MissingField},
        {"tax id read, then address fails",
         item_with_content(
             content_of("identity", R"("tax_id":")" + marker + R"(","address":null)")),
         ReadErrorKind::WrongType},
        {"whole item read, then trailing text", note_with(R"("notes":")" + marker + R"(")") + "x",
         ReadErrorKind::TrailingText, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool text_path : {true, false}) {
            if (!text_path && row.text_path_only) {
                continue;
            }
            SCOPED_TRACE(text_path ? "text path" : "value path");
            // Created before the parse, so blocks handed out while the value is built are counted
            // too.
            SecretBlocks blocks;
            std::optional<JsonValue> value;
            if (!text_path) {
                auto parsed = parse_json_value(row.text);
                ASSERT_TRUE(parsed.has_value()) << parsed.error().debug();
                value = std::move(*parsed);
            }
            auto item = text_path ? read_item_json(row.text) : read_item_value(std::move(*value));
            ASSERT_FALSE(item.has_value());
            EXPECT_EQ(item.error().kind, row.kind) << item.error().debug();
            // Drops what is left of the moved-from value before the count, so that a buffer it
            // still owns cannot appear as live. The item is still in scope and holds only its
            // error, so a count of 0 also shows that the error keeps no secret block.
            value.reset();
            EXPECT_EQ(blocks.live(), 0U);
            EXPECT_TRUE(blocks.all_zeroed());
            // Proves that the long secret really went through a tracked buffer. Without it the two
            // checks above would also pass for a reading that allocated nothing.
            EXPECT_GE(blocks.largest_released(), marker.size());
        }
    }
}

TEST(ReaderWiping, DiscardingAReadItemLeavesZeros) {
    const std::string text = login_with(
        R"("username":"u","password":")" + marker +
        R"(","urls":["https://a"],)"
        R"("passkeys":[{"credential_id":"QQ","rp_id":"r","user_handle":"QQ","private_key":")" +
        marker_b64 +
        R"(","created_at":1}],"previous_passwords":[{"password":"old",)"
        R"("replaced_at":1}],"password_recipe":{"excluded":"0O"})");
    SecretBlocks blocks;
    {
        auto item = read_item_json(text);
        ASSERT_TRUE(item.has_value()) << item.error().debug();
        // Shows that the finished item owns tracked blocks, so the 0 after the scope means they
        // were released and not that none existed.
        EXPECT_GT(blocks.live(), 0U);
    }
    EXPECT_EQ(blocks.live(), 0U);
    EXPECT_TRUE(blocks.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::vault
