/*
 * Covers the notice banner and the canceling of a recovery. The first tests turn a timestamp into
 * local wording, pick the notice for the banner, check its texts, and check that a refresh reports
 * whether the window's notices changed. The last test runs cancel_recovery against a fake host:
 * the call starts a request, the test fulfills the stored promise, and pumping the event loop
 * brings the outcome back as a toast.
 */
#include "command/notices/notice_banner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "command/command_window.h"
#include "command/notices/recovery_cancel.h"
#include "sync/records/sync_records.h"
#include "vault/draft/draft_dates.h"

namespace vorlamen::command {
namespace {

// Sets `TZ` for one test and puts the old value back.
class ZoneScope {
  public:
    explicit ZoneScope(const char* zone) {
        // The value is copied into a string because the pointer from getenv may become invalid at
        // the setenv below.
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        // An unset variable is removed again rather than set to an empty text, which is a
        // different state.
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::optional<std::string> old_;
};

// Meant for valid timestamps only: value() throws on text that cannot be parsed.
std::int64_t at(std::string_view text) {
    return vault::parse_timestamp(text).value();
}

TEST(NoticeBanner, RecoveryMomentInTheLocalZone) {
    // Expected local times from Python's datetime.fromisoformat(...).astimezone(ZoneInfo(zone)).
    struct Case {
        const char* zone;
        std::string_view now;
        std::string_view available;
        bool english;
        std::string text;
    };
    // Tomorrow is decided by the local calendar day, not by 24 hours: in Tokyo 14:30Z is 23:30,
    // and 15:01Z is 00:01 on the next day, 31 minutes later. Text that is not a full timestamp,
    // such as a date alone, comes back unchanged.
    for (const Case& c : {
             Case{"America/Sao_Paulo", "2026-12-29T12:00:00Z", "2026-12-30T12:00:00Z", true,
                  "tomorrow, Dec 30, 9:00 AM"},
             Case{"America/Sao_Paulo", "2026-12-29T12:00:00Z", "2026-12-30T12:00:00Z", false,
                  "amanhã, 30 de dez., 09:00"},
             // 23:30 in Tokyo; one minute past the local midnight is already tomorrow.
             Case{"Asia/Tokyo", "2026-12-29T14:30:00Z", "2026-12-29T15:01:00Z", true,
                  "tomorrow, Dec 30, 12:01 AM"},
             Case{"Asia/Tokyo", "2026-12-29T14:30:00Z", "2026-12-30T00:00:00.250+09:00", true,
                  "tomorrow, Dec 30, 12:00 AM"},
             Case{"Asia/Tokyo", "2026-12-29T14:30:00Z", "next week", true, "next week"},
             Case{"Asia/Tokyo", "2026-12-29T14:30:00Z", "2026-12-30", true, "2026-12-30"},
         }) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::string(c.available));
        // Must live until the comparison is done, since the local time depends on TZ; it is
        // restored after each case.
        const ZoneScope zone(c.zone);
        EXPECT_EQ(recovery_moment_text(c.available, at(c.now), c.english), c.text);
    }
}

TEST(NoticeBanner, TheRecoveryWinsAndTheTextsFollowTheNotice) {
    i18n::set_current_locale("en");
    ReceivedNotice newer{"ana@example.org", vault::SecretString("Home Wi-Fi"), vault::new_item_id(),
                         1};
    ReceivedNotice older{"", vault::SecretString("Bank"), vault::new_item_id(), 0};
    const std::vector<Notice> notices{
        Notice{Notice::SpaceInvitation{"bo@example.org", "Family"}},
        Notice{Notice::Received{newer}},
        Notice{Notice::Received{older}},
    };
    // The invitation is first in the list but has no banner, so the first received notice, index
    // 1, is chosen.
    ASSERT_NE(banner_notice(notices), nullptr);
    EXPECT_EQ(*banner_notice(notices), notices[1]);
    EXPECT_EQ(banner_notice({Notice{Notice::SpaceInvitation{}}}), nullptr);

    EXPECT_EQ(banner_texts(notices[1], false, 0),
              (BannerTexts{"received-notice", "ana@example.org shared an item with you",
                           "Home Wi-Fi · Can edit", "Open"}));
    EXPECT_EQ(banner_texts(notices[2], false, 0)->title, " shared an item with you");
    EXPECT_EQ(banner_texts(notices[0], false, 0), std::nullopt);

    // A date that cannot be parsed is shown as given, so the expected sentence depends on neither
    // zone nor clock.
    const Notice recovery{Notice::Recovery{"not a date"}};
    const auto idle = banner_texts(recovery, false, 0);
    ASSERT_TRUE(idle.has_value());
    EXPECT_EQ(idle->id, "recovery-notice");
    EXPECT_EQ(idle->detail,
              "If it wasn't you, cancel it now. Otherwise it can be finished from not a date.");
    EXPECT_EQ(idle->button, "Cancel recovery");
    EXPECT_EQ(banner_texts(recovery, true, 0)->button, "Canceling…");
}

TEST(NoticeBanner, RefreshingUnchangedNoticesChangesNothing) {
    CommandWindow window;
    sync::PendingRecovery pending;
    pending.available_at = "2026-12-30T12:00:00Z";
    NoticeSources sources;
    sources.recovery = &pending;
    // The result tells whether the list changed: true when the recovery appears, false for the
    // same one again, true when it goes.
    EXPECT_TRUE(refresh_notices(window, sources));
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_FALSE(refresh_notices(window, sources)) << "nothing to redraw";
    sources.recovery = nullptr;
    EXPECT_TRUE(refresh_notices(window, sources));
    EXPECT_TRUE(window.notices.empty());
}

}  // namespace
}  // namespace vorlamen::command

namespace vorlamen::command {
namespace {

class FakeCancelHost final : public RecoveryCancelHost {
  public:
    CommandWindow* window() override { return gone ? nullptr : &record; }
    QObject* owner() override { return &owner_; }
    std::optional<framework::Future<CancelOutcome>> start_cancel() override {
        auto [promise, future] = framework::make_promise<CancelOutcome>();
        // Keeping the promise leaves the request running until the test sets its value.
        sent.push_back(std::move(promise));
        // The name comes from a structured binding, which is not moved implicitly on return.
        return std::move(future);
    }
    CancelOutcome finish(CancelOutcome outcome) override {
        ++finished;
        return outcome;
    }
    void show_toast(const QString& text) override { toasts.push_back(text.toStdString()); }
    void refresh_notices() override { ++refreshes; }
    void redraw() override {}

    CommandWindow record;
    bool gone = false;
    std::vector<framework::Promise<CancelOutcome>> sent;
    int finished = 0;
    int refreshes = 0;
    std::vector<std::string> toasts;

  private:
    QObject owner_;
};

void pump() {
    // Several rounds, so that events posted while others are handled get their turn too.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST(RecoveryCancel, OneRequestAtATimeThenItsToast) {
    i18n::set_current_locale("en");
    auto host = std::make_shared<FakeCancelHost>();
    cancel_recovery(host);
    cancel_recovery(host);
    // The index into sent counts requests actually started, not calls to cancel_recovery.
    ASSERT_EQ(host->sent.size(), 1u) << "a second click while it runs sends nothing";
    EXPECT_TRUE(host->record.recovery_busy);
    host->sent[0].set_value(CancelOutcome{});
    pump();
    EXPECT_FALSE(host->record.recovery_busy);
    EXPECT_EQ(host->toasts, std::vector<std::string>{"Recovery canceled."});
    EXPECT_EQ(host->refreshes, 1);

    cancel_recovery(host);
    ASSERT_EQ(host->sent.size(), 2u);
    host->sent[1].set_value(
        std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
    pump();
    EXPECT_EQ(host->finished, 2) << "the outcome is applied whatever it is";
    EXPECT_EQ(host->toasts.back(), i18n::translate("errors.offline"));
    EXPECT_FALSE(host->record.recovery_busy);

    // A window gone meanwhile shows nothing.
    cancel_recovery(host);
    // The request was started while the window was still there; only its outcome finds the window
    // gone, so the two earlier toasts stay the only ones.
    host->gone = true;
    host->sent[2].set_value(CancelOutcome{});
    pump();
    EXPECT_EQ(host->toasts.size(), 2u);
}

}  // namespace
}  // namespace vorlamen::command
