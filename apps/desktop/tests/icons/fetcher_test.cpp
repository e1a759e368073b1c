/*
 * Drives the site icon fetcher against a real vault store: logins are saved, a Session is
 * published to open the vault, lookups are answered, and then requests, stored icons and reported
 * progress are checked. install() replaces the network lookup with promises parked in waiting_, so
 * the test picks the order and outcome of the answers. Pool jobs and main thread events feed each
 * other, so tests spin settle() or await() until a condition holds. Timed behaviour follows a fake
 * clock that moves only when advanced. The last test runs the real client against a local test
 * site.
 */
#include "icons/fetcher.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <deque>
#include <map>

#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "icons/icon_progress.h"
#include "icons/site_icon_requests.h"
#include "icons/testing/test_site.h"
#include "platform/clock.h"
#include "session/session.h"
#include "sync/client/api_runtime.h"
#include "sync/records/shared_vault.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::icons {
namespace {

using ProgressValue = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

vault::Item login(const std::string& title, const std::string& site) {
    vault::Item item = vault::testing::login_item(title, "pw", 0);
    item.content.login()->urls.emplace_back("https://" + site + "/login");
    return item;
}

// The image bytes are arbitrary; these tests compare and store them but do not need them to
// decode.
vault::SiteIcon icon_for(const std::string& site) {
    return {site, "image/png", vault::Bytes{1, 2, 3}, std::nullopt, platform::now_millis(), 2};
}

class FetcherTest : public ::testing::Test {
  protected:
    FetcherTest() {
        auto store = vault::testing::create_store(db_, account_);
        vault_ = std::make_shared<sync::SharedVault>(std::move(store));
        // Records each published value in order, including the empty one that ends a batch, so
        // tests can check the whole course and not just the last state.
        progress_watch_ = context_.globals().observe<IconProgress>(
            [this](const IconProgress& progress) { progress_.push_back(progress.value); });
    }

    // A lookup the test answers: each call waits until `answer` or `answer_all`.
    void install() {
        install_fetcher(context_, nullptr, [this](const std::string& site) {
            auto [promise, future] = framework::make_promise<std::optional<vault::SiteIcon>>();
            requests_.push_back(site);
            // Keeping the promise here holds the lookup open; a promise dropped without a value
            // would end it as abandoned.
            waiting_.emplace_back(site, std::move(promise));
            // Taken right after adding, when the queue is at its longest, so the peak cannot be
            // missed.
            most_at_once_ = std::max(most_at_once_, waiting_.size());
            return std::move(future);
        });
    }
    // Answers the oldest open lookup. The entry is moved out and removed before the value is set,
    // so waiting_ is already correct for whatever the answer sets off. An empty optional means
    // that the site has no icon.
    void answer_front(bool with_icon) {
        auto [site, promise] = std::move(waiting_.front());
        waiting_.pop_front();
        promise.set_value(with_icon ? std::optional(icon_for(site)) : std::nullopt);
    }

    // Answers by site instead of by age, for tests that need a certain order. The promise is moved
    // out first because erasing the entry would destroy it unanswered.
    void answer(const std::string& site, bool with_icon) {
        const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                        [&](const auto& entry) { return entry.first == site; });
        ASSERT_NE(found, waiting_.end()) << site;
        auto promise = std::move(found->second);
        waiting_.erase(found);
        promise.set_value(with_icon ? std::optional(icon_for(site)) : std::nullopt);
    }

    // Writes to the store without touching the Session global, so the fetcher learns of the new
    // items only through a later open_vault or notice_vault_change. The lock is released on
    // return, before anything else needs the store.
    void save(const std::vector<vault::Item>& items) {
        auto guard = vault_->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::save_new_item_to_space(guard->store(), items, std::nullopt));
    }
    std::uint64_t change_count() { return vault_->lock()->store().change_count(); }
    vault::Item stored(const vault::ItemId& id) {
        return *vault::read_item(vault_->lock()->store(), id);
    }
    bool has_row(const std::string& site) {
        return vault::has_icon_row(vault_->lock()->store(), site).value_or(false);
    }

    // The vault opens (or a change is noticed): the Session global as the session sets it.
    void open_vault() {
        Session session;
        session.vault = vault_;
        // Taken afresh on each call, so calling this again after a save publishes a session that
        // has seen the new items.
        session.seen_changes = change_count();
        context_.globals().set(std::move(session));
    }
    // An empty Session carries no vault, which is what locking looks like to the fetcher.
    void lock_vault() { context_.globals().set(Session{}); }

    // Alternates between pool and event loop until the condition holds, and tells whether it did.
    // With a condition that is always false it runs all 5000 rounds, which tests use to let
    // everything in flight come to rest. The fake clock does not move here.
    bool settle(const std::function<bool()>& done) {
        for (int round = 0; round < 5000; ++round) {
            if (done()) {
                return true;
            }
            // Pool jobs finish first so that their results are queued as events when the loop
            // runs; those events may start new jobs, hence the rounds.
            context_.pool().wait_idle();
            QCoreApplication::processEvents();
        }
        return done();
    }
    // As `settle`, for work that waits on sockets: events are awaited, up to a minute.
    bool await(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return done();
    }
    bool idle() {
        const IconProgress* progress = context_.globals().find<IconProgress>();
        // No progress published yet counts as not idle, so this cannot hold before the fetcher has
        // reported at least once. An empty value means no batch is running, and no lookup may be
        // open either.
        return progress != nullptr && !progress->value && waiting_.empty();
    }

    // Members are built from the top down and destroyed in reverse: the context needs the
    // scheduler, the database path needs the folder, and the subscription goes first, while the
    // list it writes to still exists.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    vault::testing::TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.db";
    vault::testing::TestAccount account_ = vault::testing::make_account();
    std::shared_ptr<sync::SharedVault> vault_;
    std::vector<std::string> requests_;
    std::deque<std::pair<std::string, framework::Promise<std::optional<vault::SiteIcon>>>> waiting_;
    std::size_t most_at_once_ = 0;
    std::vector<ProgressValue> progress_;
    framework::Subscription progress_watch_;
};

TEST_F(FetcherTest, FortySitesGoInOneBatchOfSixteenWorkers) {
    std::vector<vault::Item> items;
    for (int i = 0; i < 40; ++i) {
        // Counting from 100 keeps the names equally long, site100.example to site139.example, 15
        // characters each.
        items.push_back(login("", "site" + std::to_string(100 + i) + ".example"));
    }
    save(items);
    install();
    open_vault();
    // Sixteen of the forty lookups are open and unanswered; the other 24 sites wait for a free
    // place.
    ASSERT_TRUE(settle([&] { return waiting_.size() == 16; }));
    EXPECT_EQ(requests_.front(), "site100.example");  // in title order, then list order
    EXPECT_EQ(progress_.back(), ProgressValue(std::pair(0u, 40u)));
    answer_front(true);
    // One answer frees one place and the 17th site takes it, so 16 lookups are open again.
    ASSERT_TRUE(settle([&] { return requests_.size() == 17; }));
    EXPECT_EQ(waiting_.size(), 16u);
    // 3 s later the next result hands the two icons so far to a keep.
    scheduler_.advance(std::chrono::seconds(3));
    answer_front(true);
    ASSERT_TRUE(settle([&] { return has_row(requests_[1]); }));
    EXPECT_TRUE(has_row(requests_[0]));
    // The third request is still unanswered, so the keep held finished icons only.
    EXPECT_FALSE(has_row(requests_[2]));
    while (!waiting_.empty()) {
        answer_front(true);
        // Runs all rounds so that the lookup following this answer is already open when the loop
        // tests waiting_; otherwise the loop could stop too early.
        settle([&] { return false; });
    }
    ASSERT_TRUE(settle([&] { return idle(); }));
    EXPECT_EQ(requests_.size(), 40u);
    EXPECT_EQ(most_at_once_, 16u);
    // The full count must have been shown before progress was cleared, so it is searched for in
    // the history, while the last entry is the empty value.
    const auto top =
        std::find(progress_.begin(), progress_.end(), ProgressValue(std::pair(40u, 40u)));
    EXPECT_NE(top, progress_.end());
    EXPECT_EQ(progress_.back(), ProgressValue());
    for (const vault::Item& item : items) {
        const vault::Item after = stored(item.id);
        ASSERT_TRUE(after.site_icon);
        EXPECT_EQ(after.site_icon->site, item.content.login()->urls[0].view().substr(8, 15));
        EXPECT_TRUE(has_row(after.site_icon->site));
    }
}

// The clock stands still throughout, so only the number of finished icons, or the end of the
// batch, can cause a keep.
TEST_F(FetcherTest, FortyEightIconsAreKeptAtOnce) {
    std::vector<vault::Item> items;
    for (int i = 0; i < 50; ++i) {
        items.push_back(login("", "s" + std::to_string(100 + i) + ".example"));
    }
    save(items);
    install();
    open_vault();
    for (int answered = 0; answered < 47;) {
        ASSERT_TRUE(settle([&] { return !waiting_.empty(); }));
        answer_front(true);
        ++answered;
    }
    // With 47 of 50 answered, the last three are open and nothing has been stored yet.
    ASSERT_TRUE(settle([&] { return waiting_.size() == 3; }));
    EXPECT_FALSE(has_row(requests_[0]));
    answer_front(true);  // the 48th
    // Answers go in request order, so index 47 is the 48th icon, the one that completes the group.
    ASSERT_TRUE(settle([&] { return has_row(requests_[47]); }));
    // The 49th is still open. It and the 50th never fill a second group; the end of the batch
    // stores them.
    EXPECT_FALSE(has_row(requests_[48]));
    answer_front(true);
    answer_front(true);
    ASSERT_TRUE(settle([&] { return idle(); }));
    EXPECT_TRUE(has_row(requests_[49]));
}

TEST_F(FetcherTest, LockingAndUnlockingFetchesNothingAgain) {
    const vault::Item first = login("", "shop.example");
    const vault::Item second = login("Second", "shop.example");
    const vault::Item bare = login("", "bare.example");
    save({first, second, bare});
    install();
    open_vault();
    ASSERT_TRUE(settle([&] { return waiting_.size() == 2; }));
    // Three logins name two sites, so there are two requests, in order of first appearance.
    EXPECT_EQ(requests_, (std::vector<std::string>{"shop.example", "bare.example"}));
    answer("bare.example", false);  // no icon
    answer("shop.example", true);
    ASSERT_TRUE(settle([&] { return idle(); }));
    // One fetch of the site; both of its logins carry the icon.
    ASSERT_TRUE(stored(first.id).site_icon);
    ASSERT_TRUE(stored(second.id).site_icon);
    EXPECT_EQ(stored(first.id).site_icon->site, "shop.example");
    EXPECT_EQ(stored(second.id).site_icon->site, "shop.example");
    EXPECT_FALSE(stored(bare.id).site_icon);

    lock_vault();
    open_vault();
    // A new login for the site that had no icon. The site was already tried, and neither the lock
    // nor the new item makes the fetcher ask again, so the count stays at 2.
    save({login("", "bare.example")});
    open_vault();
    ASSERT_TRUE(settle([&] { return idle(); }));
    EXPECT_EQ(requests_.size(), 2u);
}

TEST_F(FetcherTest, ASecondLoginGetsACopyWithoutAFetch) {
    vault::Item donor = login("Shop", "shop.example");
    donor.site_icon = icon_for("shop.example");
    const vault::Item taker = login("", "shop.example");
    save({donor, taker});
    install();
    open_vault();
    // Waits for both: the copy must have arrived, and no lookup may be left that could still add
    // to requests_.
    ASSERT_TRUE(settle([&] { return stored(taker.id).site_icon.has_value() && idle(); }));
    EXPECT_EQ(stored(taker.id).site_icon, donor.site_icon);
    EXPECT_TRUE(requests_.empty());
}

TEST_F(FetcherTest, AReadOnlyLoginsIconGoesOnlyIntoTheTable) {
    const vault::Item viewed = login("", "viewed.example");
    save({viewed});
    {
        // Stored before the vault opens, so the first scan already finds the login with its server
        // row.
        vault::ServerItemRow row;
        row.id = viewed.id;
        row.version = 1;
        row.wrapped_key.ciphertext = vault::Bytes(48);
        row.owner.id = account_.row.id;
        row.grantee.id = account_.row.id;
        ASSERT_TRUE(vault::upsert_server_item(vault_->lock()->store(), row, true));
    }
    install();
    open_vault();
    ASSERT_TRUE(settle([&] { return waiting_.size() == 1; }));
    answer_front(true);
    ASSERT_TRUE(settle([&] { return idle(); }));
    // An icon can be kept in two places, the table by site and the login itself. Here only the
    // table may change, as the login is not the user's to edit.
    EXPECT_TRUE(has_row("viewed.example"));
    EXPECT_FALSE(stored(viewed.id).site_icon);
}

TEST_F(FetcherTest, HeldNoticesLeadToOneScan) {
    install();
    open_vault();
    ASSERT_TRUE(settle([&] { return idle(); }));
    // Drops what the scan of the empty vault reported, so the list below starts with the held
    // notices.
    progress_.clear();
    context_.globals().set(VaultNoticeHold{1});
    save({login("", "a.example")});
    notice_vault_change(context_);
    save({login("", "b.example"), login("", "c.example")});
    notice_vault_change(context_);
    // Two saves were noticed under the hold, yet no scan has reported anything.
    EXPECT_TRUE(progress_.empty());
    context_.globals().set(VaultNoticeHold{0});
    notice_vault_change(context_);
    ASSERT_TRUE(settle([&] { return waiting_.size() == 3; }));
    // All three sites are in one batch; a scan after the first save would have shown a total of 1.
    EXPECT_EQ(progress_.back(), ProgressValue(std::pair(0u, 3u)));
    answer_front(true);
    answer_front(true);
    answer_front(true);
    ASSERT_TRUE(settle([&] { return idle(); }));
    // Merges neighbouring equal values, so the check is on the order of the steps and not on how
    // often each one was published.
    std::vector<ProgressValue> seen;
    for (const ProgressValue& value : progress_) {
        if (seen.empty() || seen.back() != value) {
            seen.push_back(value);
        }
    }
    EXPECT_EQ(seen,
              (std::vector<ProgressValue>{std::pair(0u, 0u), std::pair(0u, 3u), std::pair(1u, 3u),
                                          std::pair(2u, 3u), std::pair(3u, 3u), std::nullopt}));
    EXPECT_EQ(requests_.size(), 3u);
}

TEST_F(FetcherTest, TheFormsRequestFetchesOnceIntoTheTable) {
    install();
    open_vault();
    ASSERT_TRUE(settle([&] { return idle(); }));
    const auto* requests = context_.globals().find<command::form::SiteIconRequests>();
    ASSERT_NE(requests, nullptr);
    requests->request("form.example");
    // Checked without settle: a request from the form starts its lookup within the call itself.
    ASSERT_EQ(waiting_.size(), 1u);
    answer_front(true);
    ASSERT_TRUE(settle([&] { return has_row("form.example"); }));
    // Asking again (the user typed the site once more) looks nothing up twice.
    requests->request("form.example");
    EXPECT_TRUE(waiting_.empty());
    // Tried in this run: a login of the site saved now is not fetched again, until forgotten.
    save({login("", "form.example")});
    open_vault();
    ASSERT_TRUE(settle([&] { return idle(); }));
    EXPECT_EQ(requests_.size(), 1u);
    requests->forget("form.example");
    save({login("x", "form.example")});
    open_vault();
    // Forgetting the site lifts the mark of having been tried, so the next scan that finds a login
    // without an icon asks once more, although the table has a row for the site.
    ASSERT_TRUE(settle([&] { return waiting_.size() == 1; }));
    answer_front(false);
    ASSERT_TRUE(settle([&] { return idle(); }));
}

TEST_F(FetcherTest, WithoutAccountsNothingIsInstalled) {
    // The context was given no accounts, so this call must leave both globals unset.
    install_icon_fetcher(context_);
    EXPECT_EQ(context_.globals().find<Fetcher>(), nullptr);
    EXPECT_EQ(context_.globals().find<command::form::SiteIconRequests>(), nullptr);
    save({login("", "shop.example")});
    open_vault();
    // These entry points may be called with no fetcher installed and must then do nothing, without
    // even publishing an empty progress.
    icons_session_changed(context_);
    start_icon_scan(context_);
    publish_icon_progress(context_);
    // Lets all rounds pass, so that work wrongly started would have time to show up in the checks
    // below.
    settle([&] { return false; });
    EXPECT_EQ(context_.globals().find<IconProgress>(), nullptr);
    EXPECT_TRUE(progress_.empty());
}

// A valid image, since the bytes in the test below come back through the real client instead of
// from icon_for.
QByteArray png_bytes() {
    QImage image(24, 24, QImage::Format_RGBA8888);
    image.fill(QColor(20, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TEST_F(FetcherTest, LoopbackSitesAreFetchedSixteenAtATime) {
    auto site = testing::TestSite::start(VORLAMEN_ICONS_TEST_FOLDER);
    ASSERT_TRUE(site);
    std::vector<std::string> hosts;
    std::vector<vault::Item> items;
    const QByteArray png = png_bytes();
    for (int i = 0; i < 40; ++i) {
        const std::string host = "s" + std::to_string(10 + i) + ".example.test";
        hosts.push_back(host);
        items.push_back(login("", host));
        testing::TestResponse page(200, "text/html", "<link rel=icon href=/i.png>");
        // The server holds the answer to this page until release(), so the open requests pile up
        // and can be counted.
        page.held = true;
        site->serve(host, "/", page);
        site->serve(host, "/i.png", {200, "image/png", std::string(png.begin(), png.end())});
    }
    save(items);
    IconClientSettings settings = site->client_settings(hosts);
    // Held pages must outlast the wait for all sixteen under the sanitizers.
    settings.fetch_deadline = settings.request_timeout = std::chrono::seconds(30);
    auto client = IconClient::create(testing::loopback_addresses_only(), settings);
    ASSERT_TRUE(client);
    auto runtime = sync::ApiRuntime::start();
    ASSERT_TRUE(runtime);
    // The lookup gets a plain pointer, so the runtime must outlive every fetch; it stays in this
    // scope and is stopped only at the end.
    sync::ApiRuntime* running = runtime->get();
    install_fetcher(context_, *client, fetch_on_runtime([running] { return running; }, *client));
    open_vault();
    // The pages are held until 16 wait: the batch never asks for a 17th before one ends.
    ASSERT_TRUE(await([&] { return site->held() >= 16; }));
    site->release();
    ASSERT_TRUE(await([&] {
        // await only runs events, so pool jobs are finished here on each round.
        context_.pool().wait_idle();
        const IconProgress* progress = context_.globals().find<IconProgress>();
        // Each site takes a page and an image. More than 40 requests means images were asked for
        // as well, so the empty progress is not the one from before the batch.
        return progress != nullptr && !progress->value && site->requests() > 40;
    }));
    // Counted by the server, so the limit is shown to hold for real requests and not just for the
    // fetcher's own bookkeeping.
    EXPECT_EQ(site->most_at_once(), 16u);
    for (const vault::Item& item : items) {
        const vault::Item after = stored(item.id);
        ASSERT_TRUE(after.site_icon);
        EXPECT_EQ(after.site_icon->tile, 2);
    }
    (void)(*runtime)->stop(std::chrono::steady_clock::now() + std::chrono::seconds(5));
}

}  // namespace
}  // namespace vorlamen::icons
