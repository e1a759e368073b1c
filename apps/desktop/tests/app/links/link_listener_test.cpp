/*
 * Checks how a batch of links opened by the desktop turns into actions and waiting codes. A batch
 * is handled directly in the first test and read from a channel by the listener in the second. The
 * targets write each action into one shared list, so the tests see the order as well as the calls,
 * and the codes are read back from the context's globals.
 */
#include "app/links/link_listener.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "base/globals/code_links.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::links {
namespace {

constexpr const char* shop = "otpauth://totp/Shop:ana@example.test?secret=JBFHX9CSUMMI2IFV";
constexpr const char* bank = "otpauth://totp/Bank:ana?secret=GEZDGNBVGY3TQOJQ";

class LinkListenerTest : public ::testing::Test {
  protected:
    // The targets write to the fixture, so they must not be called after it is gone.
    LinkTargets recording() {
        return LinkTargets{
            .show_app = [this] { calls_.emplace_back("show"); },
            .open_settings_page =
                [this](std::string_view page) { calls_.push_back("page " + std::string(page)); },
            .refresh_invites = [this] { calls_.emplace_back("invites"); },
        };
    }

    std::vector<std::string> waiting_accounts() const {
        std::vector<std::string> names;
        // No entry in the globals and an entry with an empty list both give an empty result.
        if (const auto* waiting = context_.globals().find<code_links::Waiting>()) {
            for (const auto& entry : waiting->links) {
                names.emplace_back(entry.account.view());
            }
        }
        return names;
    }

    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::vector<std::string> calls_;
};

TEST_F(LinkListenerTest, EachBatchActsOnItsFirstOwnLinkAndItsCodes) {
    struct Row {
        const char* what;
        OpenedLinks links;
        std::vector<std::string> calls;
        std::vector<std::string> waiting;
    };
    // Within a batch the page comes first and the codes after it, and queued codes also show the
    // application: "page devices", then "show". The spaces page has the invitations read before it
    // opens. Links that ask for nothing cause no call, not even "show".
    const Row rows[] = {
        {"devices", {"vorlamen://settings/devices"}, {"page devices"}, {}},
        {"invitations read the invitations first",
         {"vorlamen://settings/invitations"},
         {"invites", "page spaces"},
         {}},
        {"spaces", {"vorlamen://settings/spaces"}, {"invites", "page spaces"}, {}},
        {"open", {"vorlamen://open/"}, {"show"}, {}},
        {"only the first",
         {"vorlamen://settings/account", "vorlamen://settings/devices"},
         {"page account"},
         {}},
        {"a page and a code do both",
         {"vorlamen://settings/devices", shop},
         {"page devices", "show"},
         {"ana@example.test"}},
        {"nothing asked", {"vorlamen://settings/general", "mailto:x@y.test"}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        calls_.clear();
        // The rows share one context, so the codes left by the row before are taken away first.
        code_links::replace_waiting_links(context_, {});
        handle_link_list(context_, row.links, recording());
        EXPECT_EQ(calls_, row.calls);
        EXPECT_EQ(waiting_accounts(), row.waiting);
    }
}

TEST_F(LinkListenerTest, TheListenerReadsBatchesInOrderAndALaterBatchReplacesTheCodes) {
    // A code is put in place beforehand, so that the empty list after the start proves that the
    // listener cleared it.
    code_links::set_waiting_link(context_, vault::import_otpauth_links(bank).front());
    auto [sender, receiver] =
        framework::make_channel<OpenedLinks>(framework::ChannelCapacity::Unbounded);
    start_link_listener(context_, std::move(receiver), recording());
    EXPECT_TRUE(waiting_accounts().empty()) << "the listener starts with no waiting code";

    // Batch by batch: the first shows the application with two codes, the second shows it again
    // and leaves only the shop's code. The third begins with a link that cannot be read, so it
    // neither shows anything nor replaces that code. The fourth shows the application.
    ASSERT_TRUE(sender.send(OpenedLinks{bank, shop}));
    ASSERT_TRUE(sender.send(OpenedLinks{shop}));
    ASSERT_TRUE(sender.send(OpenedLinks{"otpauth://totp/Broken:ana", bank}));
    ASSERT_TRUE(sender.send(OpenedLinks{"vorlamen://open"}));  // read after the one before
    // The third "show" comes from the last batch. As batches are read in order, the unreadable one
    // has been handled by then too, and its lack of effect can be checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls_.size() == 3; }, 5000));
    EXPECT_EQ(calls_, (std::vector<std::string>{"show", "show", "show"}));
    EXPECT_EQ(waiting_accounts(), (std::vector<std::string>{"ana@example.test"}));
}

}  // namespace
}  // namespace vorlamen::links
