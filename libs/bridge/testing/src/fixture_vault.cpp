/*
 * Fills a vault store with a fixed set of items covering several content kinds and states, so that
 * tests can name exact ids, texts and times. fixture_items builds the items in memory;
 * fill_fixture_vault saves them, then trashes one and gives two others server rows, finding them
 * by the same id constants. save_login_item stands apart and adds a single login to any store. A
 * failed store call aborts the process, so callers never go on with a half-filled vault.
 */
#include "bridge/testing/fixture_vault.h"

#include <cstdio>
#include <cstdlib>

#include "vault/store/items.h"
#include "vault/testing/sample_items.h"

namespace vorlamen::bridge::testing {

namespace {

using vault::testing::base_item;
using vault::testing::text;
using vault::testing::texts;

// An ordinary function rather than an assert, so the store calls passed as its argument still run
// when NDEBUG is defined.
void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fixture vault: %s failed\n", what);
        std::abort();
    }
}

// A 2 x 2 PNG, red, green, blue and white.
constexpr std::uint8_t small_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
    0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff, 0x81, 0x00, 0x00, 0x1f, 0xee, 0x05, 0xfb, 0x0b,
    0xd9, 0x68, 0x8b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Sets both times alike, as for an item never edited. The callers pass values 1000 apart, which
// gives the items a definite order by time; archived_at is left as it was.
vault::Item timed(vault::Item item, std::int64_t at) {
    item.created_at = at;
    item.updated_at = at;
    return item;
}

}  // namespace

// The trashed login is still an ordinary item in this list, and no item has sharing data yet;
// fill_fixture_vault adds both.
std::vector<vault::Item> fixture_items() {
    std::vector<vault::Item> items;
    {
        vault::Item item = base_item(github_login, "GitHub");
        vault::Login login;
        login.username = text("ana@example.com");
        login.password = text("hunter2");
        login.urls = texts({"https://github.com/login", "https://gist.github.com"});
        login.totp = vault::testing::totp(vault::testing::secret_bytes(github_totp_secret),
                                          vault::TotpAlgorithm::SHA1, 6, 30);
        item.content = std::move(login);
        item.tags = texts({"work"});
        items.push_back(timed(std::move(item), 1700000000000));
    }
    {
        // Has no username or password, just a sign-in through another provider, so code that
        // assumes every login has a password meets a counterexample here.
        vault::Item item = base_item(google_login, "Mail with Google");
        vault::Login login;
        login.urls = texts({"https://mail.example.com"});
        login.sign_ins.push_back({text(" google "), text(" Ana@Example.com ")});
        item.content = std::move(login);
        items.push_back(timed(std::move(item), 1700000001000));
    }
    {
        vault::Item item = base_item(card, "Nubank");
        vault::CreditCard value;
        value.issuer = text("Nu Pagamentos");
        value.cardholder_name = text("  ana souza ");
        value.number = text("4111111111111111");
        value.expiry = vault::CardExpiry{7, 2027};
        value.security_code = text("123");
        value.pin = text("9876");
        item.content = std::move(value);
        items.push_back(timed(std::move(item), 1700000002000));
    }
    {
        vault::Item item = base_item(company, "Souza Ltda");
        // A company that also carries a person's first and last name, next to its trade name and
        // registrations; the person further down leaves `entity` at its default.
        vault::Identity identity;
        identity.entity = vault::IdentityEntity::Company;
        identity.first_name = text("Ana");
        identity.last_name = text("Souza");
        identity.email = text("contato@souza.example");
        identity.phone = text("+55 11 5555 0100");
        identity.tax_id = text("12.345.678/0001-90");
        identity.trade_name = text("Souza Ltda");
        identity.state_registration = text("123.456.789.110");
        identity.address.line1 = text("Rua Um, 1");
        identity.address.city = text("Recife");
        identity.address.country = text("BR");
        item.content = std::move(identity);
        items.push_back(timed(std::move(item), 1700000003000));
    }
    {
        vault::Item item = base_item(api_key, "Deploy key");
        item.content = vault::ApiKey{text("AKIA0001"), text("s3cr3t-value"),
                                     text("api.example.com"), std::int64_t{0}};
        items.push_back(timed(std::move(item), 1700000004000));
    }
    {
        // The same word stands in the Wi-Fi and account items below, so a search for "unicode" can
        // match three kinds of item. The text is in the item's own notes, and the note content is
        // empty.
        vault::Item item = base_item(unicode_note, "unicode");
        item.content = vault::SecureNote{};
        item.notes = text("notes of the note");
        items.push_back(timed(std::move(item), 1700000005000));
    }
    {
        vault::Item item = base_item(person, "Ana Souza");
        vault::Identity identity;
        identity.first_name = text("Ana");
        identity.last_name = text("Souza");
        identity.avatar = vault::Avatar{
            text("image/png"), vault::SecretBytes(std::span<const std::uint8_t>(small_png))};
        item.content = std::move(identity);
        items.push_back(timed(std::move(item), 1700000006000));
    }
    {
        vault::Item item = base_item(shared_login, "Shared mail");
        vault::Login login;
        login.username = text("team@example.com");
        login.password = text("shared-pw");
        login.urls = texts({"https://mail.example.com"});
        item.content = std::move(login);
        items.push_back(timed(std::move(item), 1700000007000));
    }
    {
        vault::Item item = base_item(space_login, "Space wiki");
        vault::Login login;
        login.username = text("wiki");
        login.password = text("wiki-pw");
        login.urls = texts({"https://wiki.example.org"});
        item.content = std::move(login);
        items.push_back(timed(std::move(item), 1700000008000));
    }
    {
        vault::Item item = base_item(archived_login, "Archived mail");
        vault::Login login;
        login.username = text("old@example.com");
        login.password = text("old-pw");
        login.urls = texts({"https://mail.example.com"});
        item.content = std::move(login);
        // Falls 500 after the item's update time of 1700000009000, which `timed` sets without
        // touching this field.
        item.archived_at = 1700000009500;
        items.push_back(timed(std::move(item), 1700000009000));
    }
    {
        vault::Item item = base_item(trashed_login, "Trashed mail");
        vault::Login login;
        login.username = text("gone@example.com");
        login.password = text("gone-pw");
        login.urls = texts({"https://mail.example.com"});
        item.content = std::move(login);
        items.push_back(timed(std::move(item), 1700000010000));
    }
    // This item and the account below do not pass through `timed`; their times are whatever the
    // sample functions give them.
    items.push_back(vault::testing::sample_wifi(wifi, "Home unicode Wi-Fi", "unicode-net",
                                                "wifi-pw", vault::WifiSecurity::Wpa2));
    {
        vault::Item item = vault::testing::sample_account();
        // Replaces the sample's own id, so the account is found by its constant like the other
        // items.
        item.id = vault::testing::id_from_text(account);
        item.title = text("unicode account");
        items.push_back(std::move(item));
    }
    return items;
}

// Records an item as the server would list it for this store's account. `people` becomes the
// access count, and `level` fills both permission fields, so the two never differ in these rows.
void set_server_row(vault::VaultStore& store, const vault::ItemId& id,
                    const vault::ItemOwner& owner, std::uint32_t people,
                    vault::ItemPermission level) {
    vault::ServerItemRow row;
    row.id = id;
    row.version = 1;
    row.key_epoch = 1;
    row.item_key_epoch = 1;
    // Filler of repeated bytes, not the result of encryption: a test may read the row's owner,
    // level and count, but can't decrypt its content.
    row.ciphertext = vault::Bytes(64, 0x01);
    row.wrapped_key.ciphertext = vault::Bytes(48, 0x02);
    row.permission = level;
    row.level = level;
    row.owner = owner;
    row.access_count = people;
    row.grantee = {vault::ItemGrantee::Kind::User, store.account().id};
    require(vault::upsert_server_item(store, row, true).has_value(), "a server row");
}

// Saving comes first because the later steps refer to saved items by id. Meant for a fresh store,
// as the ids are fixed.
void fill_fixture_vault(vault::VaultStore& store) {
    for (const vault::Item& item : fixture_items()) {
        require(vault::save_item(store, item).has_value(), "saving an item");
    }
    // The trash time is 1000 after this item's own 1700000010000, so it was trashed later than it
    // was last updated.
    require(vault::trash_item(store, vault::testing::id_from_text(trashed_login), 1700000011000)
                .has_value(),
            "trashing");
    // The two rows cover both kinds of owner: this account owns the first with 3 people and
    // Manage, while a space owns the second with 2 people and Edit.
    set_server_row(store, vault::testing::id_from_text(shared_login),
                   {vault::ItemOwner::Kind::User, store.account().id}, 3,
                   vault::ItemPermission::Manage);
    set_server_row(store, vault::testing::id_from_text(space_login),
                   {vault::ItemOwner::Kind::Space, fixture_space}, 2, vault::ItemPermission::Edit);
}

// The id is not a fixed constant, so callers take it from the returned item. The times are all
// 1000, far below the fixture's 1700000000000 and up: these logins sort as the oldest, and several
// of them tie. An empty `urls` gives a login without addresses.
vault::Item save_login_item(vault::VaultStore& store, std::string_view title, std::string_view user,
                            std::string_view password,
                            std::initializer_list<std::string_view> urls) {
    vault::Item item;
    item.id = vault::new_item_id();
    item.title = vault::SecretString(title);
    vault::Login login;
    login.username = vault::SecretString(user);
    login.password = vault::SecretString(password);
    for (const std::string_view url : urls) {
        login.urls.emplace_back(url);
    }
    item.content = std::move(login);
    item.created_at = 1000;
    item.updated_at = 1000;
    if (!vault::save_item(store, item)) {
        std::abort();
    }
    return item;
}

}  // namespace vorlamen::bridge::testing
