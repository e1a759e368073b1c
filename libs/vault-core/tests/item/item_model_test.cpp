/*
 * Exercises the vault's item types: name lookups, the limits on TOTP parameters, deep copies,
 * equality, and what is wiped or kept when an item is zeroized or dropped. The wiping tests share
 * one pattern: install a ReleaseRecorder, build secrets, note each block's address and capacity as
 * a Buffer, let the secrets go, then look up every Buffer among the recorded releases. The
 * recorder swaps the shared secret allocator and keeps its list in a static, so it is declared
 * before the first secret and destroyed after the last. Sample items supply the data, and several
 * checks rely on their exact shape.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vault/item/item.h"
#include "vault/testing/sample_items.h"
#include "vault/testing/secret_allocator.h"

namespace vorlamen::vault {
namespace {

using testing::text;

// Every field's key gives its number; anything else, however close, gives the field count.
template <class Record>
void expect_field_index_matches_keys(const std::vector<std::string_view>& keys) {
    // An assertion here leaves only this helper, so the calling test still goes on to its next
    // record type. It also catches a field added to the record but not to the test's key list.
    ASSERT_EQ(keys.size(), Record::field_count);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(Record::field_index(keys[i]), i);
        // The lookup accepts text and raw bytes, and both forms have to agree on hits as well as
        // misses.
        EXPECT_EQ(Record::field_index(as_bytes(keys[i])), i);

        // Four near misses are built from each key. For "pin" they are "Pin", "pins", "pi" and "
        // pin", so a lookup that folds case, trims or compares prefixes fails. The keys have to be
        // non-empty and start with a lowercase ASCII letter for this to work, and no near miss may
        // equal another key of the same record.
        std::string upper(keys[i]);
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        std::string longer = std::string(keys[i]) + "s";
        std::string shorter(keys[i].substr(0, keys[i].size() - 1));
        std::string padded = " " + std::string(keys[i]);
        for (const std::string& other : {upper, longer, shorter, padded}) {
            EXPECT_EQ(Record::field_index(other), Record::field_count) << other;
            EXPECT_EQ(Record::field_index(as_bytes(other)), Record::field_count) << other;
        }
    }
    EXPECT_EQ(Record::field_index(""), Record::field_count);
}

// The position in each list is the expected index, so the order matters as much as the spelling:
// for CreditCard, "issuer" must give 0 and "pin" 5, while an unknown key gives 6.
TEST(ItemModel, FieldIndexFollowsEachRecordsFieldOrder) {
    expect_field_index_matches_keys<Login>({"username", "password", "urls", "totp", "passkeys",
                                            "sign_ins", "previous_passwords", "password_recipe"});
    expect_field_index_matches_keys<CreditCard>(
        {"issuer", "cardholder_name", "number", "expiry", "security_code", "pin"});
    expect_field_index_matches_keys<Identity>(
        {"entity", "first_name", "middle_name", "last_name", "email", "phone", "company", "tax_id",
         "address", "legal_name", "trade_name", "state_registration", "avatar"});
    expect_field_index_matches_keys<Address>(
        {"line1", "line2", "city", "region", "postal_code", "country"});
    expect_field_index_matches_keys<Passkey>({"credential_id", "rp_id", "user_handle", "user_name",
                                              "user_display_name", "private_key", "sign_count",
                                              "created_at"});
    expect_field_index_matches_keys<PasswordRecipe>({"style", "length", "lowercase", "uppercase",
                                                     "digits", "symbols", "avoid_ambiguous",
                                                     "excluded"});
}

TEST(ItemModel, EnumerationNamesInTheirOrder) {
    EXPECT_EQ(content_kind_name(ContentKind::Login), "login");
    EXPECT_EQ(content_kind_name(ContentKind::Wifi), "wifi");
    // Seven kinds, though the content reader knows eight stored names: a stored "sign_in" is
    // turned into a login and has no ContentKind of its own.
    EXPECT_EQ(content_kind_names.size(), 7u);
    EXPECT_EQ(field_kind_name(FieldKind::Concealed), "concealed");
    EXPECT_EQ(totp_algorithm_name(TotpAlgorithm::SHA512), "SHA512");
    EXPECT_EQ(identity_entity_name(IdentityEntity::Company), "company");
    EXPECT_EQ(wifi_security_name(WifiSecurity::Open), "open");
    EXPECT_EQ(password_style_name(PasswordStyle::EasyToType), "easy_to_type");
}

// Rows with several bad values fix the order of the checks. An empty secret with 9 digits and
// period 0 reports BadSecret; with a 20-byte secret the same digits and period report BadDigits.
// The accepted edges are 6 to 8 digits and periods of 1 to 600, so 601 is refused.
TEST(TotpRecord, MakeChecksSecretThenDigitsThenPeriod) {
    struct Row {
        std::string_view name;
        std::size_t secret_bytes;
        std::uint8_t digits;
        std::uint32_t period;
        std::optional<TotpParameterFailure> failure;
    };
    const Row rows[] = {
        {"usual", 20, 6, 30, std::nullopt},
        {"eight digits, 600 s", 1, 8, 600, std::nullopt},
        {"seven digits, 1 s", 64, 7, 1, std::nullopt},
        {"empty secret before everything", 0, 9, 0, TotpParameterFailure::BadSecret},
        {"five digits", 20, 5, 30, TotpParameterFailure::BadDigits},
        {"nine digits before a bad period", 20, 9, 0, TotpParameterFailure::BadDigits},
        {"zero digits", 20, 0, 30, TotpParameterFailure::BadDigits},
        {"period 0", 20, 6, 0, TotpParameterFailure::BadPeriod},
        {"period 601", 20, 6, 601, TotpParameterFailure::BadPeriod},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto record = TotpRecord::make(SecretBytes(row.secret_bytes), TotpAlgorithm::SHA256,
                                       row.digits, row.period);
        if (row.failure) {
            // Stops the test before error() is called on a result that holds a record, which would
            // be undefined behaviour.
            ASSERT_FALSE(record.has_value());
            EXPECT_EQ(record.error(), *row.failure);
        } else {
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(record->secret().size(), row.secret_bytes);
            EXPECT_EQ(record->algorithm(), TotpAlgorithm::SHA256);
            EXPECT_EQ(record->digits(), row.digits);
            EXPECT_EQ(record->period(), row.period);
        }
    }
}

// Covers the failures that the rows above never produce as well, namely NotOtpauthUri and
// UnsupportedAlgorithm.
TEST(TotpRecord, FailureTexts) {
    EXPECT_EQ(totp_parameter_failure_text(TotpParameterFailure::BadSecret),
              "the secret is empty or not valid base32");
    EXPECT_EQ(totp_parameter_failure_text(TotpParameterFailure::NotOtpauthUri),
              "not an otpauth://totp/ URI");
    EXPECT_EQ(totp_parameter_failure_text(TotpParameterFailure::UnsupportedAlgorithm),
              "unsupported algorithm (use SHA1, SHA256 or SHA512)");
    EXPECT_EQ(totp_parameter_failure_text(TotpParameterFailure::BadDigits),
              "codes must have 6 to 8 digits");
    EXPECT_EQ(totp_parameter_failure_text(TotpParameterFailure::BadPeriod),
              "the period must be between 1 and 600 seconds");
}

TEST(ItemModel, CopiesAreDeep) {
    const Item original = testing::sample_login();
    Item copy = original;
    ASSERT_EQ(copy, original);
    // Equal contents with different addresses show that each copy owns its own buffer. The
    // passkey's private key extends the check to a secret nested inside a list.
    EXPECT_NE(copy.title.data(), original.title.data());
    EXPECT_NE(copy.content.login()->password.data(), original.content.login()->password.data());
    EXPECT_NE(copy.content.login()->passkeys[0].private_key.data(),
              original.content.login()->passkeys[0].private_key.data());
    // Writes through the copy's own pointer. If the buffer were shared, both items would change
    // together and still compare equal. The sample password must be non-empty and not start with
    // 'X'.
    copy.content.login()->password.data()[0] = 'X';
    EXPECT_NE(copy, original);

    const Item identity = testing::sample_identity();
    Item identity_copy = identity;
    ASSERT_EQ(identity_copy, identity);
    // Compares the addresses of the two Identity objects themselves, not of a buffer inside them.
    EXPECT_NE(identity_copy.content.identity(), identity.content.identity());
    identity_copy.content.identity()->tax_id = text("other");
    EXPECT_NE(identity_copy, identity);
    // Copy assignment onto an item that already holds a different identity must replace it fully,
    // including the changed tax_id.
    identity_copy = identity;
    EXPECT_EQ(identity_copy, identity);
}

// Default content is a secure note. Two empty contents of different kinds are unequal, so the kind
// takes part in the comparison. Asking for a kind that is not held gives a null pointer, which the
// zeroize test below uses to choose its branch.
TEST(ItemModel, ContentKindsAndDefaults) {
    EXPECT_EQ(ItemContent().kind(), ContentKind::SecureNote);
    EXPECT_EQ(Item().content, ItemContent(SecureNote{}));
    EXPECT_NE(ItemContent(Login{}), ItemContent(SecureNote{}));
    EXPECT_EQ(ItemContent(Identity{}).kind(), ContentKind::Identity);
    EXPECT_EQ(ItemContent(AccountCode{}).kind(), ContentKind::Account);
    EXPECT_EQ(ItemContent(Wifi{}).login(), nullptr);
}

TEST(ItemModel, CardWithoutExpiryDiffersFromZeroExpiry) {
    const Item none = testing::card_with_expiry("22222222-3333-4444-9555-666666666667", {});
    Item zero = none;
    // A present expiry of 0/0 is still a value, so equality has to look at presence and not just
    // at the numbers.
    zero.content.credit_card()->expiry = CardExpiry{0, 0};
    EXPECT_NE(none, zero);
}

TEST(ItemModel, ZeroizeWipesSecretsAndKeepsTheRest) {
    for (const auto& sample : testing::sample_items()) {
        SCOPED_TRACE(sample.name);
        // Two separate make() calls instead of a copy, so each sample has to produce the same
        // values every time for the comparisons below to hold.
        const Item original = sample.make();
        Item item = sample.make();
        item.zeroize();

        EXPECT_EQ(item.id, original.id);
        EXPECT_EQ(item.created_at, original.created_at);
        EXPECT_EQ(item.updated_at, original.updated_at);
        EXPECT_EQ(item.archived_at, original.archived_at);
        EXPECT_EQ(item.site_icon, original.site_icon);
        EXPECT_TRUE(item.title.empty());
        EXPECT_TRUE(item.notes.empty());
        EXPECT_TRUE(item.tags.empty());
        EXPECT_TRUE(item.fields.empty());
        // The favorite mark is reset along with the texts, whereas the id, the timestamps and the
        // site icon above survive.
        EXPECT_FALSE(item.favorite);
        EXPECT_EQ(item.content.kind(), original.content.kind());

        // The accessors return null for other kinds, so a sample runs only the branch for its own
        // kind, and a secure note runs none.
        if (const Login* login = item.content.login()) {
            EXPECT_TRUE(login->username.empty() && login->password.empty());
            EXPECT_TRUE(login->urls.empty() && login->passkeys.empty());
            EXPECT_TRUE(login->sign_ins.empty() && login->previous_passwords.empty());
            EXPECT_FALSE(login->totp.has_value());
            // The recipe is the one part of a login that stays, so it is compared with the
            // original and not with an empty value.
            EXPECT_EQ(login->password_recipe, original.content.login()->password_recipe);
        }
        if (const CreditCard* card = item.content.credit_card()) {
            // Comparing with a whole default card also proves that the expiry is cleared, not just
            // the texts.
            EXPECT_EQ(*card, CreditCard{});
        }
        if (const Identity* identity = item.content.identity()) {
            // Only the entity outlives the wipe. Starting from a default Identity makes a leftover
            // in another field, such as the address or the avatar, fail the comparison.
            Identity expected;
            expected.entity = original.content.identity()->entity;
            EXPECT_EQ(*identity, expected);
        }
        if (const ApiKey* key = item.content.api_key()) {
            // The three leading fields are emptied, while the expiry time is kept.
            EXPECT_EQ(*key, (ApiKey{{}, {}, {}, original.content.api_key()->expires_at}));
        }
        if (const AccountCode* account = item.content.account()) {
            EXPECT_EQ(*account, AccountCode{});
        }
        if (const Wifi* wifi = item.content.wifi()) {
            EXPECT_EQ(*wifi, (Wifi{{}, {}, original.content.wifi()->security}));
        }
    }
}

TEST(ItemModel, PasskeyZeroizeClearsTheCounter) {
    // Copies the passkey out of a temporary item, which lives until the end of this statement, so
    // nothing dangles afterwards.
    Passkey passkey = testing::sample_login().content.login()->passkeys.at(0);
    passkey.zeroize();
    // The sign counter falls to 0 and created_at keeps the sample's 1700000000000. The values
    // stand in field order, so reordering Passkey's members means changing this line too.
    EXPECT_EQ(passkey, (Passkey{{}, {}, {}, {}, {}, {}, 0, 1700000000000}));
}

// Records every secret block handed back to the allocator, and whether it was zero throughout.
struct ReleaseRecorder {
    // By the time a record is read the block has been freed, so the pointer serves only for
    // comparison and must not be followed.
    struct Release {
        const std::uint8_t* block;
        std::size_t capacity;
        bool all_zero;
    };
    // The two hooks are static functions with no recorder object at hand, so the list is shared by
    // all recorders. Two of them alive at once would mix their records.
    static inline std::vector<Release> releases;

    static void* allocate(std::size_t bytes) { return std::malloc(bytes); }
    static void release(std::uint8_t* block, std::size_t capacity) {
        // The bytes are inspected before the free, as reading them later would be undefined. The
        // scan covers the capacity, so old bytes past the used length count as not wiped.
        releases.push_back(
            {block, capacity, std::all_of(block, block + capacity, [](auto b) { return b == 0; })});
        std::free(block);
    }

    // Keeps the former allocator for the destructor to put back, and starts with an empty list so
    // that releases from an earlier test cannot match.
    ReleaseRecorder() : previous_(testing::set_secret_allocator({allocate, release})) {
        releases.clear();
    }
    ~ReleaseRecorder() { testing::set_secret_allocator(previous_); }

    // Whether the block at `block` was released, wiped over `capacity` bytes.
    static bool released_wiped(const void* block, std::size_t capacity) {
        // An address can appear more than once, because malloc may hand out a freed block again. A
        // single record has to match in address, capacity and wiped state together.
        return std::any_of(releases.begin(), releases.end(), [&](const Release& r) {
            return r.block == block && r.capacity == capacity && r.all_zero;
        });
    }

  private:
    testing::SecretAllocator previous_;
};

// Taken while the secret is alive and compared after it is gone. It owns nothing, and the block
// pointer must not be read once the secret has been released.
struct Buffer {
    std::string_view what;
    const void* block;
    std::size_t capacity;
};

template <class S>
Buffer buffer_of(std::string_view what, const S& secret) {
    return {what, secret.data(), secret.capacity()};
}

// Strings with spare capacity, so a wipe of the used length alone would leave old bytes behind.
SecretString roomy(std::string_view value) {
    SecretString s;
    // Requests 48 bytes beyond the text, so "old" uses 3 of the 51 asked for. This comes before
    // the append, so the text goes straight into the larger block.
    s.reserve(value.size() + 48);
    s.append(value);
    return s;
}

TEST(ItemModel, DiscardingWipesEveryBufferOverItsWholeCapacity) {
    ReleaseRecorder recorder;
    std::vector<Buffer> buffers;
    PasswordRecipe recipe_before;
    {
        // The inner scope ends the item's life before the checks, while the recorder outside it is
        // still installed.
        Item item = testing::sample_login();
        Login& login = *item.content.login();
        item.title = roomy("title");
        login.password = roomy("password");
        login.urls.push_back(roomy("https://roomy.example"));
        login.previous_passwords[0].password = roomy("old");
        recipe_before = *login.password_recipe;

        // The addresses are noted after the last edit, since assigning a secret or growing a list
        // may put it in another block. The sample login has two URLs, which makes the one pushed
        // above index 2.
        buffers = {buffer_of("title", item.title),
                   buffer_of("notes", item.notes),
                   buffer_of("tag", item.tags[0]),
                   buffer_of("field label", item.fields[0].label),
                   buffer_of("field value", item.fields[0].value),
                   buffer_of("username", login.username),
                   buffer_of("password", login.password),
                   buffer_of("first url", login.urls[0]),
                   buffer_of("roomy url", login.urls[2]),
                   buffer_of("totp secret", login.totp->secret()),
                   buffer_of("credential id", login.passkeys[0].credential_id),
                   buffer_of("rp id", login.passkeys[0].rp_id),
                   buffer_of("user handle", login.passkeys[0].user_handle),
                   buffer_of("private key", login.passkeys[0].private_key),
                   buffer_of("sign-in account", login.sign_ins[0].account),
                   buffer_of("previous password", login.previous_passwords[0].password)};
        // Zeroize alone keeps the recipe; the destructor then releases it untouched.
        item.zeroize();
        EXPECT_EQ(login.password_recipe, recipe_before);
    }
    // A buffer may have been released by zeroize or by the destructor. Either will do, as long as
    // it was zero over its full capacity at that moment.
    for (const auto& buffer : buffers) {
        SCOPED_TRACE(buffer.what);
        EXPECT_TRUE(ReleaseRecorder::released_wiped(buffer.block, buffer.capacity));
    }
}

TEST(ItemModel, DiscardingOtherKindsWipesTheirSecrets) {
    ReleaseRecorder recorder;
    std::vector<Buffer> buffers;
    {
        // These items are const and simply leave scope without a zeroize call, so the wiping must
        // come from destruction alone.
        const Item card = testing::sample_credit_card();
        const Item identity = testing::sample_identity();
        const Item key = testing::sample_api_key();
        const Item wifi =
            testing::sample_wifi("66666666-7777-4888-9999-aaaaaaaaaaaa", "t", "ssid", "pass", {});
        buffers = {buffer_of("card number", card.content.credit_card()->number),
                   buffer_of("security code", card.content.credit_card()->security_code),
                   buffer_of("pin", card.content.credit_card()->pin),
                   buffer_of("tax id", identity.content.identity()->tax_id),
                   buffer_of("address city", identity.content.identity()->address.city),
                   buffer_of("avatar data", identity.content.identity()->avatar->data),
                   buffer_of("api secret", key.content.api_key()->secret),
                   buffer_of("wifi password", wifi.content.wifi()->password)};
    }
    for (const auto& buffer : buffers) {
        SCOPED_TRACE(buffer.what);
        EXPECT_TRUE(ReleaseRecorder::released_wiped(buffer.block, buffer.capacity));
    }
}

TEST(CustomFields, DropReleasesEveryValueWipedAndTheListStorage) {
    ReleaseRecorder recorder;
    std::vector<CustomField> fields;
    fields.push_back(CustomField{text("a"), roomy("secret one"), FieldKind::Concealed});
    fields.push_back(CustomField{text("b"), roomy("secret two"), FieldKind::Text});
    // Noted after both pushes, because growing the vector moves its elements.
    const std::vector<Buffer> values = {buffer_of("first", fields[0].value),
                                        buffer_of("second", fields[1].value)};
    // std::move only casts, so the function itself has to empty the caller's list. The checks run
    // while the vector is still in scope, so its own destructor cannot account for the releases.
    drop_custom_fields(std::move(fields));
    EXPECT_TRUE(fields.empty());  // NOLINT(bugprone-use-after-move): the list is emptied
    // Clearing a vector leaves its capacity in place, so zero shows that the element storage was
    // given back too.
    EXPECT_EQ(fields.capacity(), 0u);
    for (const auto& value : values) {
        SCOPED_TRACE(value.what);
        EXPECT_TRUE(ReleaseRecorder::released_wiped(value.block, value.capacity));
    }
}

}  // namespace
}  // namespace vorlamen::vault
