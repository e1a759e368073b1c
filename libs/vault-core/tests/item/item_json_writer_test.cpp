/*
 * Checks the JSON that items are written as, in a full form and in a shared form that leaves out
 * the favourite and archive state. Fixed samples are compared with golden files and an expected
 * member order, and nlohmann's parser and dump serve as a second opinion on the escaping. Further
 * tests feed single texts and byte strings through a site icon, put malformed UTF-8 into different
 * members, and build random items from a fixed seed. The random items also show that the measured
 * length equals the bytes written, which is what lets a caller reserve one buffer and append into
 * it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vault/item/item.h"
#include "vault/testing/sample_items.h"
#include "vault/testing/secret_allocator.h"

namespace vorlamen::vault {
namespace {

using testing::sample_items;
using testing::text;

const std::string golden_dir = VORLAMEN_ITEM_GOLDEN_DIR;

// The size is passed along, so a NUL byte would not cut the text short.
std::string as_string(const SecretBytes& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A failed write is recorded and gives an empty string, so the caller goes on without
// dereferencing a result that holds no value.
std::string full_form(const Item& item) {
    auto json = item.to_json();
    EXPECT_TRUE(json.has_value());
    return json ? as_string(*json) : std::string();
}

std::string shared_form(const Item& item) {
    auto json = item.to_canonical_json();
    EXPECT_TRUE(json.has_value());
    return json ? as_string(*json) : std::string();
}

std::vector<std::string> member_keys(const std::string& json) {
    std::vector<std::string> keys;
    // ordered_json keeps members as they stand in the text; the plain json type would sort them by
    // key and hide a wrong order.
    const auto parsed = nlohmann::ordered_json::parse(json);
    for (const auto& member : parsed.items()) {
        keys.push_back(member.key());
    }
    return keys;
}

// Reading the error of a successful result is undefined, so success is mapped to Corrupted. The
// caller expects Serialization, so a write that wrongly succeeds fails the check there.
template <class T>
VaultError error_of(const std::expected<T, VaultError>& result) {
    return result.has_value() ? VaultError(VaultErrorKind::Corrupted) : result.error();
}

// nlohmann's compact dump escapes exactly as our writers must, so a parse-and-dump that gives
// different bytes points at our writer.
void expect_reference_dump_matches(const std::string& json) {
    // The last argument turns exceptions off: bad input gives a discarded value, which the next
    // line reports. That ASSERT leaves only this helper, so the calling test goes on.
    const auto parsed = nlohmann::ordered_json::parse(json, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << "not JSON";
    EXPECT_EQ(parsed.dump(), json);
}

TEST(ItemJsonWriter, MatchesGoldenFilesInBothForms) {
    for (const auto& sample : sample_items()) {
        SCOPED_TRACE(sample.name);
        const Item item = sample.make();
        const std::string full = full_form(item);
        EXPECT_EQ(full, testing::read_golden(golden_dir, std::string(sample.name) + ".full.json"));
        EXPECT_EQ(shared_form(item),
                  testing::read_golden(golden_dir, std::string(sample.name) + ".shared.json"));
        // The length is computed apart from the writing, so it has to be held against the real
        // size.
        EXPECT_EQ(item.json_length(), full.size());
    }
}

TEST(ItemJsonWriter, ReferenceParserRedumpsEveryOutputUnchanged) {
    for (const auto& sample : sample_items()) {
        SCOPED_TRACE(sample.name);
        const Item item = sample.make();
        expect_reference_dump_matches(full_form(item));
        expect_reference_dump_matches(shared_form(item));
    }
}

TEST(ItemJsonWriter, MemberOrders) {
    using Keys = std::vector<std::string>;
    // With neither icon nor archive time, the last member, "updated_at", moves into the gap left
    // by "favorite" in the shared form.
    const Item bare = testing::sample_secure_note_bare();
    EXPECT_EQ(member_keys(full_form(bare)),
              (Keys{"id", "title", "content", "notes", "tags", "favorite", "fields", "created_at",
                    "updated_at"}));
    EXPECT_EQ(member_keys(shared_form(bare)), (Keys{"id", "title", "content", "notes", "tags",
                                                    "updated_at", "fields", "created_at"}));

    // Here "site_icon" is last and takes the gap of "favorite", so "updated_at" keeps its place at
    // the end. Code that compares or hashes the shared bytes depends on this order.
    const Item archived_with_icon = testing::sample_login_archived_icon();
    EXPECT_EQ(member_keys(full_form(archived_with_icon)),
              (Keys{"id", "title", "content", "notes", "tags", "favorite", "fields", "created_at",
                    "updated_at", "archived_at", "site_icon"}));
    EXPECT_EQ(member_keys(shared_form(archived_with_icon)),
              (Keys{"id", "title", "content", "notes", "tags", "site_icon", "fields", "created_at",
                    "updated_at"}));

    // Archived without an icon: "archived_at" moves into the place of "favorite", then is struck
    // out with "updated_at" taking its place; the result is the no-icon order.
    const Item archived = testing::sample_secure_note();
    EXPECT_EQ(member_keys(shared_form(archived)), (Keys{"id", "title", "content", "notes", "tags",
                                                        "updated_at", "fields", "created_at"}));
}

TEST(ItemJsonWriter, FavouriteAndArchiveDoNotChangeTheSharedForm) {
    for (const auto& sample : sample_items()) {
        SCOPED_TRACE(sample.name);
        Item item = sample.make();
        const std::string before = shared_form(item);
        item.favorite = !item.favorite;
        EXPECT_EQ(shared_form(item), before);
        // Goes from archived to not archived or the other way, so both directions are met across
        // the samples.
        item.archived_at = item.archived_at ? std::nullopt : std::optional<std::int64_t>(42);
        EXPECT_EQ(shared_form(item), before);
        // Shows that the edits did reach the item; without this, the unchanged shared form would
        // prove nothing.
        EXPECT_NE(full_form(item), full_form(sample.make()));
    }
}

TEST(ItemJsonWriter, LoginAndRecipeOmissions) {
    const std::string minimal = full_form(testing::sample_login_minimal());
    // Absent values are not all treated alike: a missing one-time code is written as null and
    // empty lists of passkeys and old passwords as [], but sign-ins and the recipe are left out
    // with their keys.
    EXPECT_NE(minimal.find("\"totp\":null"), std::string::npos);
    EXPECT_NE(minimal.find("\"passkeys\":[]"), std::string::npos);
    EXPECT_NE(minimal.find("\"previous_passwords\":[]"), std::string::npos);
    EXPECT_EQ(minimal.find("sign_ins"), std::string::npos);
    EXPECT_EQ(minimal.find("password_recipe"), std::string::npos);

    const auto content =
        nlohmann::ordered_json::parse(full_form(testing::sample_login_archived_icon()))["content"];
    std::vector<std::string> recipe_keys;
    for (const auto& member : content["password_recipe"].items()) {
        recipe_keys.push_back(member.key());
    }
    // "excluded" is not among the keys of this recipe, though the writer does have such a member,
    // as the refusal test below shows by filling it.
    EXPECT_EQ(recipe_keys, (std::vector<std::string>{"length", "lowercase", "uppercase", "digits",
                                                     "symbols", "avoid_ambiguous"}));
}

// Escapes as the JSON text rules state them; every other byte stands for itself.
TEST(ItemJsonWriter, EscapesExactlyQuoteBackslashAndControls) {
    struct Row {
        std::string_view name;
        std::string_view text;
        std::string_view json;
    };
    // The NUL row needs its explicit length, because a view made from the bare literal would end
    // before the NUL and be empty.
    const Row rows[] = {
        {"line feed", "a\nb", R"("a\nb")"},
        {"U+0001", std::string_view("\x01", 1), R"("\u0001")"},
        {"NUL", std::string_view("\0", 1), R"("\u0000")"},
        {"U+001F", "\x1f", R"("\u001f")"},
        {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"quote and backslash", "\"\\", R"("\"\\")"},
        {"solidus stays", "/", R"("/")"},
        {"DEL stays", "\x7f", "\"\x7f\""},
        {"e acute stays", "é", "\"é\""},
        {"euro sign stays", "€", "\"€\""},
        {"four-byte character stays", "\xf0\x9f\x94\x91", "\"\xf0\x9f\x94\x91\""},
        {"largest code point", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        {"empty", "", R"("")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A site icon is a small carrier: one text goes in, and the rest of the object is
        // constant.
        SiteIcon icon;
        icon.site = std::string(row.text);
        const auto json = icon.to_json();
        ASSERT_TRUE(json.has_value());
        const std::string expected =
            "{\"site\":" + std::string(row.json) + ",\"media_type\":\"\",\"data\":\"\"}";
        EXPECT_EQ(std::string(json->begin(), json->end()), expected);
        // Holds the hand-written expectation itself against the reference, so a mistake in the
        // table cannot pass unnoticed.
        expect_reference_dump_matches(expected);
    }
}

// RFC 4648 section 5 lengths without padding: 4 characters per 3 bytes, 2 or 3 for the rest.
TEST(ItemJsonWriter, ByteFieldsAreUnpaddedBase64url) {
    struct Row {
        std::size_t bytes;
        std::size_t characters;
    };
    // 32 bytes are ten groups of three and two left over: 10 * 4 + 3 = 43 characters. 33 bytes are
    // eleven full groups: 44.
    for (const Row row : {Row{0, 0}, Row{1, 2}, Row{2, 3}, Row{3, 4}, Row{32, 43}, Row{33, 44}}) {
        SCOPED_TRACE(row.bytes);
        SiteIcon icon;
        // Bytes of all ones make every full six-bit group 63, which is "_" in the URL alphabet and
        // "/" in the standard one, so a mix-up of the two shows.
        icon.data.assign(row.bytes, 0xFF);
        const auto json = icon.to_json();
        ASSERT_TRUE(json.has_value());
        const auto parsed = nlohmann::json::parse(json->begin(), json->end());
        const auto data = parsed["data"].get<std::string>();
        EXPECT_EQ(data.size(), row.characters);
        // When bytes are left over, the last character is filled up with zero bits and is no
        // longer "_". One byte 0xFF gives 111111 and 110000, that is "_w", so the first other
        // character is at index 1, the last one. With full groups, or no bytes at all, none is
        // found.
        EXPECT_EQ(data.find_first_not_of('_'),
                  row.bytes % 3 == 0 ? std::string::npos : data.size() - 1);
    }
}

TEST(ItemJsonWriter, SiteIconLeavesOutAbsentOptionalMembers) {
    // The single byte 1 is 000000 and 010000 in six-bit groups, hence "AQ". The time -1 is a value
    // like any other and is written; only the two empty optionals are left out.
    SiteIcon icon{"s", "m", {1}, std::nullopt, -1, std::nullopt};
    const auto json = icon.to_json();
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(std::string(json->begin(), json->end()),
              R"({"site":"s","media_type":"m","data":"AQ","fetched_at":-1})");
}

// A text that is not UTF-8 would be stored and never read back; every writer refuses it, names
// the key, quotes nothing and leaves nothing written.
TEST(ItemJsonWriter, RefusesTextThatIsNotUtf8) {
    // Good text in front of each bad sequence, to be searched for in the error: if it turns up
    // there, the item's content has leaked into the message.
    const std::string marker = "MARKER";
    struct Bad {
        std::string_view name;
        std::string bytes;
    };
    // One row for each way a sequence can be malformed. Those truncated hold the first two of the
    // three bytes of a euro sign, once at the end of the text and once followed by an ASCII
    // letter; "\xed\xa0\x80" would be U+D800 and "\xf4\x90\x80\x80" U+110000.
    const Bad bad_texts[] = {
        {"stray continuation byte", marker + "\x80"},
        {"invalid byte", marker + "\xff"},
        {"overlong NUL", marker + "\xc0\x80"},
        {"overlong three bytes", marker + "\xe0\x80\xaf"},
        {"surrogate", marker + "\xed\xa0\x80"},
        {"above U+10FFFF", marker + "\xf4\x90\x80\x80"},
        {"truncated at end", marker + "\xe2\x82"},
        {"truncated before ASCII", marker + "\xe2\x82x"},
    };
    struct Place {
        std::string_view key;
        std::function<void(Item&, const std::string&)> put;
    };
    // Each entry puts the text in one member and names the key the error must report. The sample
    // login has to hold a passkey, a custom field and a password recipe, since these are changed
    // in place and not created.
    const Place places[] = {
        {"title", [](Item& item, const std::string& s) { item.title = text(s); }},
        {"notes", [](Item& item, const std::string& s) { item.notes = text(s); }},
        {"tags", [](Item& item, const std::string& s) { item.tags.push_back(text(s)); }},
        {"password",
         [](Item& item, const std::string& s) { item.content.login()->password = text(s); }},
        {"user_name",
         [](Item& item, const std::string& s) {
             item.content.login()->passkeys.at(0).user_name = text(s);
         }},
        {"value", [](Item& item, const std::string& s) { item.fields.at(0).value = text(s); }},
        {"name",
         [](Item& item, const std::string& s) {
             SiteIcon icon;
             icon.name = s;
             item.site_icon = std::move(icon);
         }},
        {"excluded",
         [](Item& item, const std::string& s) {
             item.content.login()->password_recipe->excluded = s;
         }},
    };
    for (const auto& bad : bad_texts) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(bad.name) + " in " + std::string(place.key));
            // A new item each time, so exactly one member is bad and the key in the error is
            // unambiguous.
            Item item = testing::sample_login();
            place.put(item, bad.bytes);
            // Bytes already in the buffer stand for what a caller wrote earlier; they must survive
            // a failed append without a partial item behind them.
            SecretBytes buffer(as_bytes("[prefix"));
            const auto appended = item.write_json(buffer);
            // All four ways in must refuse alike, measuring included. If only writing refused, a
            // caller could reserve room for an item that can never be written.
            for (const auto& result : {error_of(item.to_json()), error_of(item.to_canonical_json()),
                                       error_of(item.json_length()), error_of(appended)}) {
                ASSERT_EQ(result.kind(), VaultErrorKind::Serialization);
                const ReadError* cause = result.read_error();
                ASSERT_NE(cause, nullptr);
                EXPECT_EQ(cause->kind, ReadErrorKind::BadTextForm);
                EXPECT_NE(cause->message.find("\"" + std::string(place.key) + "\""),
                          std::string::npos);
                EXPECT_EQ(cause->text().find(marker), std::string::npos);
                EXPECT_EQ(result.debug().find(marker), std::string::npos);
            }
            EXPECT_EQ(as_string(buffer), "[prefix");
        }
    }
}

// Counts the secret allocations made while a writer runs.
struct AllocationCounter {
    // Static, because the allocator is handed over as plain functions that carry no state of their
    // own.
    static inline int allocations = 0;
    static void* allocate(std::size_t bytes) {
        ++allocations;
        return std::malloc(bytes);
    }
    static void release(std::uint8_t* block, std::size_t) { std::free(block); }
};

// Items of every kind with random texts (escapes, multi-byte characters), lists and options.
class RandomItems {
  public:
    // The seed fixes the sequence of draws, so a failing index can be reached again. Each draw
    // moves the generator on: adding or removing one changes the items that follow.
    explicit RandomItems(std::uint64_t seed) : rng_(seed) {}

    Item next() {
        Item item;
        std::array<std::uint8_t, item_id_bytes> id{};
        for (auto& b : id) {
            b = byte();
        }
        item.id = ItemId(id);
        item.title = secret_text();
        item.notes = secret_text();
        item.tags = text_list();
        item.favorite = coin();
        for (std::size_t n = count(); n > 0; --n) {
            item.fields.push_back(
                CustomField{secret_text(), secret_text(), static_cast<FieldKind>(pick(4))});
        }
        item.created_at = integer();
        item.updated_at = integer();
        if (coin()) {
            item.archived_at = integer();
        }
        if (coin()) {
            SiteIcon icon{plain_text(), plain_text(), bytes<Bytes>(), {}, {}, {}};
            if (coin()) {
                icon.name = plain_text();
            }
            if (coin()) {
                icon.fetched_at = integer();
            }
            if (coin()) {
                icon.tile = byte();
            }
            item.site_icon = std::move(icon);
        }
        item.content = content();
        return item;
    }

  private:
    ItemContent content() {
        // Seven kinds: 0 to 5 have their own case and 6 falls to the default, the Wi-Fi network.
        switch (pick(7)) {
            case 0: {
                Login login{secret_text(), secret_text(), text_list(), {}, {}, {}, {}, {}};
                if (coin()) {
                    auto secret = bytes<SecretBytes>();
                    // bytes() may return nothing, so one more byte makes sure that the secret is
                    // not empty.
                    secret.push_back(byte());
                    login.totp =
                        *TotpRecord::make(std::move(secret), static_cast<TotpAlgorithm>(pick(3)),
                                          static_cast<std::uint8_t>(6 + pick(3)),
                                          static_cast<std::uint32_t>(1 + pick(600)));
                }
                for (std::size_t n = count(); n > 0; --n) {
                    login.passkeys.push_back(
                        Passkey{bytes<SecretBytes>(), secret_text(), bytes<SecretBytes>(),
                                secret_text(), secret_text(), bytes<SecretBytes>(),
                                static_cast<std::uint32_t>(rng_()), integer()});
                }
                for (std::size_t n = count(); n > 0; --n) {
                    login.sign_ins.push_back(SignIn{secret_text(), secret_text()});
                }
                for (std::size_t n = count(); n > 0; --n) {
                    login.previous_passwords.push_back(PreviousPassword{secret_text(), integer()});
                }
                if (coin()) {
                    // The second member takes a whole 64-bit draw, so numbers of up to twenty
                    // digits are measured and written too.
                    login.password_recipe = PasswordRecipe{static_cast<PasswordStyle>(pick(2)),
                                                           rng_(),
                                                           coin(),
                                                           coin(),
                                                           coin(),
                                                           coin(),
                                                           coin(),
                                                           coin() ? plain_text() : std::string()};
                }
                return login;
            }
            case 1:
                return SecureNote{};
            case 2: {
                CreditCard card{secret_text(), secret_text(), secret_text(), {},
                                secret_text(), secret_text()};
                if (coin()) {
                    // Month and year are not kept to real dates: the writer and its length count
                    // must agree for any number the types can hold.
                    card.expiry = CardExpiry{byte(), static_cast<std::uint16_t>(rng_())};
                }
                return card;
            }
            case 3: {
                Identity identity;
                identity.entity = static_cast<IdentityEntity>(pick(2));
                identity.first_name = secret_text();
                identity.tax_id = secret_text();
                identity.address.city = secret_text();
                identity.address.country = secret_text();
                identity.state_registration = secret_text();
                if (coin()) {
                    identity.avatar = Avatar{secret_text(), bytes<SecretBytes>()};
                }
                return identity;
            }
            case 4: {
                ApiKey key{secret_text(), secret_text(), secret_text(), {}};
                if (coin()) {
                    key.expires_at = integer();
                }
                return key;
            }
            case 5:
                return AccountCode{secret_text(), secret_text()};
            default: {
                Wifi wifi{secret_text(), secret_text(), {}};
                if (coin()) {
                    wifi.security = static_cast<WifiSecurity>(pick(4));
                }
                return wifi;
            }
        }
    }

    // The remainder gives 0 to n - 1, so n must not be zero.
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    bool coin() { return pick(2) == 0; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(rng_()); }
    // Lists get 0 to 3 entries, so an empty list, a single entry and the commas between several
    // are all met.
    std::size_t count() { return pick(4); }

    // One draw in four lands on the lowest three values and one in four on the highest three; the
    // rest are spread over the whole range. The ends matter for the length count: INT64_MIN takes
    // 20 characters with its sign, and negating it would overflow.
    std::int64_t integer() {
        switch (pick(4)) {
            case 0:
                return INT64_MIN + static_cast<std::int64_t>(pick(3));
            case 1:
                return INT64_MAX - static_cast<std::int64_t>(pick(3));
            default:
                return static_cast<std::int64_t>(rng_());
        }
    }

    std::string plain_text() {
        // Pieces that exercise every escape class and every UTF-8 sequence length.
        static constexpr std::string_view pieces[] = {"a",
                                                      "Z",
                                                      " ",
                                                      "/",
                                                      "\"",
                                                      "\\",
                                                      "\n",
                                                      "\t",
                                                      "\b",
                                                      "\f",
                                                      "\r",
                                                      "\x01",
                                                      "\x1f",
                                                      "\x7f",
                                                      "é",
                                                      "€",
                                                      "\xf0\x9f\x94\x91",
                                                      std::string_view("\0", 1),
                                                      "https://example.com/"};
        std::string out;
        // From 0 to 11 pieces, so empty texts occur as well. The pieces are complete UTF-8
        // sequences, so joining them in any order stays valid and the writers must accept the
        // result.
        for (std::size_t n = pick(12); n > 0; --n) {
            out.append(pieces[pick(std::size(pieces))]);
        }
        return out;
    }
    SecretString secret_text() { return SecretString(plain_text()); }

    std::vector<SecretString> text_list() {
        std::vector<SecretString> out;
        for (std::size_t n = count(); n > 0; --n) {
            out.push_back(secret_text());
        }
        return out;
    }

    template <class B>
    B bytes() {
        B out;
        // From 0 to 39 bytes, which covers the empty string and every remainder by three that
        // base64url has to handle.
        for (std::size_t n = pick(40); n > 0; --n) {
            out.push_back(byte());
        }
        return out;
    }

    std::mt19937_64 rng_;
};

TEST(ItemJsonWriter, RandomItemsMeasureExactlyAndRedumpUnchanged) {
    RandomItems items(20240611);
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        // Built before the allocator is swapped, so the item's own secrets are not counted.
        const Item item = items.next();

        const auto previous = testing::set_secret_allocator(
            {AllocationCounter::allocate, AllocationCounter::release});
        // Set to zero right before the call and read right after it, so that only to_json is
        // counted.
        AllocationCounter::allocations = 0;
        auto full = item.to_json();
        const int allocations = AllocationCounter::allocations;
        // Put back before the first ASSERT: leaving the test early would otherwise keep the
        // counting allocator in place for later tests.
        testing::set_secret_allocator(previous);

        ASSERT_TRUE(full.has_value());
        // One allocation means that the length was known before writing began. A buffer that grew
        // would have allocated again and left copies of secret text to deal with in the old
        // blocks.
        EXPECT_EQ(allocations, 1);
        EXPECT_EQ(full->capacity(), full->size());
        EXPECT_EQ(item.json_length(), full->size());
        expect_reference_dump_matches(as_string(*full));
        expect_reference_dump_matches(shared_form(item));
    }
}

// The export writer sizes one buffer for a whole list and appends each item into it.
TEST(ItemJsonWriter, WriteJsonAppendsIntoAReservedBufferWithoutGrowing) {
    RandomItems items(7);
    std::vector<Item> list;
    // Starts at 2 for the brackets; each item after the first adds one for its comma, 19 in all
    // for 20 items.
    std::size_t total = 2;
    for (int i = 0; i < 20; ++i) {
        list.push_back(items.next());
        total += *list.back().json_length() + (i > 0 ? 1 : 0);
    }
    SecretBytes buffer;
    buffer.reserve(total);
    // Taken after reserve, which may itself move the buffer. If the address is the same at the
    // end, nothing was moved while writing.
    const std::uint8_t* const start = buffer.data();
    buffer.push_back('[');
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) {
            buffer.push_back(',');
        }
        ASSERT_TRUE(list[i].write_json(buffer).has_value());
    }
    buffer.push_back(']');
    EXPECT_EQ(buffer.data(), start);
    // Exact, not just enough: brackets, commas and items add up to the reserved total.
    EXPECT_EQ(buffer.size(), total);
    const auto parsed = nlohmann::ordered_json::parse(as_string(buffer));
    ASSERT_EQ(parsed.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An item appended into the list must have the same bytes as one written alone.
        EXPECT_EQ(parsed[i].dump(), full_form(list[i]));
    }
}

}  // namespace
}  // namespace vorlamen::vault
