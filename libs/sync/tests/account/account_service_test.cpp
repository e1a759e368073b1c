/*
 * Runs the account service against a development server and a local device folder, covering
 * session renewal, the retry after a 401, remembered unlock keys, forgetting the account and
 * stopping the run time. The fixture signs in one account for the suite, then gives the test its
 * own device and an empty request log, so request counts start at zero. Tests steer the service by
 * moving the device's clock, scripting server answers, or removing files and vault references.
 * They then compare results, logged requests, stderr and the files left behind. Where threads
 * meet, latches fix the order of events.
 */
#include "sync/account/account_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <string>
#include <thread>

#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::sync {
namespace {

using testing::LocalDevice;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The account's `fetch_account` as the wrapped call, counting its attempts.
struct FetchAccount {
    // Owned by the test, so copies of this functor add to one count. It is atomic because the call
    // runs on a run time thread, and it must outlive that call.
    std::atomic<int>* attempts;
    std::expected<std::string, ClientError> operator()(ApiClient client,
                                                       const ServerSession& session) const {
        // Counted before the request goes out, so failed attempts count too and zero means the
        // call was never entered.
        ++*attempts;
        auto account = fetch_account(client, session.token.view());
        if (!account) {
            return std::unexpected(account.error());
        }
        return account->email;
    }
};

class AccountServiceTest : public testing::DevServerClientTest {
  protected:
    static void TearDownTestSuite() {
        // Goes before the base class tears down its part of the suite. The null pointer makes
        // SetUp create a new account if the suite is run again in the same process.
        delete account_;
        account_ = nullptr;
        DevServerClientTest::TearDownTestSuite();
    }

    void SetUp() override {
        DevServerClientTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this check keeps
        // the code below from using a client or server that was not set up.
        if (HasFatalFailure()) {
            return;
        }
        // Created by the first test and shared by the later ones. The pointer is set only after
        // both steps succeed, so a non-null account_ always holds an account and its sign-in.
        if (account_ == nullptr) {
            auto account = testing::create_account(*api_, *server_, "lia@example.test", "pw one");
            ASSERT_TRUE(account) << account.error().debug();
            auto signed_in = testing::sign_in(*api_, *account, "pw one", account->device);
            ASSERT_TRUE(signed_in) << signed_in.error().debug();
            account_ = new Signed{std::move(*account), std::move(*signed_in)};
        }
        device_ = testing::make_local_device(
            *api_, account_->signed_in, account_->account.secret_key, account_->account.device);
        ASSERT_NE(device_, nullptr);
        // Drops the requests made by account creation and sign-in, which would otherwise be
        // included in what the tests count.
        server_->clear_requests();
    }

    AccountService& service() { return device_->service(); }

    // Requests of `method` to `path` in the log.
    int count(std::string_view method, std::string_view path) {
        int n = 0;
        for (const auto& request : server_->requests()) {
            if (request["method"] == method && request["path"] == path) {
                ++n;
            }
        }
        return n;
    }
    // A renewal asks for a challenge and then posts here, so this counts renewals that got as far
    // as the second request.
    int renewals() { return count("POST", "/v1/auth/sessions"); }

    // Blocks until the call has ended, which keeps the reference to `attempts` valid for as long
    // as the run time uses it.
    std::expected<std::string, AccountErrorKind> fetch(std::atomic<int>& attempts) {
        return run_on_api_runtime(device_->accounts,
                                  [&] { return authorized(service(), FetchAccount{&attempts}); })
            .wait();
    }

    struct Signed {
        testing::Account account;
        testing::SignedIn signed_in;
    };
    static inline Signed* account_ = nullptr;
    std::unique_ptr<LocalDevice> device_;
};

TEST_F(AccountServiceTest, CallsStartedTogetherShareOneRenewal) {
    // Neither task asks for a session until both are running, so the pool needs two free threads
    // here or the wait would never end. Whether the second caller joins the renewal under way or
    // finds its result, the server must see one challenge and one session request.
    std::latch both(2);
    const auto take = [&] {
        return run_on_api_runtime(device_->accounts, [&] {
            both.arrive_and_wait();
            return service().session();
        });
    };
    auto first = take();
    auto second = take();
    auto a = first.wait();
    auto b = second.wait();
    ASSERT_TRUE(a) << a.error().debug();
    ASSERT_TRUE(b) << b.error().debug();
    EXPECT_EQ(a->token, b->token);
    EXPECT_EQ(count("POST", "/v1/auth/challenges"), 1);
    EXPECT_EQ(renewals(), 1);
}

TEST_F(AccountServiceTest, SessionIsReusedBelow3300Seconds) {
    auto first = service().session();
    ASSERT_TRUE(first) << first.error().debug();
    EXPECT_EQ(first->identity_epoch, account_->signed_in.account.identity_epoch);

    // 3299900 ms is 3299.9 s, just below the limit. The 100 ms added further down make exactly
    // 3300 s, which already renews, so the limit itself is outside the usable range.
    device_->clock.advance(std::chrono::milliseconds(3299900));
    auto reused = service().session();
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->token, first->token);
    EXPECT_EQ(renewals(), 1);

    device_->clock.advance(std::chrono::milliseconds(100));
    auto renewed = service().session();
    ASSERT_TRUE(renewed) << renewed.error().debug();
    EXPECT_NE(renewed->token, first->token);
    EXPECT_EQ(renewals(), 2);

    // A clock read before the session's instant leaves it in use.
    device_->clock.advance(-std::chrono::hours(2));
    EXPECT_TRUE(service().cached_session());
}

TEST_F(AccountServiceTest, SessionsBodyWithoutAnOsText) {
    ASSERT_TRUE(service().session());
    const auto log = server_->requests();
    // Collects the keys from all session requests in the log. A second renewal would append four
    // more and fail the comparison.
    std::vector<std::string> keys;
    for (const auto& request : log) {
        if (request["path"] == "/v1/auth/sessions") {
            // ordered_json keeps the members in the order they were sent, where plain json would
            // sort them, so the comparison pins the order as well as the set of keys.
            const auto body = nlohmann::ordered_json::parse(request["body"].get<std::string>());
            for (const auto& [key, value] : body.items()) {
                keys.push_back(key);
            }
        }
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"accountId", "deviceId", "challenge", "signature"}));
}

TEST_F(AccountServiceTest, LocalFailuresEndTheRenewalBeforeAnyRequest) {
    // The vault is still open here, so the missing device file is the only obstacle and the device
    // key error comes back unchanged.
    std::filesystem::remove(device_->dir / "device.json");
    EXPECT_EQ(service().session(), std::unexpected(AccountErrorKind(DeviceKeyError::Failed)));

    // Both the test's reference and the one in the hooks have to go. With either left, the vault
    // would stay open and the missing file would not matter.
    device_->vault.reset();
    device_->hooks->take_open_vault().reset();
    std::filesystem::remove(device_->dir / "vault.sqlite");
    CaptureStderr();
    // device.json is still missing as well, so getting the vault error shows that it takes
    // precedence over the device key failure.
    EXPECT_EQ(service().session(), std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
    std::string log = GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("vorlamen: vault error: ")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

    // The file now exists but its 4096 bytes are no vault. The caller gets the same Internal error
    // as for a missing file, and the cause is only in the log.
    std::ofstream(device_->dir / "vault.sqlite") << std::string(4096, 'x');
    CaptureStderr();
    EXPECT_EQ(service().session(), std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
    log = GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("vorlamen: vault error: ")) << log;
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(AccountServiceTest, AnswerForAnotherAccountLeavesTheSlot) {
    // A second real account supplies a well-formed account body, so the scripted answer below is
    // wrong only in whose account it describes.
    auto other = testing::create_account(*api_, *server_, "noa@example.test", "pw two");
    ASSERT_TRUE(other);
    auto other_account = send_json(*api_, Method::Get, "v1/account",
                                   other->signed_in.session.token.view(), std::nullopt);
    ASSERT_TRUE(other_account);
    auto first = service().session();
    ASSERT_TRUE(first);
    // One hour is 3600 s, past the 3300 s limit, so the next session() has to renew and meets the
    // scripted answer.
    device_->clock.advance(std::chrono::hours(1));
    server_->script(
        "POST", "/v1/auth/sessions",
        {{{"status", 200},
          {"body",
           {{"session", {{"token", "t"}, {"expiresAt", "e"}}}, {"account", *other_account}}}}});
    CaptureStderr();
    EXPECT_EQ(service().session(),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
    EXPECT_EQ(GetCapturedStderr(), "vorlamen: server error: the server sent an invalid answer\n");
    // The stale session is still what the slot holds.
    device_->clock.advance(-std::chrono::hours(1));
    auto kept = service().cached_session();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->token, first->token);
}

TEST_F(AccountServiceTest, UnauthorizedOnceRenewsAndRetries) {
    ASSERT_TRUE(service().session());
    server_->clear_requests();
    // One scripted answer only: the first attempt gets the 401 and the second reaches the server's
    // normal handler. The session was fetched and the log cleared beforehand, so the one renewal
    // counted is the one caused by the 401.
    server_->script("GET", "/v1/account",
                    {{{"status", 401}, {"body", {{"error", "unauthorized"}}}}});
    std::atomic<int> attempts = 0;
    auto email = fetch(attempts);
    ASSERT_TRUE(email) << email.error().debug();
    EXPECT_EQ(*email, "lia@example.test");
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(renewals(), 1);
}

TEST_F(AccountServiceTest, RetryRuleOnScriptedAnswers) {
    struct Row {
        const char* name;
        nlohmann::json answers;
        AccountErrorKind expected;
        int attempts;
    };
    // Only a 401 with the code "unauthorized" earns a second attempt, and a second such answer is
    // final. Another code with 401, or the same code with 403, is returned after one attempt.
    const std::vector<Row> rows = {
        {"401 unauthorized twice",
         {{{"status", 401}, {"body", {{"error", "unauthorized"}}}},
          {{"status", 401}, {"body", {{"error", "unauthorized"}}}}},
         AccountErrorKind::Server{"unauthorized"},
         2},
        {"401 device_revoked",
         {{{"status", 401}, {"body", {{"error", "device_revoked"}}}}},
         AccountErrorKind::Server{"device_revoked"},
         1},
        {"403 unauthorized",
         {{{"status", 403}, {"body", {{"error", "unauthorized"}}}}},
         AccountErrorKind::Server{"unauthorized"},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fills the slot again if the row before emptied it, so the scripted answer always meets a
        // call that starts with a session.
        ASSERT_TRUE(service().session());
        server_->script("GET", "/v1/account", row.answers);
        std::atomic<int> attempts = 0;
        EXPECT_EQ(fetch(attempts), std::unexpected(row.expected));
        EXPECT_EQ(attempts, row.attempts);
        if (row.attempts == 1) {
            EXPECT_TRUE(service().cached_session());  // the session is kept
        }
    }
}

TEST_F(AccountServiceTest, UnreadableAnswerIsInvalidResponse) {
    ASSERT_TRUE(service().session());
    // "text" puts a raw body in place of JSON. The status is 200, so the failure comes from
    // reading the answer, and it is not retried.
    server_->script("GET", "/v1/account", {{{"status", 200}, {"text", "not json"}}});
    std::atomic<int> attempts = 0;
    CaptureStderr();
    EXPECT_EQ(fetch(attempts),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
    EXPECT_EQ(GetCapturedStderr(), "vorlamen: server error: the server sent an invalid answer\n");
    EXPECT_EQ(attempts, 1);
}

TEST_F(AccountServiceTest, NoNetworkIsOffline) {
    // A client of a port nothing listens on.
    auto closed = ApiClient::create(*vault::parse_url("http://127.0.0.1:9/"), std::nullopt);
    ASSERT_TRUE(closed);
    // This device has no session yet, so the connection already fails during the renewal. That is
    // why the wrapped call is expected to make no attempt at all.
    auto local = testing::make_local_device(*closed, account_->signed_in,
                                            account_->account.secret_key, account_->account.device);
    ASSERT_NE(local, nullptr);
    std::atomic<int> attempts = 0;
    CaptureStderr();
    auto result = run_on_api_runtime(local->accounts, [&] {
                      return authorized(local->service(), FetchAccount{&attempts});
                  }).wait();
    const std::string log = GetCapturedStderr();
    EXPECT_EQ(result, std::unexpected(AccountErrorKind(AccountErrorKind::Offline{})));
    EXPECT_TRUE(log.starts_with("vorlamen: could not reach the server: ")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(attempts, 0);
}

TEST_F(AccountServiceTest, FailedRenewalNeverRunsTheCall) {
    for (const DeviceKeyError error : {DeviceKeyError::Failed, DeviceKeyError::Unavailable}) {
        // The renewal needs the device keys before it can send anything, so this failure stops it
        // early. Both errors must reach the caller as they are, without a request or an attempt.
        device_->memory_sealer->fail_with(error);
        std::atomic<int> attempts = 0;
        EXPECT_EQ(fetch(attempts), std::unexpected(AccountErrorKind(error)));
        EXPECT_EQ(attempts, 0);
    }
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(AccountServiceTest, TrailingStepIsRetriedAlone) {
    ASSERT_TRUE(service().session());
    std::atomic<int> requests = 0;
    std::atomic<int> trailing = 0;
    // Answers are used in order: 200 for the first step, 401 for the trailing step, and the normal
    // handler for the trailing step's second attempt. That gives one request and two trailing
    // attempts.
    server_->script("GET", "/v1/account",
                    {{{"status", 200}, {"body", nlohmann::json::object()}},
                     {{"status", 401}, {"body", {{"error", "unauthorized"}}}}});
    auto outcome =
        run_on_api_runtime(device_->accounts, [&] {
            // The outer result tells whether the first step succeeded, and `trailing` inside it
            // carries its own result. A trailing failure therefore does not hide that the request
            // went through.
            return std::expected<TwoStepOutcome<int, std::string>, AccountErrorKind>(authorized(
                service(),
                [&](ApiClient client,
                    const ServerSession& session) -> std::expected<int, ClientError> {
                    ++requests;
                    auto sent = send_json(client, Method::Get, "v1/account", session.token.view(),
                                          std::nullopt);
                    if (!sent) {
                        return std::unexpected(sent.error());
                    }
                    return 7;
                },
                [&](ApiClient client, const ServerSession& session, const int& value) {
                    // Runs on both trailing attempts, so the value from the first step must
                    // survive the renewal between them.
                    EXPECT_EQ(value, 7);
                    return FetchAccount{&trailing}(std::move(client), session);
                }));
        }).wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->request, 7);
    ASSERT_TRUE(outcome->trailing);
    EXPECT_EQ(*outcome->trailing, "lia@example.test");
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(trailing, 2);
}

TEST_F(AccountServiceTest, RememberedKeyIsWipedWhenReplaced) {
    std::array<std::uint8_t, unlock_key_bytes> first{};
    // Non-zero bytes, so a block that reads as zero later must have been wiped.
    first.fill(1);
    std::array<std::uint8_t, unlock_key_bytes> second{};
    second.fill(2);
    service().remember_unlock_key(first);
    {
        // Watches only while the key is replaced, so the blocks it sees belong to that step. At
        // least one is required, because with none released the zero check would prove nothing.
        vault::testing::ReleasedBlocks blocks;
        service().remember_unlock_key(second);
        EXPECT_GE(blocks.count(), 1u);
        EXPECT_TRUE(blocks.all_zeroed());
    }
    auto kept = service().remembered_unlock_key();
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::vector<std::uint8_t>(kept->span().begin(), kept->span().end()),
              std::vector<std::uint8_t>(second.begin(), second.end()));
}

TEST_F(AccountServiceTest, ConfirmingThePasswordWithoutAProtector) {
    // Quick unlock is switched on, but this device cannot protect a key. Confirming must then skip
    // the file without logging and still remember the key in memory.
    device_->hooks->quick_unlock = true;
    std::array<std::uint8_t, unlock_key_bytes> key{};
    key.fill(3);
    CaptureStderr();
    service().confirm_master_password(key);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(device_->dir / "quick-unlock.json"));
    EXPECT_TRUE(service().remembered_unlock_key());
}

TEST_F(AccountServiceTest, EnrollingTheRememberedKey) {
    EXPECT_EQ(service().enroll_remembered_key(), RememberedKeyEnrollment::NoKey);
    std::array<std::uint8_t, unlock_key_bytes> key{};
    key.fill(5);
    service().remember_unlock_key(key);
    // This device's protector cannot protect keys: nothing is written.
    EXPECT_EQ(service().enroll_remembered_key(), RememberedKeyEnrollment::NotSaved);
    EXPECT_FALSE(std::filesystem::exists(device_->dir / "quick-unlock.json"));
    // The failed enrolment above leaves no file, so after forgetting the key there is again
    // nothing to enrol and the answer returns to NoKey.
    service().forget_unlock_key();
    EXPECT_EQ(service().enroll_remembered_key(), RememberedKeyEnrollment::NoKey);
}

TEST_F(AccountServiceTest, ForgettingRemovesEveryTrace) {
    ASSERT_TRUE(service().session());
    std::array<std::uint8_t, unlock_key_bytes> key{};
    key.fill(4);
    service().remember_unlock_key(key);
    const std::vector<std::string> files = {"quick-unlock.json", "recovery.json",
                                            "usage.json",        "vault.sqlite-journal",
                                            "vault.sqlite-wal",  "vault.sqlite-shm"};
    // The contents do not matter, only that the files exist. The last three are the companions
    // SQLite keeps beside a database.
    for (const std::string& name : files) {
        std::ofstream(device_->dir / name) << "{}";
    }
    ASSERT_TRUE(service().has_local_account());
    // Forgetting waits until nobody else holds the vault, so a reference kept here would leave the
    // wait() below blocked for good.
    device_->vault.reset();  // the hooks hold the session's reference

    CaptureStderr();
    auto forgotten = run_on_api_runtime(device_->accounts, [&] {
                         return service().forget_account_locally();
                     }).wait();
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_TRUE(forgotten) << forgotten.error().debug();
    EXPECT_FALSE(service().cached_session());
    EXPECT_FALSE(service().remembered_unlock_key());
    EXPECT_EQ(device_->memory_sealer->keys().size(), 0u);
    // Covers vault.sqlite and device.json too, along with any file the list above does not name.
    EXPECT_TRUE(std::filesystem::is_empty(device_->dir.path()));
    EXPECT_FALSE(service().has_local_account());
    EXPECT_TRUE(service().usage_counters().empty());

    // Even an invalid device.json makes the device look signed in; the vault alone does not.
    std::ofstream(device_->dir / "vault.sqlite") << "x";
    EXPECT_FALSE(service().has_local_account());
    std::ofstream(device_->dir / "device.json") << "x";
    EXPECT_TRUE(service().has_local_account());
    // A zero-length vault file is what a killed creation leaves: no account yet.
    std::ofstream(device_->dir / "vault.sqlite", std::ios::trunc).close();
    EXPECT_FALSE(service().has_local_account());
}

TEST_F(AccountServiceTest, OneJoinAtATime) {
    auto first = service().begin_join();
    ASSERT_TRUE(first);
    EXPECT_EQ(service().begin_join().error(), AccountErrorKind(AccountErrorKind::Internal{}));
    // Moving hands the claim on. `first` stays alive as an empty guard, and neither it nor the
    // move may free the slot, so the next begin_join() must fail.
    JoinGuard moved = std::move(*first);
    EXPECT_FALSE(service().begin_join());
    { [[maybe_unused]] JoinGuard ended = std::move(moved); }
    // Works only because the last owner of the claim was destroyed in the block above.
    EXPECT_TRUE(service().begin_join());
}

TEST_F(AccountServiceTest, ForgettingAnEmptyFolderSucceedsQuietly) {
    device_->vault.reset();
    std::filesystem::remove(device_->dir / "device.json");
    // The returned reference is a temporary that ends with this statement, which closes the vault
    // before its file is removed.
    ASSERT_TRUE(device_->hooks->take_open_vault());  // no open vault either
    std::filesystem::remove(device_->dir / "vault.sqlite");
    CaptureStderr();
    // Files that are already gone count as removed, so there is neither an error nor a log line.
    EXPECT_TRUE(service().forget_account_locally());
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(AccountServiceTest, UndeletableVaultKeepsItsCompanions) {
    device_->vault.reset();
    // With no open reference left, forgetting has nothing to wait for and can be called directly
    // on the test's thread.
    device_->hooks->take_open_vault().reset();
    std::filesystem::remove(device_->dir / "vault.sqlite");
    // A folder that is not empty cannot be removed as a file, even by root.
    std::filesystem::create_directories(device_->dir / "vault.sqlite" / "inside");
    for (const char* name : {"vault.sqlite-journal", "vault.sqlite-wal", "vault.sqlite-shm",
                             "usage.json", "recovery.json"}) {
        std::ofstream(device_->dir / name) << "x";
    }
    CaptureStderr();
    EXPECT_EQ(service().forget_account_locally(),
              std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
    const std::string log = GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("vorlamen: could not remove " +
                                (device_->dir / "vault.sqlite").string() + ": "))
        << log;
    // SQLite may need the journal or the write-ahead log to recover a database, so they must stay
    // for as long as the main file does.
    for (const char* name : {"vault.sqlite-journal", "vault.sqlite-wal", "vault.sqlite-shm"}) {
        EXPECT_TRUE(std::filesystem::exists(device_->dir / name)) << name;
    }
    // The failure does not end the clean-up: files that do not depend on the vault still go,
    // device.json among them.
    for (const char* name : {"usage.json", "recovery.json", "device.json"}) {
        EXPECT_FALSE(std::filesystem::exists(device_->dir / name)) << name;
    }
}

TEST_F(AccountServiceTest, ForgettingWaitsForWorkHoldingTheVault) {
    // `holding` tells the test that the operation has started, and `release` keeps it from ending
    // until the checks on the half-done forgetting are made.
    std::latch holding(1);
    std::latch release(1);
    std::atomic<bool> forgotten = false;
    // An operation that holds the vault across a (stand-in) request, then locks it.
    auto operation = run_on_api_runtime(
        device_->accounts,
        [&, vault = device_->vault]() mutable -> std::expected<bool, AccountErrorKind> {
            holding.count_down();
            release.wait();
            // By now the forgetting has closed the vault, so holding a reference no longer gives
            // access and lock() must report Closed.
            auto guard = vault->lock();
            const bool closed = !guard && guard.error() == ClientError(ClientError::Closed{});
            // Read before the reference is dropped. After the reset the forgetting may finish at
            // any moment, and the flag could already be true.
            const bool before_forgetting = !forgotten.load();
            vault.reset();
            return closed && before_forgetting;
        });
    holding.wait();
    // Lets the test observe the vault without being one of the holders the forgetting waits for.
    const std::weak_ptr<SharedVault> watch = device_->vault;
    device_->vault.reset();
    auto forget = run_on_api_runtime(device_->accounts, [&] {
        auto result = service().forget_account_locally();
        forgotten = true;
        return result;
    });
    // Until the forgetting has closed the vault, which the operation still holds.
    for (;;) {
        // Never null at this point, because the operation keeps its reference until `release`
        // opens. The strong reference taken here ends with each pass, so it delays the forgetting
        // only briefly.
        const std::shared_ptr<SharedVault> vault = watch.lock();
        ASSERT_TRUE(vault);
        // The failing lock is the signal that the vault was closed. A successful one gives a
        // temporary guard that is released before the loop goes on.
        if (!vault->lock()) {
            break;
        }
        std::this_thread::yield();
    }
    // Closed but still held, so nothing may be deleted yet. These checks have to come before
    // `release` opens.
    EXPECT_TRUE(std::filesystem::exists(device_->dir / "vault.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(device_->dir / "device.json"));
    EXPECT_FALSE(forgotten);
    release.count_down();
    EXPECT_EQ(operation.wait(), true);
    EXPECT_TRUE(forget.wait());
    EXPECT_FALSE(std::filesystem::exists(device_->dir / "vault.sqlite"));
}

// The threads of this process named as the run time's, "vorlamen-api".
std::size_t api_threads() {
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        // Linux lists each thread as a folder whose "comm" file holds its name, cut to 15
        // characters; "vorlamen-api" has 12 and fits. If a thread ends before its file is read,
        // the name stays empty and is not counted.
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names.count(std::string(api_thread_name));
}

// `api_threads` once the kernel has dropped the threads that ended: a joined thread's entry can
// outlive the join for a moment.
std::size_t settled_api_threads() {
    // Polls every 5 ms for at most 10 s, then returns the real count, so threads that never end
    // show up as a number in the caller's failed check.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (api_threads() != 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return api_threads();
}

TEST_F(AccountServiceTest, RunTimeThreadsAndEndings) {
    std::latch running(1);
    std::latch release(1);
    auto held =
        run_on_api_runtime(device_->accounts, [&]() -> std::expected<int, AccountErrorKind> {
            running.count_down();
            release.wait();
            return 1;
        });
    // Keeps a pool thread occupied, so it is certain to exist while the threads are counted.
    running.wait();
    EXPECT_GE(api_threads(), 3u);  // two I/O threads and one of the pool
    release.count_down();
    EXPECT_EQ(held.wait(), 1);

    CaptureStderr();
    auto thrown =
        run_on_api_runtime(device_->accounts, []() -> std::expected<int, AccountErrorKind> {
            // The exception must not leave the pool thread. It becomes an Internal result, so
            // wait() still returns, and nothing is logged.
            throw std::runtime_error("library failure");
        }).wait();
    EXPECT_EQ(thrown, std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
    EXPECT_EQ(GetCapturedStderr(), "");

    // A dropped handle cancels nothing.
    std::latch ran(1);
    {
        // The handle may be destroyed before the task has even started. The latch is declared
        // outside the block and awaited after it, so the task's reference stays valid.
        auto dropped =
            run_on_api_runtime(device_->accounts, [&]() -> std::expected<int, AccountErrorKind> {
                ran.count_down();
                return 2;
            });
    }
    ran.wait();

    // Results reach the delivery through the executor hook.
    std::latch delivered(1);
    std::atomic<int> value = 0;
    auto handle = run_on_api_runtime(
        device_->accounts, []() -> std::expected<int, AccountErrorKind> { return 5; },
        [&](std::expected<int, AccountErrorKind> result) {
            // Stored before the latch opens, so the check after delivered.wait() sees it. An error
            // would store 0 and fail the comparison with 5.
            value = result.value_or(0);
            delivered.count_down();
        });
    delivered.wait();
    EXPECT_EQ(value, 5);
}

// Far enough away that only a stop that does not work reaches it, and short of the client's own
// 30 s time-out, which would end a stalled call without any stop.
std::chrono::steady_clock::time_point generous_deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(20);
}

TEST_F(AccountServiceTest, StopCancelsACallTheServerNeverAnswers) {
    // With a session in place no renewal is needed, so the stalled answer hits the account request
    // itself.
    ASSERT_TRUE(service().session());
    server_->clear_requests();
    // Headers at once, then a body that would come only after the test has long ended.
    server_->script("GET", "/v1/account",
                    {{{"status", 200}, {"body", {{"email", "x"}}}, {"stall", 600}}});
    std::atomic<int> attempts = 0;
    CaptureStderr();
    auto call = run_on_api_runtime(device_->accounts,
                                   [&] { return authorized(service(), FetchAccount{&attempts}); });
    // Stops only once the server has logged the request, so the call is cancelled in flight and
    // not refused at the start.
    while (count("GET", "/v1/account") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(service().stop(generous_deadline()));
    // A cancelled call reports Offline, like a lost connection. The single attempt checked below
    // shows that it is not retried.
    EXPECT_EQ(call.wait(), std::unexpected(AccountErrorKind(AccountErrorKind::Offline{})));
    (void)GetCapturedStderr();
    EXPECT_EQ(attempts, 1);
}

TEST_F(AccountServiceTest, StopIsRepeatableAndRefusesLaterWork) {
    ASSERT_GE(api_threads(), 2u);
    EXPECT_TRUE(service().stop(generous_deadline()));
    // Joined, not merely done with their work: nothing of them is left in the process.
    EXPECT_EQ(settled_api_threads(), 0u);
    // With the threads already joined, a second stop has nothing left to do and must still report
    // success.
    EXPECT_TRUE(service().stop(generous_deadline()));
    std::atomic<bool> ran = false;
    auto later =
        run_on_api_runtime(device_->accounts, [&]() -> std::expected<int, AccountErrorKind> {
            ran = true;
            return 1;
        });
    // Refused work still completes its handle with an error, so a caller waiting on it does not
    // hang after the stop.
    EXPECT_EQ(later.wait(), std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
    EXPECT_FALSE(ran);
}

TEST_F(AccountServiceTest, StopEndsAtItsDeadlineWhileWorkRuns) {
    std::latch running(1);
    std::latch release(1);
    auto held =
        run_on_api_runtime(device_->accounts, [&]() -> std::expected<int, AccountErrorKind> {
            running.count_down();
            release.wait();
            return 1;
        });
    running.wait();
    std::atomic<bool> queued_ran = false;
    // The held task blocks past the 50 ms, so stop() gives up and returns false. It has already
    // closed the run time to new work by then, as the refused task below shows.
    EXPECT_FALSE(service().stop(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    auto refused =
        run_on_api_runtime(device_->accounts, [&]() -> std::expected<int, AccountErrorKind> {
            queued_ran = true;
            return 2;
        });
    // Waited for while the held task is still blocked, so the refusal cannot depend on running
    // work coming to an end.
    EXPECT_EQ(refused.wait(), std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
    release.count_down();
    // Work that was running at the missed deadline is not abandoned: it finishes and its result
    // still reaches the handle.
    EXPECT_EQ(held.wait(), 1);
    // A stop that missed its deadline can be called again, and this one completes the join once
    // the task has ended.
    EXPECT_TRUE(service().stop(generous_deadline()));
    EXPECT_EQ(settled_api_threads(), 0u);
    // Checked after the threads are gone, when nothing could still run the refused task late.
    EXPECT_FALSE(queued_ran);
}

}  // namespace
}  // namespace vorlamen::sync
