/*
 * Follows a press on a home notice's button from the bar to the host and back. A bar built by
 * notice_bar calls the host, the fake host stores the answer with its callback, and the test ends
 * it later, so the time in between can be examined. One notice object per person, kept in the
 * window, carries the busy flag across rebuilt bars. Other tests cover how those kept objects
 * follow the requests, and what happens when the window is gone.
 */
#include "command/notices/notice_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::command {
namespace {

vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[0] = n;
    return id;
}

sync::VerifiedPerson person(std::uint8_t n, std::string email, std::optional<std::string> name) {
    sync::VerifiedPerson p;
    p.id = id_of(n);
    p.email = std::move(email);
    p.name = std::move(name);
    return p;
}

// Answers as the backup layer does (nothing while busy, busy until the answer is handed back),
// but only when the test says so; posted steps run at once.
class FakeNoticeHost final : public NoticeActionsHost {
  public:
    struct Sent {
        KeepingAnswer answer;
        std::shared_ptr<backup::KeepingNotice> notice;
        backup::KeepingAnswered answered;
    };

    // Null stands for a closed window; the record itself stays, so a test can still read it
    // afterwards.
    CommandWindow* window() override { return gone ? nullptr : &record; }
    const backup::State* backup_state() override { return &state; }
    void answer(KeepingAnswer answer, std::shared_ptr<backup::KeepingNotice> notice,
                backup::KeepingAnswered answered) override {
        if (notice->busy) {
            return;
        }
        // Must come before the push below, which moves the pointer out of notice and leaves it
        // empty.
        notice->busy = true;
        sent.push_back({answer, std::move(notice), std::move(answered)});
    }
    void post(std::function<void()> step) override { step(); }
    void close_menu() override { record.open_menu.reset(); }
    void open_settings_page(std::string_view page) override { pages.emplace_back(page); }
    void show_toast(const QString& text) override { toasts.push_back(text.toStdString()); }
    void redraw() override { ++redraws; }

    // Ends the n-th answer with `toast`, as the layer hands it back.
    void end(std::size_t n, std::optional<std::string> toast) {
        // Cleared before the callback runs, so a bar rebuilt after the callback's redraw is no
        // longer disabled.
        sent[n].notice->busy = false;
        sent[n].answered(*sent[n].notice, std::move(toast));
    }

    CommandWindow record;
    backup::State state = backup::empty_backup_state();
    bool gone = false;
    std::vector<Sent> sent;
    std::vector<std::string> pages;
    std::vector<std::string> toasts;
    int redraws = 0;
};

class NoticeActionsTest : public ::testing::Test {
  protected:
    // Fixes the locale because the tests compare English sentences. Ana, id 1, has not agreed yet;
    // Bo, id 2, has agreed and has no name.
    void SetUp() override {
        i18n::set_current_locale("en");
        host_ = std::make_shared<FakeNoticeHost>();
        host_->state.backup = sync::Backup{};
        host_->state.backup->keeping = {
            {person(1, "ana@example.org", "Ana Maria Souza"), false, id_of(21)},
            {person(2, "bo@example.org", std::nullopt), true, id_of(22)},
        };
    }

    // Clicks the action `id` of `bar`; false when the bar has none.
    static bool click(const design::NoticeBar& bar, const QString& id) {
        // Looks at the actions only, not at bar.disabled. True therefore means that the button
        // exists and its handler ran, not that an answer was started, which lets a test press a
        // disabled bar.
        for (const design::NoticeAction& action : bar.actions) {
            if (action.id == id) {
                (*action.on_click)(nullptr);
                return true;
            }
        }
        return false;
    }

    design::NoticeBar bar_of(const Notice& notice, std::size_t n = 0) {
        return notice_bar(context_.globals(), host_->record, notice, n, host_);
    }

    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::shared_ptr<FakeNoticeHost> host_;
};

TEST_F(NoticeActionsTest, BarsAreNumberedAmongTheHomeNoticesWithTheirActions) {
    // The first two are not home notices and must be skipped without using up a number: the entry
    // at index 2 becomes home-notice0 and the one at index 5 becomes home-notice3. The kind of
    // notice decides the buttons, so Ana has Accept and Decline while asked, but only Decline once
    // agreed.
    const std::vector<Notice> notices = {
        {Notice::Recovery{"2026-12-30T12:00:00Z"}},
        {Notice::Received{ReceivedNotice{}}},
        {Notice::BackupAsked{"ana@example.org", "Ana Maria Souza", id_of(1)}},
        {Notice::BackupOnItsWay{"ana@example.org", "Ana Maria Souza", id_of(1)}},
        {Notice::BackupOnItsWay{"bo@example.org", std::nullopt, id_of(2)}},
        {Notice::SpaceInvitation{"bo@example.org", "Family"}},
    };
    struct Expected {
        QString id;
        QString text;
        std::vector<std::pair<QString, QString>> actions;
    };
    const std::vector<Expected> expected = {
        {QStringLiteral("home-notice0"),
         QStringLiteral("Ana Maria Souza asked you to keep a spare key."),
         {{QStringLiteral("home-notice-agree0"), QStringLiteral("Accept")},
          {QStringLiteral("home-notice-decline0"), QStringLiteral("Decline")}}},
        {QStringLiteral("home-notice1"),
         QStringLiteral("You agreed to keep Ana Maria Souza's spare key. It arrives when Ana "
                        "unlocks Vorlamen."),
         {{QStringLiteral("home-notice-decline1"), QStringLiteral("Decline")}}},
        // Without a name the address stands for both.
        {QStringLiteral("home-notice2"),
         QStringLiteral("You agreed to keep bo@example.org's spare key. It arrives when "
                        "bo@example.org unlocks Vorlamen."),
         {{QStringLiteral("home-notice-decline2"), QStringLiteral("Decline")}}},
        {QStringLiteral("home-notice3"),
         QStringLiteral("bo@example.org invited you to Family."),
         {{QStringLiteral("home-notice-link3"), QStringLiteral("See invitation")}}},
    };
    // The walk keeps its position between calls, so each call gives the next home notice and the
    // one after the last gives nothing.
    HomeNoticeWalk walk{notices};
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.id.toStdString());
        const std::optional<design::NoticeBar> bar =
            next_home_notice(walk, context_.globals(), host_->record, host_);
        ASSERT_TRUE(bar.has_value());
        EXPECT_EQ(bar->id, want.id);
        EXPECT_EQ(bar->text, want.text);
        EXPECT_FALSE(bar->disabled);
        std::vector<std::pair<QString, QString>> actions;
        for (const design::NoticeAction& action : bar->actions) {
            actions.emplace_back(action.id, action.label);
        }
        EXPECT_EQ(actions, want.actions);
    }
    EXPECT_FALSE(next_home_notice(walk, context_.globals(), host_->record, host_).has_value());
}

// The fake host never changes the requests, so the same notice can be pressed again once its
// answer has ended.
TEST_F(NoticeActionsTest, OneAnswerAtATimeAcrossRefreshes) {
    const Notice asked{Notice::BackupAsked{"ana@example.org", "Ana Maria Souza", id_of(1)}};
    ASSERT_TRUE(click(bar_of(asked), QStringLiteral("home-notice-agree0")));
    ASSERT_EQ(host_->sent.size(), 1u);
    EXPECT_EQ(host_->sent[0].answer, KeepingAnswer::Accept);
    EXPECT_EQ(host_->sent[0].notice->person_id, id_of(1));
    EXPECT_EQ(host_->redraws, 1);
    // Busy is kept per person: Ana's running answer leaves Bo's bar usable.
    EXPECT_TRUE(notice_busy(host_->record, id_of(1)));
    EXPECT_FALSE(notice_busy(host_->record, id_of(2)));

    // The bar made again after a refresh is greyed out; its presses start nothing.
    const design::NoticeBar again = bar_of(asked);
    EXPECT_TRUE(again.disabled);
    // The buttons are still there, so click returns true; what must not grow is the number of
    // answers sent.
    EXPECT_TRUE(click(again, QStringLiteral("home-notice-agree0")));
    EXPECT_TRUE(click(again, QStringLiteral("home-notice-decline0")));
    EXPECT_EQ(host_->sent.size(), 1u);

    // The accept ends well: no toast, a redraw, the bar live again.
    host_->end(0, std::nullopt);
    EXPECT_TRUE(host_->toasts.empty());
    // One redraw came from the first press and one from the end of the answer, so the two presses
    // in between added none.
    EXPECT_EQ(host_->redraws, 2);
    EXPECT_FALSE(bar_of(asked).disabled);

    // The decline's toast comes from the layer.
    ASSERT_TRUE(click(bar_of(asked), QStringLiteral("home-notice-decline0")));
    ASSERT_EQ(host_->sent.size(), 2u);
    EXPECT_EQ(host_->sent[1].answer, KeepingAnswer::Decline);
    // Compares pointers: the rebuilt bar must use the same object, or a busy flag set through one
    // bar would be unseen by the next.
    EXPECT_EQ(host_->sent[1].notice, host_->sent[0].notice) << "the person's notice is kept";
    host_->end(1, backup::declined_toast_text(*host_->sent[1].notice));
    EXPECT_EQ(host_->toasts,
              std::vector<std::string>{"You declined to keep Ana Maria Souza's spare key"});
}

TEST_F(NoticeActionsTest, KeptNoticesFollowTheRequests) {
    CommandWindow& window = host_->record;
    // The lookup creates the kept notice from the person's requests when there is none yet, and
    // gives null for a person without requests.
    const auto ana = kept_keeping_notice(window, &host_->state, id_of(1));
    ASSERT_NE(ana, nullptr);
    EXPECT_FALSE(ana->agreed);
    EXPECT_EQ(kept_keeping_notice(window, &host_->state, id_of(9)), nullptr) << "asks nothing";
    ASSERT_NE(kept_keeping_notice(window, &host_->state, id_of(2)), nullptr);
    // Stands for a running answer, without going through the host.
    ana->busy = true;

    // Ana agreed meanwhile and Bo's requests went: Ana's notice is the same one with new texts.
    host_->state.backup->keeping = {
        {person(1, "ana@example.org", "Ana"), true, id_of(21)},
    };
    // Compares pointers again: the text fields are updated in place and busy is left alone. The
    // lookup for Ana also drops Bo, who has no request left and no answer running.
    EXPECT_EQ(kept_keeping_notice(window, &host_->state, id_of(1)), ana);
    EXPECT_TRUE(ana->agreed);
    EXPECT_EQ(ana->name, "Ana");
    EXPECT_TRUE(ana->busy);
    EXPECT_FALSE(window.keeping.contains(id_of(2)));

    // Gone from the requests while its answer runs, it stays until that answer ends.
    host_->state.backup->keeping.clear();
    // Null says that Ana asks nothing any more, although her entry is still held in the window for
    // the running answer.
    EXPECT_EQ(kept_keeping_notice(window, &host_->state, id_of(1)), nullptr);
    EXPECT_TRUE(window.keeping.contains(id_of(1)));
    // With the answer over, the next lookup removes the entry, even one made with a null state.
    ana->busy = false;
    (void)kept_keeping_notice(window, nullptr, id_of(1));
    EXPECT_TRUE(window.keeping.empty());
}

TEST_F(NoticeActionsTest, FailuresShowTheirTextAndAClosedWindowNothing) {
    // Two people, so two answers can run at once and be ended separately by their index in sent.
    const Notice asked{Notice::BackupAsked{"ana@example.org", "Ana Maria Souza", id_of(1)}};
    const Notice agreed{Notice::BackupOnItsWay{"bo@example.org", std::nullopt, id_of(2)}};
    ASSERT_TRUE(click(bar_of(asked), QStringLiteral("home-notice-agree0")));
    ASSERT_TRUE(click(bar_of(agreed, 1), QStringLiteral("home-notice-decline1")));
    ASSERT_EQ(host_->sent.size(), 2u) << "each person answers on their own";
    host_->end(0, i18n::translate("errors.offline"));
    EXPECT_EQ(host_->toasts, std::vector<std::string>{i18n::translate("errors.offline")});

    host_->gone = true;
    // Taken as a baseline, since the earlier presses and the first end have redrawn already.
    const int redraws = host_->redraws;
    host_->end(1, "You declined to keep bo@example.org's spare key");
    EXPECT_EQ(host_->toasts.size(), 1u);
    EXPECT_EQ(host_->redraws, redraws);
    // Nor does a press start anything.
    host_->gone = false;
    // Bo's notice is idle again after the end above, so a press would normally be sent. The count
    // staying at 2 is due to the closed window.
    const design::NoticeBar bar = bar_of(agreed, 1);
    host_->gone = true;
    EXPECT_TRUE(click(bar, QStringLiteral("home-notice-decline1")));
    EXPECT_EQ(host_->sent.size(), 2u);
}

TEST_F(NoticeActionsTest, SeeInvitationClosesTheMenuAndOpensTheSpaces) {
    host_->record.open_menu = CommandMenuKind::App;
    // The link only navigates: no answer is started, so the bar stays enabled after the press.
    const Notice invited{Notice::SpaceInvitation{"bo@example.org", "Family"}};
    ASSERT_TRUE(click(bar_of(invited), QStringLiteral("home-notice-link0")));
    EXPECT_FALSE(host_->record.open_menu.has_value());
    EXPECT_EQ(host_->pages, std::vector<std::string>{"spaces"});
    EXPECT_FALSE(bar_of(invited).disabled);
    // Without a host the bars carry no actions.
    EXPECT_TRUE(notice_bar(context_.globals(), host_->record, invited, 0, nullptr).actions.empty());
}

}  // namespace
}  // namespace vorlamen::command
