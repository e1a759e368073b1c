/*
 * Sends bridge events through `handle_bridge_event` and the event loop, and checks what they leave
 * in the globals, in the toast, on the application's window and in the usage list. The fixture
 * replaces the opener of the first window with a counter, so a test can see that the application
 * was asked to come forward. The owner check and the pairing answers are followed in the other
 * direction too, from the person's choice back to the channel or function that waits for it. Usage
 * events pass through one process-wide sink, so a test that wants them sets its target first and
 * clears it before returning.
 */
#include "bridge/bridge_events.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <memory>
#include <vector>

#include "account/usage_events.h"
#include "base/globals/globals.h"
#include "base/globals/standard_frame.h"
#include "base/i18n/translate.h"
#include "bridge/owner_check.h"
#include "bridge/pairing_answers.h"
#include "command/list/list_globals.h"
#include "framework/testing/fake_scheduler.h"
#include "shared/forward/forward.h"
#include "shared/forward/hide_app.h"
#include "shared/requests/pairing_prompt.h"
#include "window/toast.h"

namespace vorlamen::desktop_bridge {
namespace {

using namespace std::chrono_literals;

// Usage events go to one sink per process; each test points it at its own list.
std::vector<nlohmann::ordered_json>*& recorded_usage() {
    // Returned by reference so that a test can point it at a local vector. It must be null again
    // before that vector goes away, or a later event would be written to a destroyed list.
    static std::vector<nlohmann::ordered_json>* recorded = nullptr;
    return recorded;
}

bool usage_sink_installed() {
    // The static initializer installs the sink on the first call, and later calls return that
    // first result. The sink looks up the target at each event, so changing the list needs no new
    // installation.
    static const bool installed =
        install_usage_sink(UsageSink{[](nlohmann::ordered_json event) {
                                         // With no list set, the event is dropped.
                                         if (recorded_usage() != nullptr) {
                                             recorded_usage()->push_back(std::move(event));
                                         }
                                     },
                                     "install"});
    return installed;
}

// Each test gets its own context, and so its own globals, over the one `Application` of the
// process. The fake scheduler is passed in place of a real one.
class BridgeEventsTest : public ::testing::Test {
  protected:
    BridgeEventsTest() {
        shell::set_open_first_window(context_, [this](framework::AppContext&) { ++opened_; });
    }
    // The locale is set without a context and so outlives the fixture. Without this reset, a test
    // that ended in pt-BR would change the texts the next one sees.
    ~BridgeEventsTest() override { i18n::set_current_locale("en"); }

    // A window of the application, shown, as an opener makes it.
    std::unique_ptr<QWidget> app_window() {
        auto window = std::make_unique<QWidget>();
        window->resize(400, 300);
        // The owner check test expects its prompt as a direct child of the window noted here.
        note_app_window(window.get());
        window->show();
        return window;
    }

    // Runs several rounds because handling one event can post another. Deferred deletions are sent
    // by hand, since `processEvents` alone does not carry them out here.
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Gives an empty string when there is no toast state, when its window is gone, or when the
    // window is not a toast view. A test can therefore compare with "" to say that no toast is up.
    [[nodiscard]] QString toast_text() const {
        const auto* state = context_.globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return {};
        }
        const auto* view = qobject_cast<const toast::ToastView*>(state->window.data());
        return view != nullptr ? view->toast().message : QString();
    }

    framework::testing::FakeScheduler scheduler_;
    // Declared after the scheduler it refers to, so that it is also destroyed before it.
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    int opened_ = 0;
};

TEST_F(BridgeEventsTest, APairingPromptIsShownThenWithdrawn) {
    handle_bridge_event(context_,
                        bridge::PairingEvent{bridge::PairingPrompt{"Chromium", "123456", 9}});
    const auto shown = command::pending_pairing_text(context_.globals());
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->code, QStringLiteral("123 456"));
    EXPECT_EQ(shown->browser, QStringLiteral("Chromium"));
    EXPECT_EQ(opened_, 1) << "the application comes forward";
    // An event without a prompt is the withdrawal of the one shown.
    handle_bridge_event(context_, bridge::PairingEvent{std::nullopt});
    EXPECT_FALSE(command::pending_pairing_text(context_.globals()).has_value());
    // Withdrawing with nothing shown changes nothing and brings nothing forward.
    handle_bridge_event(context_, bridge::PairingEvent{std::nullopt});
    EXPECT_EQ(opened_, 1);
}

TEST_F(BridgeEventsTest, APageBecomesTheForegroundContextOnlyWhenItIsAWebAddress) {
    struct Case {
        std::optional<std::string> url;
        std::optional<std::string> host;
    };
    const std::vector<Case> cases = {
        {"https://shop.example.com/cart", "shop.example.com"},
        {"http://a.example/", "a.example"},
        {"javascript:alert(1)", std::nullopt},
        {"not a url", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.url.value_or("none"));
        // Both globals are reset for each row, so that a row cannot pass on the page left by the
        // one before it.
        command::details::set_foreground_context(context_, std::nullopt);
        context_.globals().set(command::PageRequest{});
        const int before = opened_;
        handle_bridge_event(context_, bridge::ShowPageEvent{row.url, 3});
        const auto* page = context_.globals().find<command::details::ForegroundContext>();
        ASSERT_NE(page, nullptr);
        if (row.host) {
            ASSERT_TRUE(page->url.has_value());
            EXPECT_EQ(vault::serialize_host(*page->url->host), *row.host);
            const auto request = command::bridge_page_context(context_.globals());
            ASSERT_TRUE(request.has_value());
            ASSERT_TRUE(request->page.has_value());
            // The request carries the same page as the foreground context, and neither an `rp_id`
            // nor a code.
            EXPECT_EQ(request->page->href(), page->url->href());
            EXPECT_FALSE(request->rp_id.has_value());
            EXPECT_FALSE(request->code);
        } else {
            // An address that is refused still sets the context, only without a url, and makes no
            // page request. "javascript:alert(1)" ends up here just as a missing url does.
            EXPECT_FALSE(page->url.has_value());
            EXPECT_FALSE(command::bridge_page_context(context_.globals()).has_value());
        }
        // The application comes forward in both branches, whether or not the page was accepted.
        EXPECT_EQ(opened_, before + 1);
    }
}

TEST_F(BridgeEventsTest, ActivitySetsTheLastActivity) {
    // A steady clock does not go back, so this stays a lower bound even if the system time is
    // changed during the test.
    const auto before = std::chrono::steady_clock::now();
    handle_bridge_event(context_, bridge::ActivityEvent{});
    const auto* last = context_.globals().find<LastActivity>();
    ASSERT_NE(last, nullptr);
    EXPECT_GE(last->at, before);
}

TEST_F(BridgeEventsTest, TheLoopActsOnEachEventUntilTheSendersGo) {
    auto [sender, receiver] =
        framework::make_channel<bridge::BridgeEvent>(framework::ChannelCapacity::Unbounded);
    framework::ForegroundTask loop = bridge_event_loop(context_, std::move(receiver));
    sender.send(bridge::PairingEvent{bridge::PairingPrompt{"", "654321", 2}});
    // The macro processes events while it waits, which lets the loop on this thread take the event
    // from the channel. A plain check straight after the send could run too early.
    QTRY_VERIFY(command::pending_pairing_text(context_.globals()).has_value());
    // The prompt was sent with an empty client name, and this is the text shown in its place.
    EXPECT_EQ(command::pending_pairing_text(context_.globals())->browser,
              QStringLiteral("your browser"));
}

TEST_F(BridgeEventsTest, AnOwnerCheckWithoutAWindowDropsTheAnswer) {
    auto [sender, receiver] = bridge::make_confirm_answer_channel();
    show_owner_check(context_, bridge::ConfirmKind::SignIn, "example.com", std::move(sender));
    // With no window to ask on, the person gives no answer at all. That differs from the false
    // that Refuse sends, so the receiver must see no value.
    EXPECT_EQ(receiver.wait_for(0ms), std::nullopt);
    EXPECT_EQ(opened_, 1);
}

// The prompt on the window: message, detail and its two buttons in order.
struct ShownCheck {
    // Null when the window holds no prompt. The box and its buttons are borrowed from the window,
    // so they must not be used once the prompt has been closed and deleted.
    QMessageBox* box = nullptr;
    std::vector<QAbstractButton*> buttons;
};

ShownCheck shown_check(QWidget& window) {
    ShownCheck shown;
    shown.box = window.findChild<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly);
    if (shown.box != nullptr) {
        for (QAbstractButton* button : shown.box->buttons()) {
            shown.buttons.push_back(button);
        }
        // The order of `buttons()` need not be the order on the screen. Sorting by x makes index 0
        // the leftmost button, which is what `click` in the cases counts on. The box must be laid
        // out by then, or the positions mean nothing.
        std::ranges::sort(shown.buttons,
                          [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    }
    return shown;
}

TEST_F(BridgeEventsTest, TheOwnerCheckAnswersYesOnlyForAllow) {
    auto window = app_window();
    struct Case {
        std::string locale;
        bridge::ConfirmKind kind;
        QString message;
        QString first;
        QString second;
        int click;  // the button, or -1 to close the prompt
        std::optional<bool> answer;
    };
    const std::vector<Case> cases = {
        {"en", bridge::ConfirmKind::SignIn, "Sign in to example.com with a passkey?", "Allow",
         "Refuse", 0, true},
        {"en", bridge::ConfirmKind::Create, "Save a passkey for example.com?", "Allow", "Refuse", 1,
         false},
        {"en", bridge::ConfirmKind::SignIn, "Sign in to example.com with a passkey?", "Allow",
         "Refuse", -1, false},
        {"pt-BR", bridge::ConfirmKind::SignIn, "Entrar em example.com com uma passkey?", "Permitir",
         "Recusar", 0, true},
        {"pt-BR", bridge::ConfirmKind::Create, "Salvar uma passkey para example.com?", "Permitir",
         "Recusar", 1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.message.toStdString());
        i18n::set_current_locale(row.locale);
        auto [sender, receiver] = bridge::make_confirm_answer_channel();
        show_owner_check(context_, row.kind, "example.com", std::move(sender));
        // Gives the prompt time to be shown and laid out before its buttons are sorted by
        // position.
        settle();
        const ShownCheck shown = shown_check(*window);
        ASSERT_NE(shown.box, nullptr);
        EXPECT_EQ(shown.box->text(), row.message);
        // The default format detects markup by itself. Plain text makes sure that a site name in
        // the message is drawn letter by letter.
        EXPECT_EQ(shown.box->textFormat(), Qt::PlainText);
        EXPECT_EQ(shown.box->informativeText(),
                  QString::fromStdString(i18n::translate("ownerCheck.description")));
        ASSERT_EQ(shown.buttons.size(), 2U);
        EXPECT_EQ(shown.buttons[0]->text(), row.first);
        EXPECT_EQ(shown.buttons[1]->text(), row.second);
        if (row.click >= 0) {
            shown.buttons[static_cast<std::size_t>(row.click)]->click();
        } else {
            // Closes the dialog the way the Escape key does. The answer is then false, the same as
            // for Refuse, and not a missing one.
            shown.box->reject();
        }
        // Lets a closed box that is due for deletion go, so that the next row finds its own prompt
        // on the same window.
        settle();
        EXPECT_EQ(receiver.wait_for(1000ms), row.answer);
    }
}

// `decide_pairing`'s answers as the person sees them.
TEST_F(BridgeEventsTest, PairingAnswersShowTheOutcome) {
    std::vector<nlohmann::ordered_json> usage;
    recorded_usage() = &usage;
    ASSERT_TRUE(usage_sink_installed());
    set_usage_events_enabled(true);

    // `accept` is what the person chose and `decision` is what the bridge made of it. The two can
    // disagree: in the NotStored row the person accepts and still gets the failure text.
    struct Case {
        bridge::PairingDecision decision;
        bool accept;
        QString toast;
        std::size_t usage;
    };
    // Paired alone adds a usage event, and Refused alone shows no toast. NotStored and NotPending
    // share one text.
    const std::vector<Case> cases = {
        {bridge::PairingDecision::Paired, true, "Extension connected.", 1},
        {bridge::PairingDecision::Refused, false, "", 0},
        {bridge::PairingDecision::NotStored, true,
         "That connection request is no longer valid. Try again from the extension.", 0},
        {bridge::PairingDecision::NotPending, false,
         "That connection request is no longer valid. Try again from the extension.", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(static_cast<int>(row.decision));
        // Clears the toast of the row before, which would otherwise be read in the Refused row,
        // where none is expected.
        context_.globals().set(window::ToastState{});
        usage.clear();
        std::vector<std::pair<std::uint32_t, bool>> asked;
        // The function stands where `decide_pairing` would. It notes what it was asked and returns
        // the row's decision, so outcomes can be tried without a real pairing.
        BridgePairingAnswers answers(
            context_, [&](std::uint32_t id, bool accept, platform::RealtimeReading now) {
                EXPECT_GT(now.seconds, 0);
                asked.push_back({id, accept});
                return row.decision;
            });
        // The global keeps a plain pointer to the local `answers`. It has to be reset at the end
        // of the row, so nothing in between may leave the loop early.
        context_.globals().set(command::PairingAnswerer{&answers});
        command::set_shown_pairing_prompt(context_, command::PairingPrompt{"Brave", "111222", 31});
        command::answer_shown_pairing(context_, row.accept);
        // The id of the prompt, 31, and the choice must arrive unchanged, and just once.
        EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, bool>>{{31, row.accept}}));
        EXPECT_FALSE(command::pending_pairing_text(context_.globals()).has_value());
        EXPECT_EQ(toast_text(), row.toast);
        EXPECT_EQ(usage.size(), row.usage);
        context_.globals().set(command::PairingAnswerer{});
    }
    i18n::set_current_locale("pt-BR");
    // Calls the outcome directly, since only the translated text matters from here on.
    show_pairing_outcome(context_, bridge::PairingDecision::Paired);
    EXPECT_EQ(toast_text(), QStringLiteral("Extensão conectada."));
    show_pairing_outcome(context_, bridge::PairingDecision::NotPending);
    EXPECT_EQ(toast_text(), QStringLiteral("O pedido de conexão não está mais valendo. Tente de "
                                           "novo pela extensão."));
    // `usage` is a local of this test, so the sink must let go of it before the return.
    recorded_usage() = nullptr;
    set_usage_events_enabled(false);
}

TEST_F(BridgeEventsTest, AFillIsCountedWithItsKind) {
    std::vector<nlohmann::ordered_json> usage;
    recorded_usage() = &usage;
    ASSERT_TRUE(usage_sink_installed());
    set_usage_events_enabled(true);
    for (const auto kind : {vault::ContentKind::Login, vault::ContentKind::CreditCard,
                            vault::ContentKind::Identity}) {
        // Emptied for each kind, so that index 0 below is the event of this round.
        usage.clear();
        handle_bridge_event(context_, bridge::UsageEvent{kind});
        ASSERT_EQ(usage.size(), 1u);
        EXPECT_EQ(usage[0]["event"], "extension_filled");
        EXPECT_EQ(usage[0]["properties"]["kind"], vault::content_kind_name(kind));
    }
    set_usage_events_enabled(false);
    usage.clear();
    // The sink and its list are still in place here, so an empty list shows that the switch itself
    // held the event back.
    handle_bridge_event(context_, bridge::UsageEvent{vault::ContentKind::Login});
    EXPECT_TRUE(usage.empty());
    recorded_usage() = nullptr;
}

}  // namespace
}  // namespace vorlamen::desktop_bridge
