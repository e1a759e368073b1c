/*
 * Turns `circle_fixture.json` into typed records and keys, once for the process, and gives each
 * test its own vault holding the fixture's account and contacts. Spaces and groups stay in the
 * fixture and are not stored in that vault; `plant` writes a raw server row when a test wants one.
 * The converters report bad data as test failures and mostly carry on with an empty value.
 */
#include "sync/testing/circle_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sync/records/sync_records.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;

// Text that does not decode fails the test and gives no bytes, which the length check in `key_of`
// then reports too.
vault::Bytes bytes_of(const Json& text) {
    auto bytes = vault::decode_base64url(text.get<std::string>());
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(vault::Bytes{});
}

vault::PublicKey key_of(const Json& text) {
    const vault::Bytes bytes = bytes_of(text);
    vault::PublicKey key{};
    EXPECT_EQ(bytes.size(), key.size());
    // Copies the shorter of the two lengths, so a wrong size cannot run past either buffer. A key
    // one byte short keeps a zero in its last place.
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
}

// The value is written back to text because the program's own reader takes text; the fixture thus
// passes through the same parsing as a server's answer.
SpaceJson space_of(const Json& value) {
    auto space = read_space_json(value.dump());
    EXPECT_TRUE(space.has_value()) << value.dump();
    return space.value_or(SpaceJson{});
}

GroupJson group_of(const Json& value) {
    auto group = read_group_json(value.dump());
    EXPECT_TRUE(group.has_value()) << value.dump();
    return group.value_or(GroupJson{});
}

vault::ContactRow contact_of(const Json& person) {
    vault::ContactRow row;
    row.id = id_from_text(person["id"]);
    row.email = person["email"];
    row.identity_epoch = person["identityEpoch"];
    row.encryption_public_key = key_of(person["encryptionPublicKey"]);
    row.signing_public_key = key_of(person["signingPublicKey"]);
    // Only some people carry "changed", a second epoch with its own two keys. Without it
    // `row.changed` stays as the row was made.
    if (person.contains("changed")) {
        const Json& changed = person["changed"];
        row.changed =
            vault::ContactChange{changed["identityEpoch"], key_of(changed["encryptionPublicKey"]),
                                 key_of(changed["signingPublicKey"])};
    }
    return row;
}

std::map<vault::IdBytes, FixtureKey> keys_of(const Json& map) {
    std::map<vault::IdBytes, FixtureKey> keys;
    for (const auto& [id, entry] : map.items()) {
        keys[id_from_text(id)] = FixtureKey{bytes_of(entry["key"]), entry["epoch"]};
    }
    return keys;
}

vault::testing::TestAccount account_of(const Json& account) {
    // Builds the keyset's plain form by hand: the format version byte, then the three secrets.
    // Their order in the loop is the order `parse_keyset` reads, so it must not be changed.
    vault::Bytes plaintext{vault::keyset_format_version};
    for (const char* part : {"encryptionSecret", "signingSeed", "recordKey"}) {
        const vault::Bytes bytes = bytes_of(account[part]);
        plaintext.insert(plaintext.end(), bytes.begin(), bytes.end());
    }
    auto keyset = vault::parse_keyset(plaintext);
    EXPECT_TRUE(keyset.has_value());
    // Starts from a generated account for its unlock key and the remaining row fields, then puts
    // the fixture's identity over it.
    vault::testing::TestAccount made = vault::testing::make_account();
    made.keyset = std::move(*keyset);
    made.row.id = id_from_text(account["id"]);
    made.row.email = account["email"];
    // The generated row holds a sealed form of the replaced keyset, so it is sealed again. This
    // has to follow the new `row.id`, which goes into the sealing.
    auto sealed = vault::seal_keyset(made.keyset, made.key(), made.row.id, 1);
    EXPECT_TRUE(sealed.has_value());
    made.row.keyset = *sealed;
    made.row.encryption_public_key = key_of(account["encryptionPublicKey"]);
    made.row.signing_public_key = key_of(account["signingPublicKey"]);
    // Checks that the public keys in the file belong to its secrets. A mixed-up file fails here
    // and not later as a key that will not open.
    EXPECT_EQ(made.row.encryption_public_key,
              vault::x25519_public_key(
                  vault::KeyView(made.keyset.encryption_secret.data(), vault::key_bytes)));
    EXPECT_EQ(made.row.signing_public_key, made.keyset.signing_key.public_key());
    return made;
}

CircleFixture load() {
    std::ifstream file(std::filesystem::path(VORLAMEN_SYNC_TEST_DATA_DIR) / "circle_fixture.json");
    std::stringstream text;
    text << file.rdbuf();
    // The `false` turns parse exceptions off, so bad text, or the empty text of a file that could
    // not be opened, gives a discarded value.
    const Json data = Json::parse(text.str(), nullptr, false);
    EXPECT_FALSE(data.is_discarded());
    CircleFixture fixture(account_of(data["account"]));
    for (const Json& contact : data["contacts"]) {
        fixture.contacts.push_back(contact_of(contact));
    }
    for (const Json& space : data["spaces"]) {
        fixture.spaces.push_back(space_of(space));
    }
    for (const Json& group : data["groups"]) {
        fixture.groups.push_back(group_of(group));
    }
    fixture.later_space = space_of(data["laterSpace"]);
    fixture.later_space_key = bytes_of(data["laterSpaceKey"]);
    // These still have to pass `space_of`, so what is broken in them lies beyond what the JSON
    // reader refuses. `items()` goes through the labels in sorted order, not in the order of the
    // file.
    for (const auto& [label, space] : data["brokenSpaces"].items()) {
        fixture.broken_spaces.emplace_back(label, space_of(space));
    }
    fixture.space_keys = keys_of(data["spaceKeys"]);
    fixture.group_keys = keys_of(data["groupKeys"]);
    fixture.space_texts = data["spaceTexts"].get<std::vector<std::string>>();
    fixture.group_texts = data["groupTexts"].get<std::vector<std::string>>();
    for (const Json& pair : data["idForms"]) {
        fixture.id_forms.emplace_back(pair[0], pair[1]);
    }
    return fixture;
}

}  // namespace

// Text that is not a UUID fails the test, with the text shown, and gives an all-zero id.
vault::IdBytes id_from_text(const std::string& text) {
    auto id = vault::parse_uuid_text(text);
    EXPECT_TRUE(id.has_value()) << text;
    return id ? id->bytes() : vault::IdBytes{};
}

const CircleFixture& circle_fixture() {
    // Loaded on the first call and kept until the process ends. Failures found while loading are
    // therefore reported by whichever test asks first, and not again by later ones.
    static const CircleFixture fixture = load();
    return fixture;
}

// Contacts are written while the store is still a plain local value, before it moves behind the
// lock of `SharedVault`. The checks are `EXPECT_` because fatal assertions return from the
// function and cannot be used in a constructor.
CircleVaultTest::CircleVaultTest() : path_(dir_ / "vault.sqlite") {
    const CircleFixture& fixture = circle_fixture();
    vault::VaultStore store = vault::testing::create_store(path_, fixture.account);
    for (const vault::ContactRow& contact : fixture.contacts) {
        EXPECT_TRUE(vault::upsert_contact(store, contact).has_value());
    }
    vault_ = std::make_shared<SharedVault>(std::move(store));
}

SharedVault::Guard CircleVaultTest::held() {
    auto guard = vault_->lock();
    EXPECT_TRUE(guard.has_value());
    return std::move(*guard);
}

// Writes through a second connection to the same file, past the store's own functions, so `kind`,
// `id` and `json` go in as given. No busy timeout is set: if the vault's connection is inside a
// write transaction, the insert fails at once.
void CircleVaultTest::plant(const std::string& kind, const vault::Bytes& id,
                            const std::string& json) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "INSERT INTO server_circles (kind, id, json) VALUES (?1, ?2, ?3)",
                           -1, &statement, nullptr),
        SQLITE_OK);
    // SQLite counts parameters from 1. The id is bound as a blob because SQLite never treats a
    // text and a blob as equal, even with the same bytes. `SQLITE_TRANSIENT` makes SQLite keep its
    // own copy of each value.
    sqlite3_bind_text(statement, 1, kind.data(), static_cast<int>(kind.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(statement, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 3, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
    // An INSERT returns no rows, so success is `SQLITE_DONE`; the row is committed by then, as no
    // transaction was opened.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    // Has to come before the close: `sqlite3_close` refuses while a statement is open and would
    // leave the connection behind.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

}  // namespace vorlamen::sync::testing
