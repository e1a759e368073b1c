// The create-space window, offscreen, against the dev server: one window at a time, the steps
// and their texts, the creation with its progress and hand-over, a refused creation, and the
// keys that close it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/globals/created_spaces.h"
#include "base/i18n/ui_language.h"
#include "design/tracked_text.h"
#include "settings/create_space/create_space_window.h"
#include "settings/space/space_page.h"
#include "settings/window/dialog_slot.h"
#include "tests/layout/layout_expect.h"
#include "tests/settings/space/space_page_fixture.h"

namespace vorlamen::settings::create_space {
namespace {

// The window as it opens, and shrunk to its least size.
constexpr std::pair<const char*, bool> window_sizes[] = {{"opening size", false},
                                                         {"least size", true}};

class CreateSpaceTest : public space::testing::SpacePageFixture {
  protected:
    // The opening call's outcome is read back from the globals, so the result is null when no
    // window was opened or the recorded one is gone. When a window is already open, the same
    // pointer comes back.
    CreateSpace* open(QWidget* opener = nullptr, bool from_command_window = false) {
        open_create_space_window(*context_, opener, from_command_window);
        const auto* open = context_->globals().find<OpenCreateSpaceWindow>();
        return open != nullptr ? qobject_cast<CreateSpace*>(open->window.data()) : nullptr;
    }

    // Returns the text of the first label with this id that isn't hidden within the window. An
    // empty result means either that no such label is showing or that it has no text, so checks
    // for "no error" accept both.
    static QString label(CreateSpace& window, const char* id) {
        for (auto* found : window.findChildren<design::TextLabel*>(QString::fromLatin1(id))) {
            if (found->isVisibleTo(&window)) {
                return found->text();
            }
        }
        return {};
    }
    // A wizard button, whose label is drawn by its tracked text.
    struct Button {
        // Not owned: it is valid only as long as the window that holds the button, so tests look
        // the button up again for each read.
        QAbstractButton* widget;
        // Reads the child label, since the button's own text isn't what is drawn. Without such a
        // child the result is empty.
        [[nodiscard]] QString text() const {
            const auto* label = widget->findChild<design::TrackedText*>();
            return label != nullptr ? label->text() : QString();
        }
        [[nodiscard]] bool isEnabled() const { return widget->isEnabled(); }
    };
    static std::optional<Button> button(CreateSpace& window, const char* id) {
        auto* found = window.findChild<QAbstractButton*>(QString::fromLatin1(id));
        return found != nullptr ? std::optional(Button{found}) : std::nullopt;
    }
    static design::kit::TextInput* input(CreateSpace& window, const char* id) {
        return window.findChild<design::kit::TextInput*>(QString::fromLatin1(id));
    }
    // Processing events after the key lets queued work run before the caller looks at the result.
    // That can also destroy the window, so callers that close it hold a QPointer taken before the
    // press.
    static void press(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&target, key, modifiers);
        QCoreApplication::processEvents();
    }

    // Returns copies of the matching requests in the order the server recorded them. The path is
    // matched by prefix: "/v1/spaces" finds the creation and everything below it, while
    // "/v1/spaces/" leaves the creation itself out.
    std::vector<nlohmann::json> requests_to(std::string_view method, std::string_view prefix) {
        std::vector<nlohmann::json> found;
        for (const auto& request : server_->requests()) {
            if (request["method"] == method &&
                request["path"].get<std::string>().starts_with(prefix)) {
                found.push_back(request);
            }
        }
        return found;
    }

    // Walks to the people step of a family space named "  Home ".
    void to_people(CreateSpace& window) {
        // Choosing the kind moves to the name step, where the name can be typed. The spaces around
        // "Home" are there so that a later check can see them trimmed.
        window.choose_kind(SpaceKind::Family);
        QTest::keyClicks(input(window, "space-name-input"), QStringLiteral("  Home "));
        window.next();
        // A failed ASSERT leaves only this helper; the calling test goes on after it.
        ASSERT_EQ(window.state().step, CreateStep::People);
    }
};

TEST_F(CreateSpaceTest, OpensOnceAndWalksTheSteps) {
    // Locked, nothing opens.
    context_->globals().set(Session{});
    EXPECT_EQ(open(), nullptr);
    // A session that holds the device's vault counts as unlocked, so the next call to open gives a
    // window.
    context_->globals().set(Session{{}, device_->vault, 0});

    CreateSpace* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vorlamen"));
    EXPECT_EQ(window->size(), QSize(480, 420));
    EXPECT_EQ(window->minimumSize(), QSize(400, 240));
    EXPECT_EQ(label(*window, "create-step"), QStringLiteral("Step 1 of 3"));
    EXPECT_EQ(button(*window, "space-back")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(open(), window);  // the open one comes forward

    // Enter on the purpose step goes on as a business.
    press(*window, Qt::Key_Return);
    EXPECT_EQ(window->state().step, CreateStep::Name);
    EXPECT_EQ(window->state().kind, SpaceKind::Business);
    auto* name = input(*window, "space-name-input");
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Company name"));
    EXPECT_EQ(label(*window, "preview-subject"),
              QStringLiteral("An invitation to Your space on Vorlamen"));
    QTest::keyClicks(name, QStringLiteral("   "));
    // The key goes to the input, not to the window, because on this step the input handles Enter
    // itself.
    press(*name, Qt::Key_Return);
    EXPECT_EQ(label(*window, "name-error"), QStringLiteral("Type a name to continue."));
    name->clear();
    // One insert puts in all 150 characters together, so the field has to cut text that is already
    // too long rather than refuse single keystrokes. It must also clear the error.
    name->insert(QString(150, u'n'));  // a paste
    EXPECT_EQ(name->text(), QString(100, u'n'));
    EXPECT_TRUE(label(*window, "name-error").isEmpty());

    window->back();
    // The name typed before going back is kept, so the Next that follows passes at once without
    // typing again.
    window->choose_kind(SpaceKind::Family);
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Family name"));
    window->next();
    auto* people = input(*window, "people-input");
    // The comma commits the first address; the second stays as text until Return commits it. That
    // Return doesn't create the space, because the field wasn't empty.
    QTest::keyClicks(people, QStringLiteral("a@x.org, b@y.org"));
    press(*people, Qt::Key_Return);
    EXPECT_EQ(window->state().step, CreateStep::People);
    EXPECT_EQ(window->state().chips.size(), 2U);
    EXPECT_EQ(button(*window, "space-next")->text(),
              QStringLiteral("Create space and send 2 invitations"));
    EXPECT_EQ(label(*window, "people-notice"),
              QStringLiteral("With you, 3 of 6 people. Everyone joins as a member; you pick "
                             "admins later, in People."));
    // The own address adds no chip, but its notice takes the place of the count.
    QTest::keyClicks(people, QString::fromStdString(account_->account.email + ","));
    EXPECT_EQ(label(*window, "people-notice"),
              QStringLiteral("You're already in the space as the owner."));

    // Ctrl-W closes from an input.
    QPointer<CreateSpace> gone = window;
    press(*people, Qt::Key_W, Qt::ControlModifier);
    // The window isn't necessarily destroyed when the key press returns, so the test runs the
    // event loop until the QPointer is null.
    run_until([&] { return gone.isNull(); });
    // The record in the globals outlives the window; only its pointer becomes null.
    EXPECT_EQ(context_->globals().find<OpenCreateSpaceWindow>()->window, nullptr);
}

// Each step fits the window, in both languages, for both kinds and at the size the window opens
// at and its least size, and the name step opens without its error: it waits for a Next on an
// empty name.
TEST_F(CreateSpaceTest, EveryStepFitsAndTheNameErrorWaitsForNext) {
    // Two languages, two sizes and two kinds make eight windows, each opened anew and taken
    // through all three steps.
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        QCoreApplication::processEvents();
        for (const auto& [size_name, least] : window_sizes) {
            for (const char* card : {"purpose-business", "purpose-family"}) {
                const std::string state = std::string(language) + ", " + size_name + ", " + card;
                SCOPED_TRACE(state);
                CreateSpace* window = open();
                ASSERT_NE(window, nullptr);
                if (least) {
                    window->resize(window->minimumSize());
                }
                layout_testing::expect_layout_fits(*window, state + ", purpose");
                auto* chosen = window->findChild<QWidget*>(QString::fromLatin1(card));
                ASSERT_NE(chosen, nullptr);
                // A real click on the card covers the path from the mouse to the state, which
                // calling choose_kind directly would skip.
                QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
                QCoreApplication::processEvents();
                ASSERT_EQ(window->state().step, CreateStep::Name);
                EXPECT_TRUE(label(*window, "name-error").isEmpty());
                layout_testing::expect_layout_fits(*window, state + ", name");
                // Next on the empty name brings up the error, so the layout is measured with that
                // extra line showing as well.
                window->next();
                EXPECT_FALSE(label(*window, "name-error").isEmpty());
                layout_testing::expect_layout_fits(*window, state + ", name required");
                QTest::keyClicks(input(*window, "space-name-input"), QStringLiteral("Home"));
                layout_testing::expect_layout_fits(*window, state + ", named");
                window->next();
                ASSERT_EQ(window->state().step, CreateStep::People);
                // The unfinished second address leaves a chip and typed text in the field
                // together, so both are measured.
                QTest::keyClicks(input(*window, "people-input"), QStringLiteral("a@x.org, b@"));
                layout_testing::expect_layout_fits(*window, state + ", people");
                QPointer<CreateSpace> gone = window;
                window->close();
                // The next round must wait for this window to be gone: while it exists, open would
                // return it with its old size and step.
                run_until([&] { return gone.isNull(); });
            }
        }
    }
    // The language applies to the whole process, so it is set back for the tests that follow.
    i18n::apply_ui_language("en");
}

// The people step's notices and a refused creation fit the window, in both languages, at the
// size the window opens at and its least size.
TEST_F(CreateSpaceTest, ThePeopleStepsNoticesAndARefusalFit) {
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        QCoreApplication::processEvents();
        for (const auto& [size_name, least] : window_sizes) {
            const std::string state = std::string(language) + ", " + size_name;
            SCOPED_TRACE(state);
            CreateSpace* window = open();
            ASSERT_NE(window, nullptr);
            if (least) {
                window->resize(window->minimumSize());
                // If the width isn't the least one, the layout checks below would measure the
                // wrong size, so the test stops here.
                ASSERT_EQ(window->width(), 400);
            }
            to_people(*window);
            // Six completed addresses for a family with room for five: the last is dropped and the
            // full-family notice shows. The long first address puts a wide chip into the narrow
            // window.
            QTest::keyClicks(
                input(*window, "people-input"),
                QStringLiteral("a.long.address.of.someone@example.test, b@x.org, c@x.org, "
                               "d@x.org, e@x.org, f@x.org, "));
            layout_testing::expect_layout_fits(*window, state + ", a full family");
            // This replaces the full-family notice with the one about the owner, so that each is
            // measured in turn.
            QTest::keyClicks(input(*window, "people-input"),
                             QString::fromStdString(account_->account.email + ","));
            layout_testing::expect_layout_fits(*window, state + ", the owner typed");
            // A scripted 403 makes the creation fail, which brings up the refusal notice.
            server_->script("POST", "/v1/spaces",
                            {{{"status", 403}, {"body", {{"error", "space_limited"}}}}});
            ::testing::internal::CaptureStderr();
            window->next();
            // The answer arrives through the event loop, so the phase is polled rather than read
            // right after Next. Stderr is captured meanwhile because a refused creation logs
            // there.
            run_until([&] { return std::holds_alternative<Failed>(window->state().phase); });
            (void)::testing::internal::GetCapturedStderr();
            layout_testing::expect_layout_fits(*window, state + ", refused");
            // A refusal leaves the window open, so it has to be closed before the next round can
            // open a new one.
            QPointer<CreateSpace> gone = window;
            window->close();
            run_until([&] { return gone.isNull(); });
        }
    }
    i18n::apply_ui_language("en");
}

TEST_F(CreateSpaceTest, CreatesSendsTheInvitationsAndHandsOver) {
    QWidget opener;
    // Passing true marks the command window as the origin, which is why the new space is later
    // looked for in CreatedSpaces.
    CreateSpace* window = open(&opener, true);
    ASSERT_NE(window, nullptr);
    to_people(*window);
    // The third address has no separator after it; Next commits it before creating, so three
    // invitations are expected.
    QTest::keyClicks(input(*window, "people-input"),
                     QStringLiteral("one@example.test two@example.test three@example.test"));
    // Clears what opening the window may have sent, so the checks below see only requests from the
    // creation.
    server_->clear_requests();
    window->next();
    // Read before any events are processed: Next itself must switch the button to its busy text,
    // without waiting for the server.
    EXPECT_EQ(button(*window, "space-next")->text(), QStringLiteral("Creating the space\u2026"));
    EXPECT_FALSE(button(*window, "space-back")->isEnabled());
    // Escape does nothing while the space is being made.
    press(*window, Qt::Key_Escape);
    ASSERT_NE(context_->globals().find<OpenCreateSpaceWindow>()->window, nullptr);

    std::vector<QString> labels;
    QPointer<CreateSpace> view = window;
    // Samples the button on each pass and notes its text when it differs from the last one noted.
    // The loop ends when the window goes away by itself, so the button is read only while the
    // QPointer still holds.
    run_until([&] {
        if (!view.isNull()) {
            const QString now = button(*view, "space-next")->text();
            if (labels.empty() || labels.back() != now) {
                labels.push_back(now);
            }
        }
        return view.isNull();
    });
    ASSERT_FALSE(labels.empty());
    EXPECT_NE(std::ranges::find(labels, QStringLiteral("Sending invitations\u2026 1 of 3")),
              labels.end());
    const auto created = requests_to("POST", "/v1/spaces");
    ASSERT_FALSE(created.empty());
    // The first match is the creation, as the invitations share its prefix but need the space to
    // exist first. The recorded body is itself JSON text and has to be parsed again.
    const auto body = nlohmann::json::parse(created.front()["body"].get<std::string>());
    // The typed "  Home " arrives trimmed, and the family kind is sent as the plan.
    EXPECT_EQ(body["name"], "Home");
    EXPECT_EQ(body["plan"], "family");
    // Every invitation went out: the command window gets the new space.
    const auto* made = context_->globals().find<CreatedSpaces>();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->value);
    EXPECT_EQ(made->value->invitations_sent, 3U);
    // The path uses the id that was handed over, so this also proves that the invitations went to
    // the space the command window is told about.
    EXPECT_EQ(
        requests_to("POST", "/v1/spaces/" + sync::uuid_text(made->value->space_id) + "/invitations")
            .size(),
        3U);
}

// The server refuses the second address only; the others still go out, and the settings
// window opens the new space offering that address again.
TEST_F(CreateSpaceTest, ARefusedInvitationIsOfferedAgainOnTheNewSpace) {
    // With the settings window as opener, the hand-over goes to its space page instead of the
    // command window.
    SettingsWindow& settings = open_spaces();
    CreateSpace* window = open(&settings);
    ASSERT_NE(window, nullptr);
    to_people(*window);
    QTest::keyClicks(input(*window, "people-input"),
                     QStringLiteral("one@example.test two@example.test three@example.test"));
    // The space's id isn't known yet, so the path has a wildcard. The condition on the body limits
    // the refusal to the request that contains the second address.
    server_->script("POST", "/v1/spaces/*/invitations",
                    {{{"status", 409},
                      {"body", {{"error", "family_full"}}},
                      {"ifBody", "\"two@example.test\""}}});
    server_->clear_requests();
    window->next();

    std::vector<QString> labels;
    QPointer<CreateSpace> view = window;
    run_until([&] {
        if (!view.isNull()) {
            const QString now = button(*view, "space-next")->text();
            if (labels.empty() || labels.back() != now) {
                labels.push_back(now);
            }
        }
        return view.isNull();
    });
    // However fast the answers come, the count only goes up, from the first address on.
    const std::vector<QString> steps{QStringLiteral("Creating the space\u2026"),
                                     QStringLiteral("Sending invitations\u2026 1 of 3"),
                                     QStringLiteral("Sending invitations\u2026 2 of 3"),
                                     QStringLiteral("Sending invitations\u2026 3 of 3")};
    // The two reads by index below need at least two labels. More can't be demanded, since quick
    // answers may let a later count pass unseen.
    ASSERT_GE(labels.size(), 2U);
    EXPECT_EQ(labels[0], steps[0]);
    EXPECT_EQ(labels[1], steps[1]);
    // Checks that the labels appear in the order of the steps, with gaps allowed. Each search
    // starts where the last one ended: seeing 1 of 3 and then 3 of 3 passes, but 2 of 3 after 3 of
    // 3 finds nothing and fails.
    auto next = steps.begin();
    for (const QString& shown : labels) {
        next = std::find(next, steps.end(), shown);
        EXPECT_NE(next, steps.end()) << shown.toStdString();
    }

    const auto created = requests_to("POST", "/v1/spaces");
    ASSERT_FALSE(created.empty());
    const auto body = nlohmann::json::parse(created.front()["body"].get<std::string>());
    // The creation request carries the space's id, so the invitation path can be built without
    // reading the server's answer.
    const std::string space_text = body["id"].get<std::string>();
    // Three requests show that the refusal of the second address didn't stop the third.
    EXPECT_EQ(requests_to("POST", "/v1/spaces/" + space_text + "/invitations").size(), 3U);
    const auto* made = context_->globals().find<CreatedSpaces>();
    // Nothing is handed to the command window here: the record is either absent or empty.
    EXPECT_TRUE(made == nullptr || !made->value);

    // The page has to exist and have its details loaded before its notice is looked for; the null
    // test guards the second condition.
    run_until([&] {
        return settings.state().open_space != nullptr &&
               settings.state().open_space->details_loaded();
    });
    space::SpacePage* page = space::open_space_page(settings.state());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sync::uuid_text(page->state().space_id), space_text);
    QWidget* notice = element(settings, QStringLiteral("space-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(shows_text(
        notice, QStringLiteral("The space was created, but 1 invitation didn't go out.")));
    QWidget* again = element(settings, QStringLiteral("space-notice-link"));
    ASSERT_NE(again, nullptr);
    // Delivers events already posted to the new widgets before the link's rectangle is used to
    // pick the click point.
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(again, Qt::LeftButton, {}, again->rect().center());
    ASSERT_TRUE(settings.dialog_fields().dialog);
    // The page is looked up again after the click. Only the refused address must be offered, as
    // the other two have already been invited.
    const auto& chips = space::open_space_page(settings.state())->state().invite_chips.chips();
    ASSERT_EQ(chips.size(), 1U);
    EXPECT_EQ(chips.front().text, "two@example.test");
    close_settings_dialog(settings);
}

TEST_F(CreateSpaceTest, ARefusedCreationShowsItsNoticeAndSendsNothing) {
    CreateSpace* window = open();
    ASSERT_NE(window, nullptr);
    to_people(*window);
    QTest::keyClicks(input(*window, "people-input"), QStringLiteral("one@example.test"));
    // The same refusal as in the layout test, but here the log, the notice and the requests are
    // what matter.
    server_->script("POST", "/v1/spaces",
                    {{{"status", 403}, {"body", {{"error", "space_limited"}}}}});
    server_->clear_requests();
    ::testing::internal::CaptureStderr();
    window->next();
    run_until([&] { return std::holds_alternative<Failed>(window->state().phase); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The log names the server's own error code, while the window shows only a general message.
    EXPECT_NE(log.find("vorlamen: could not create the space: Server(\"space_limited\")"),
              std::string::npos)
        << log;
    EXPECT_EQ(label(*window, "create-failed"),
              QStringLiteral("Couldn't create the space. Check your connection and try again."));
    // Both buttons work again after the failure, so the user can try once more or go back.
    EXPECT_TRUE(button(*window, "space-next")->isEnabled());
    EXPECT_TRUE(button(*window, "space-back")->isEnabled());
    // The trailing slash leaves out the refused creation, so an empty result means that no
    // invitation followed it.
    EXPECT_TRUE(requests_to("POST", "/v1/spaces/").empty());

    // Locking the vault closes the window.
    QPointer<CreateSpace> gone = window;
    // An empty session is the locked state, the same one in which no window opens.
    context_->globals().set(Session{});
    run_until([&] { return gone.isNull(); });
}

TEST_F(CreateSpaceTest, ClosingWhileCreatingStillMakesTheSpace) {
    CreateSpace* window = open();
    ASSERT_NE(window, nullptr);
    to_people(*window);
    server_->clear_requests();
    window->next();
    QPointer<CreateSpace> gone = window;
    // Unlike Escape, Ctrl-W closes the window even while the space is being made.
    press(*window, Qt::Key_W, Qt::ControlModifier);
    run_until([&] { return gone.isNull(); });
    // The window is already gone at this point, so the creation must not depend on it to reach the
    // server.
    run_until([&] { return !requests_to("POST", "/v1/spaces").empty(); });
    // A further request below the new space shows that the work goes on past the creation itself.
    run_until([&] {
        return !requests_to("POST", "/v1/spaces/").empty();  // the everyone group follows
    });
}

}  // namespace
}  // namespace vorlamen::settings::create_space
