#pragma once

// Account A's view of signed spaces and groups, made by tools/dev-server's circle module without
// the client's crypto (tests/data/circle_fixture.json): A's keys, its contacts, the records the
// server sends, the keys A's ring must hold, and spaces broken one way each.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sync/records/circle_records.h"
#include "sync/records/shared_vault.h"
#include "vault/store/people_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {

struct FixtureKey {
    vault::Bytes key;
    std::uint64_t epoch = 0;
};

struct CircleFixture {
    explicit CircleFixture(vault::testing::TestAccount a) : account(std::move(a)) {}
    vault::testing::TestAccount account;
    std::vector<vault::ContactRow> contacts;
    std::vector<SpaceJson> spaces;
    std::vector<GroupJson> groups;
    SpaceJson later_space;  // the first space again, at a later epoch
    vault::Bytes later_space_key;
    std::vector<std::pair<std::string, SpaceJson>> broken_spaces;  // each in place of spaces[0]
    std::map<vault::IdBytes, FixtureKey> space_keys;
    std::map<vault::IdBytes, FixtureKey> group_keys;
    std::vector<std::string> space_texts;  // json.dumps of each space
    std::vector<std::string> group_texts;
    std::vector<std::pair<std::string, std::string>> id_forms;  // a form, the form written back
};

// Read once; fails the test when the file does not read.
const CircleFixture& circle_fixture();

// A fresh vault of A with its contacts, behind a `SharedVault`.
class CircleVaultTest : public ::testing::Test {
  protected:
    CircleVaultTest();
    SharedVault::Guard held();
    // Plants a row with a raw connection: any kind, id bytes and json.
    void plant(const std::string& kind, const vault::Bytes& id, const std::string& json);
    const std::filesystem::path& path() const { return path_; }

    vault::testing::TempDir dir_;
    std::filesystem::path path_;
    std::shared_ptr<SharedVault> vault_;
};

vault::IdBytes id_from_text(const std::string& text);

}  // namespace vorlamen::sync::testing
