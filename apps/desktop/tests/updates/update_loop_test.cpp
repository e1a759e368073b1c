/*
 * Drives the update loop from the first timed check to the restart, with a fake clock for the
 * schedule and a real HTTPS server for the feed and package. Tests set the shared `Updates`
 * global, advance the clock or ask for a check, and then read the phase back from that global.
 * Network results arrive through the Qt event loop, so a test has to wait for the closing phase
 * before it goes on. The restart is replaced by a recorder in the fixture, and `restart_into` is
 * tested separately with a small shell script.
 */
#include "updates/update_loop.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/accounts.h"
#include "base/globals/standard_frame.h"
#include "base/update_phase.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "session/session.h"
#include "sync/testing/memory_sealer.h"
#include "tests/updates/package/update_fixtures.h"
#include "updates/restart.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using updates::testing::feed_json;
using updates::testing::read_file;
using updates::testing::write_file;

constexpr auto settle = 10000;  // ms that a check against the loopback server may take

// Gives each test a server, keys, a data folder, an app folder and a context in phase Idle. The
// loop itself is not started, so a test can first write settings or packages.
class UpdateLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping here leaves `SetUp` early, and `TearDown` still runs, with no account service
        // set.
        if (::access(updates::testing::minisign_program, X_OK) != 0) {
            GTEST_SKIP() << "minisign is not installed";
        }
        signer_.emplace(scratch_.path());
        data_ = scratch_.path() / "data";
        app_ = scratch_.path() / "vorlamen";
        fs::create_directories(data_);
        fs::create_directories(app_);
        auto api = sync::ApiClient::create(*vault::parse_url(server_.url("/")), std::nullopt);
        ASSERT_TRUE(api);
        sync::AccountServiceParts parts{*api, data_,
                                        std::make_shared<sync::testing::MemorySealer>(),
                                        std::make_shared<sync::UnsupportedProtector>()};
        auto service = sync::AccountService::create(std::move(parts));
        ASSERT_TRUE(service);
        context_.globals().set(Accounts{std::move(*service)});
        context_.globals().set(Session{});
        context_.globals().set(Updates{UpdatePhase::Idle, std::nullopt, app_});
        // The tests see this offer end in UpToDate, so a test that wants an install must serve a
        // higher version.
        serve_stable("0.9.0");
    }

    void TearDown() override {
        // Absent when `SetUp` ended early. Otherwise the background work is stopped before the
        // members it may use are destroyed.
        if (const auto* accounts = context_.globals().find<Accounts>(); accounts != nullptr) {
            (void)accounts->service->runtime().stop(std::chrono::steady_clock::now() + 5s);
        }
    }

    // Calling it again replaces the earlier feed. The default signature is enough where the offer
    // is not installed.
    void serve_stable(const std::string& version, const std::string& signature = "c2ln") {
        server_.serve("/v1/releases/desktop/latest-linux-x86_64.json",
                      {200, feed_json(version, server_.url("/package"), signature)});
    }

    void start_loop() {
        // The restart callback only records its `hidden` flag, so the test program is not replaced
        // and `restarts_` shows how often and in which way a restart was asked for.
        update_loop(context_,
                    UpdateSettings{
                        server_.source(*signer_), {}, [this](framework::AppContext&, bool hidden) {
                            restarts_.push_back(hidden);
                        }});
    }

    [[nodiscard]] const Updates& updates() const { return *context_.globals().find<Updates>(); }

    // Changes a copy of the current value, so the folder and `last_check` stay as they were.
    void set_phase(UpdatePhase phase) {
        Updates changed = updates();
        changed.phase = phase;
        context_.globals().set(std::move(changed));
    }

    // Lets the loopback check end, its results reaching the main thread.
    [[nodiscard]] bool settles_in(UpdatePhase phase) {
        // Waits in real time while running the event loop, because the fake clock does not move
        // network work. Gives false if the phase has not come within 10 s.
        return QTest::qWaitFor([&] { return updates().phase == phase; }, settle);
    }

    // Members are destroyed in reverse order, so the folder outlives what works in it.
    // `scheduler_` must stay above `context_`, which is built with it.
    updates::testing::ScratchFolder scratch_;
    std::optional<updates::testing::Signer> signer_;
    updates::testing::LoopbackServer server_;
    fs::path data_;
    fs::path app_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::vector<bool> restarts_;
};

TEST_F(UpdateLoopTest, ChecksAfterTwoMinutesThenEverySixHours) {
    const auto started = scheduler_.now();
    start_loop();
    // Two ticks make the 120 s of the first check, so after one tick nothing may have begun.
    scheduler_.advance(update_tick);
    EXPECT_EQ(updates().phase, UpdatePhase::Idle);
    EXPECT_EQ(updates().last_check, std::nullopt);

    scheduler_.advance(update_tick);
    EXPECT_EQ(updates().phase, UpdatePhase::Checking);
    // `last_check` is set when a check begins, not when it ends: the phase is still Checking here.
    EXPECT_EQ(updates().last_check, started + 120s);
    ASSERT_TRUE(settles_in(UpdatePhase::UpToDate));

    // 21540 s after the check: not yet; 21600 s: more than 21599.
    scheduler_.advance(21660s - 120s);
    // The clock now stands at 21660 s after the start, which is 21540 s after the check at 120 s.
    // One more tick makes it 21720 s and the gap 21600 s.
    EXPECT_EQ(updates().phase, UpdatePhase::UpToDate);
    EXPECT_EQ(updates().last_check, started + 120s);
    scheduler_.advance(update_tick);
    EXPECT_EQ(updates().phase, UpdatePhase::Checking);
    EXPECT_EQ(updates().last_check, started + 21720s);
    ASSERT_TRUE(settles_in(UpdatePhase::UpToDate));
}

TEST_F(UpdateLoopTest, AutomaticUpdatesOffLeaveOnlyTheManualCheck) {
    write_file(data_ / "settings.json", R"({"automaticUpdates": false})");
    start_loop();
    // Ten minutes is well past the 120 s at which the first automatic check would come.
    scheduler_.advance(10min);
    EXPECT_EQ(updates().phase, UpdatePhase::Idle);
    check_for_updates(context_);
    EXPECT_EQ(updates().phase, UpdatePhase::Checking);
    ASSERT_TRUE(settles_in(UpdatePhase::UpToDate));
}

TEST_F(UpdateLoopTest, NoCheckWhileBusyReadyOrUnsupported) {
    start_loop();
    for (const UpdatePhase phase : {UpdatePhase::Checking, UpdatePhase::Installing,
                                    UpdatePhase::Ready, UpdatePhase::Unsupported}) {
        SCOPED_TRACE(phase_name(phase));
        set_phase(phase);
        check_for_updates(context_);
        // A check that starts sets Checking before the call returns, as the tests above show, so
        // no waiting is needed. For the Checking round only the empty `last_check` tells that no
        // second check began.
        EXPECT_EQ(updates().phase, phase);
        EXPECT_EQ(updates().last_check, std::nullopt);
    }
}

TEST_F(UpdateLoopTest, NoCheckWithoutTheAccountServiceOrAFolder) {
    start_loop();
    // The last field is the app folder. Only that is taken away here, and the account service
    // stays set.
    context_.globals().set(Updates{UpdatePhase::Idle, std::nullopt, std::nullopt});
    check_for_updates(context_);
    EXPECT_EQ(updates().phase, UpdatePhase::Idle);
}

TEST_F(UpdateLoopTest, FeedFailuresEndInFailedWithOneLine) {
    start_loop();
    server_.serve("/v1/releases/desktop/latest-linux-x86_64.json", {503, ""});
    ::testing::internal::CaptureStderr();
    check_for_updates(context_);
    // The result is kept and the capture ended before the ASSERT. Leaving the test with stderr
    // still captured would break the next test that captures it.
    const bool failed = settles_in(UpdatePhase::Failed);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    EXPECT_EQ(log, "vorlamen: update check failed: the server answered status 503\n");
}

TEST_F(UpdateLoopTest, AVerifiedReleaseEndsReadyWithItsVersion) {
    write_file(app_ / "vorlamen", "old program");
    // The new program lies one folder down in the package, under `app-1.4.0`, but is expected
    // directly in the app folder at the end.
    const fs::path build = scratch_.path() / "build";
    fs::create_directories(build / "app-1.4.0");
    write_file(build / "app-1.4.0" / "vorlamen", "new program");
    const std::string package = updates::testing::make_tar(build, "app-1.4.0");
    // The signature's trusted comment names this file, although the server offers the same bytes
    // at `/package`.
    const fs::path package_file = scratch_.path() / "Vorlamen_1.4.0_x64.tar";
    write_file(package_file, package);
    server_.serve("/package", {200, package});
    // The feed says `v1.4.0`, while the phases below carry `1.4.0`: the prefix is accepted here
    // even though `parse_version` refuses it.
    serve_stable("v1.4.0",
                 updates::testing::base64(signer_->signature_file(
                     package_file, updates::testing::file_comment("Vorlamen_1.4.0_x64.tar"))));
    start_loop();
    std::vector<UpdatePhaseReading> seen;
    // Observing starts after the loop does, so `seen` holds only what the check itself causes.
    auto watching = context_.globals().observe<Updates>(
        [&](const Updates&) { seen.push_back(current_update_phase(context_)); });
    check_for_updates(context_);
    ASSERT_TRUE(settles_in(UpdatePhase::Ready));
    const std::vector<UpdatePhaseReading> expected{
        {UpdatePhase::Checking, std::nullopt},
        {UpdatePhase::Installing, "1.4.0"},
        {UpdatePhase::Ready, "1.4.0"},
    };
    // Compares the whole sequence, so a skipped, repeated or extra change fails the test.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(read_file(app_ / "vorlamen"), "new program");
}

TEST_F(UpdateLoopTest, ARefusedPackageEndsFailedWithOneLine) {
    write_file(app_ / "vorlamen", "old program");
    server_.serve("/package", {200, "not the signed bytes"});
    // `%` is outside the base64 alphabet, so the expected line speaks of the signature and not of
    // the package bytes, which are wrong as well.
    serve_stable("1.4.0", "%%%");
    start_loop();
    ::testing::internal::CaptureStderr();
    check_for_updates(context_);
    const bool failed = settles_in(UpdatePhase::Failed);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    EXPECT_EQ(log, "vorlamen: update failed: unreadable signature\n");
    // A refused update must leave the installed program as it was.
    EXPECT_EQ(read_file(app_ / "vorlamen"), "old program");
}

TEST_F(UpdateLoopTest, WorkTheRunTimeDropsEndsFailedWithoutALine) {
    start_loop();
    (void)context_.globals().find<Accounts>()->service->runtime().stop(
        std::chrono::steady_clock::now() + 5s);
    ::testing::internal::CaptureStderr();
    // The account service is still there, so the check begins, but its stopped runtime no longer
    // carries out the work. The phase must still leave Checking, or later checks would be turned
    // away as busy.
    check_for_updates(context_);
    const bool failed = settles_in(UpdatePhase::Failed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(failed);
}

TEST_F(UpdateLoopTest, AReadyUpdateRestartsHiddenOnceNobodyUsesTheProgram) {
    start_loop();
    set_phase(UpdatePhase::Ready);
    // Unlocked: waits.
    vault::testing::TempDir vault_dir;
    // A session that holds a vault counts as unlocked, and that alone must hold the restart back.
    Session unlocked;
    unlocked.vault = std::make_shared<sync::SharedVault>(
        vault::testing::create_store(vault_dir / "vault.sqlite", vault::testing::make_account()));
    context_.globals().set(std::move(unlocked));
    scheduler_.advance(update_tick);
    EXPECT_TRUE(restarts_.empty());

    // Locked, with a window showing: waits.
    context_.globals().set(Session{});
    QWidget window;
    // Makes the window known to the program as one of its own before it is shown.
    note_app_window(&window);
    window.show();
    scheduler_.advance(update_tick);
    EXPECT_TRUE(restarts_.empty());

    // Minimised counts as not showing.
    window.showMinimized();
    scheduler_.advance(update_tick);
    // Exactly one restart, with `hidden` true.
    EXPECT_EQ(restarts_, std::vector<bool>{true});

    window.hide();
    // The recorder leaves the phase at Ready, so the next tick asks again. Clearing the list makes
    // the hidden window count by itself.
    restarts_.clear();
    scheduler_.advance(update_tick);
    EXPECT_EQ(restarts_, std::vector<bool>{true});
}

// Uses no fixture, because the fixture sets the account service. The folder is set, so the missing
// service is the only reason left for not checking.
TEST(CheckForUpdates, NothingStartsBeforeTheAccountService) {
    updates::testing::ScratchFolder scratch;
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    context.globals().set(Updates{UpdatePhase::Idle, std::nullopt, scratch.path()});
    // The empty settings, with no restart callback, are enough because no check or restart comes
    // about.
    update_loop(context, UpdateSettings{{}, {}, {}});
    check_for_updates(context);
    scheduler.advance(10min);
    EXPECT_EQ(current_update_phase(context).phase, UpdatePhase::Idle);
    EXPECT_EQ(context.globals().find<Updates>()->last_check, std::nullopt);
}

TEST(RestartArguments, TakesOverAndStartsHiddenWhenAsked) {
    EXPECT_EQ(restart_arguments(false), std::vector<std::string>{"--takes-over"});
    EXPECT_EQ(restart_arguments(true),
              (std::vector<std::string>{"--takes-over", "--start-hidden"}));
}

TEST(RestartInto, StartsTheProgramWithTheArgumentsOnlyWithAFolder) {
    updates::testing::ScratchFolder scratch;
    const fs::path program = scratch.path() / "vorlamen";
    const fs::path written = scratch.path() / "arguments";
    // The script writes one argument per line to a `.part` file and then renames it. The file
    // therefore appears under its final name only when complete, and the wait below cannot read
    // half of it.
    write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + written.string() + ".part\nmv " +
                            written.string() + ".part " + written.string() + "\n");
    fs::permissions(program, fs::perms::owner_all);
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);

    context.globals().set(Updates{UpdatePhase::Unsupported, std::nullopt, std::nullopt});
    (void)restart_into(context, program, true);
    context.globals().set(Updates{UpdatePhase::Ready, "1.4.0", scratch.path()});
    ::testing::internal::CaptureStderr();
    (void)restart_into(context, std::nullopt, true);
    (void)restart_into(context, scratch.path() / "missing", true);
    // One line for each of the two calls: having no program path is reported just like a path
    // where nothing exists.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorlamen: could not restart into the update: No such file or directory\n"
              "vorlamen: could not restart into the update: No such file or directory\n");
    EXPECT_FALSE(fs::exists(written));

    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden);
        // Without this the second round would find the file of the first and compare the wrong
        // arguments.
        fs::remove(written);
        (void)restart_into(context, program, hidden);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(written); }, settle));
        EXPECT_EQ(read_file(written), hidden ? "--takes-over\n--start-hidden\n" : "--takes-over\n");
    }
}

}  // namespace
}  // namespace vorlamen
