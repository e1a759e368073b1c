/*
 * Reads an item's earlier versions through item_versions and checks which are opened and which are
 * left out. Versions come from saving and pushing the same note twice; a scripted answer then
 * mixes altered copies of the stored version. Saving and pushing are separate steps, because only
 * a push gives the server something to keep. The work runs on the API runtime and the test thread
 * waits for it.
 */
#include "sync/sharing/item_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/engine/sync_push.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

class ItemHistoryTest : public TwoDeviceTest {
  protected:
    // Blocks until the work is done, which is why callers may capture their locals by reference.
    template <class Work>
    auto on_a(Work work) {
        return run_on_api_runtime(a_.local->accounts, std::move(work)).wait();
    }

    // A failed ASSERT leaves only this helper; the test itself goes on. The guard is released on
    // return, before a push needs the vault.
    void save(const vault::Item& item) {
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard && vault::save_item(guard->store(), item));
    }

    // Pushes without a whole sync round. The report has to be passed in but is not looked at,
    // since only success matters here.
    void push() {
        SyncReport report;
        auto pushed = on_a([&] {
            return authorized(a(), [&](ApiClient client, const ServerSession& session) {
                return push_changes(*a_.local->vault,
                                    {client, session.token.view(), {}, session.identity_epoch},
                                    report);
            });
        });
        ASSERT_TRUE(pushed) << pushed.error().debug();
    }

    std::expected<std::vector<ItemVersion>, AccountErrorKind> versions_of(const vault::ItemId& id) {
        return on_a([&] { return item_versions(a(), a_.local->vault, id); });
    }

    // The server's versions answer of the item, as the client reads it.
    nlohmann::json versions_answer(const vault::ItemId& id) {
        nlohmann::json answer = server_->item_history(id.to_string());
        return answer;
    }
};

TEST_F(ItemHistoryTest, VersionsAreOpenedInTheServersOrderAndBadOnesLeftOut) {
    vault::Item item = vault::testing::note_item("first");
    save(item);
    push();
    item.title = vault::SecretString("second");
    save(item);
    push();

    auto opened = versions_of(item.id);
    ASSERT_TRUE(opened) << opened.error().debug();
    // Two pushes give one entry: the history holds the version that was replaced, while the
    // current "second" is not part of it.
    ASSERT_EQ(opened->size(), 1u);
    EXPECT_EQ((*opened)[0].version, 1u);
    EXPECT_EQ((*opened)[0].item.title, std::string_view("first"));
    EXPECT_FALSE((*opened)[0].conflict);

    // The stored version beside copies that each break one rule, and one whose time is the
    // written example; only the good ones come back, in the answer's order.
    const nlohmann::json good = versions_answer(item.id)["versions"][0];
    // Works on a fresh copy each time, so an altered entry differs from the good one in a single
    // field.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json copy = good;
        copy[key] = std::move(value);
        return copy;
    };
    std::string flipped = good["signature"];
    // An A becomes B and anything else becomes A, so the character always changes while the length
    // stays the same.
    flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
    // The first and last entries survive. They change only createdAt, and the signature still
    // holds, so that field is not covered by it. A changed signature, a key epoch one too high, an
    // unknown kind and a foreign owner each drop their entry without failing the whole answer.
    const nlohmann::json answer = {
        {"versions", nlohmann::json::array({
                         with("createdAt", "2024-05-01T10:20:30.5+02:00"),
                         with("signature", flipped),
                         with("keyEpoch", good["keyEpoch"].get<std::uint64_t>() + 1),
                         with("kind", "draft"),
                         with("owner", {{"type", "org"}, {"id", good["authorId"]}}),
                         with("createdAt", "yesterday"),
                     })}};
    server_->script("GET", "/v1/items/" + item.id.to_string() + "/versions",
                    nlohmann::json::array({{{"status", 200}, {"body", answer}}}));
    auto checked = versions_of(item.id);
    ASSERT_TRUE(checked) << checked.error().debug();
    ASSERT_EQ(checked->size(), 2u);
    // 10:20:30.5 at +02:00 is 08:20:30.5 UTC, which is 1714551630 seconds and 500 milliseconds
    // since the epoch. Both the offset and the fraction must be read.
    EXPECT_EQ((*checked)[0].created_at, 1714551630500);
    // "yesterday" is no readable time, so the entry is kept and the item's own update time is
    // used.
    EXPECT_EQ((*checked)[1].created_at, (*checked)[1].item.updated_at);
}

TEST_F(ItemHistoryTest, AnItemWithoutAServerCopyHasNoHistory) {
    const vault::Item item = vault::testing::note_item("local only");
    // Saved but never pushed, so the store has no server row for the item.
    save(item);
    // A 200 with an empty list is ready, so the error below does not come from a refused request.
    server_->script("GET", "/v1/items/" + item.id.to_string() + "/versions",
                    nlohmann::json::array(
                        {{{"status", 200}, {"body", {{"versions", nlohmann::json::array()}}}}}));
    EXPECT_EQ(versions_of(item.id),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
}

}  // namespace
}  // namespace vorlamen::sync::testing
