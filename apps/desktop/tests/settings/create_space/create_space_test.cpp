// The create-space window, offscreen, against the dev server: one window at a time, the steps
// and their texts, the creation with its progress and hand-over, a refused creation, and the
// keys that close it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <string>

#include "design/tracked_text.h"
#include "settings/create_space/create_space_window.h"
#include "shell/globals/created_spaces.h"
#include "tests/settings/space/space_page_fixture.h"

namespace vorlamen::settings::create_space {
namespace {

class CreateSpaceTest : public space::testing::SpacePageFixture {
  protected:
    CreateSpace* open(QWidget* opener = nullptr, bool from_command_window = false) {
        open_create_space_window(*context_, opener, from_command_window);
        const auto* open = context_->globals().find<OpenCreateSpaceWindow>();
        return open != nullptr ? qobject_cast<CreateSpace*>(open->window.data()) : nullptr;
    }

    static QString label(CreateSpace& window, const char* id) {
        for (auto* found : window.findChildren<design::TextLabel*>(QString::fromLatin1(id))) {
            if (found->isVisibleTo(&window)) {
                return found->text();
            }
        }
        return {};
    }
    static QPushButton* button(CreateSpace& window, const char* id) {
        return window.findChild<QPushButton*>(QString::fromLatin1(id));
    }
    static design::kit::TextInput* input(CreateSpace& window, const char* id) {
        return window.findChild<design::kit::TextInput*>(QString::fromLatin1(id));
    }
    static void press(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&target, key, modifiers);
        QCoreApplication::processEvents();
    }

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
        window.choose_kind(SpaceKind::Family);
        QTest::keyClicks(input(window, "space-name-input"), QStringLiteral("  Home "));
        window.next();
        ASSERT_EQ(window.state().step, CreateStep::People);
    }
};

TEST_F(CreateSpaceTest, OpensOnceAndWalksTheSteps) {
    // Locked, nothing opens.
    context_->globals().set(Session{});
    EXPECT_EQ(open(), nullptr);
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
    press(*name, Qt::Key_Return);
    EXPECT_EQ(label(*window, "name-error"), QStringLiteral("Type a name to continue."));
    name->clear();
    name->insert(QString(150, u'n'));  // a paste
    EXPECT_EQ(name->text(), QString(100, u'n'));
    EXPECT_TRUE(label(*window, "name-error").isEmpty());

    window->back();
    window->choose_kind(SpaceKind::Family);
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Family name"));
    window->next();
    auto* people = input(*window, "people-input");
    QTest::keyClicks(people, QStringLiteral("a@x.org, b@y.org"));
    press(*people, Qt::Key_Return);
    EXPECT_EQ(window->state().step, CreateStep::People);
    EXPECT_EQ(window->state().chips.size(), 2U);
    EXPECT_EQ(button(*window, "space-next")->text(),
              QStringLiteral("Create space and send 2 invitations"));
    EXPECT_EQ(label(*window, "people-notice"),
              QStringLiteral("With you, 3 of 6 people. Everyone joins as a member; you pick "
                             "admins later, in People."));
    QTest::keyClicks(people, QString::fromStdString(account_->account.email + ","));
    EXPECT_EQ(label(*window, "people-notice"),
              QStringLiteral("You're already in the space as the owner."));

    // Ctrl-W closes from an input.
    QPointer<CreateSpace> gone = window;
    press(*people, Qt::Key_W, Qt::ControlModifier);
    run_until([&] { return gone.isNull(); });
    EXPECT_EQ(context_->globals().find<OpenCreateSpaceWindow>()->window, nullptr);
}

TEST_F(CreateSpaceTest, CreatesSendsTheInvitationsAndHandsOver) {
    QWidget opener;
    CreateSpace* window = open(&opener, true);
    ASSERT_NE(window, nullptr);
    to_people(*window);
    QTest::keyClicks(input(*window, "people-input"),
                     QStringLiteral("one@example.test two@example.test three@example.test"));
    server_->clear_requests();
    window->next();
    EXPECT_EQ(button(*window, "space-next")->text(), QStringLiteral("Creating the space\u2026"));
    EXPECT_FALSE(button(*window, "space-back")->isEnabled());
    // Escape does nothing while the space is being made.
    press(*window, Qt::Key_Escape);
    ASSERT_NE(context_->globals().find<OpenCreateSpaceWindow>()->window, nullptr);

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
    ASSERT_FALSE(labels.empty());
    EXPECT_NE(std::ranges::find(labels, QStringLiteral("Sending invitations\u2026 1 of 3")),
              labels.end());
    const auto created = requests_to("POST", "/v1/spaces");
    ASSERT_FALSE(created.empty());
    const auto body = nlohmann::json::parse(created.front()["body"].get<std::string>());
    EXPECT_EQ(body["name"], "Home");
    EXPECT_EQ(body["plan"], "family");
    // Every invitation went out: the command window gets the new space.
    const auto* made = context_->globals().find<CreatedSpaces>();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->value);
    EXPECT_EQ(made->value->invitations_sent, 3U);
    EXPECT_EQ(
        requests_to("POST", "/v1/spaces/" + sync::uuid_text(made->value->space_id) + "/invitations")
            .size(),
        3U);
}

TEST_F(CreateSpaceTest, ARefusedCreationShowsItsNoticeAndSendsNothing) {
    CreateSpace* window = open();
    ASSERT_NE(window, nullptr);
    to_people(*window);
    QTest::keyClicks(input(*window, "people-input"), QStringLiteral("one@example.test"));
    server_->script("POST", "/v1/spaces",
                    {{{"status", 403}, {"body", {{"error", "space_limited"}}}}});
    server_->clear_requests();
    ::testing::internal::CaptureStderr();
    window->next();
    run_until([&] { return std::holds_alternative<Failed>(window->state().phase); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("vorlamen: could not create the space: Server(\"space_limited\")"),
              std::string::npos)
        << log;
    EXPECT_EQ(label(*window, "create-failed"),
              QStringLiteral("Couldn't create the space. Check your connection and try again."));
    EXPECT_TRUE(button(*window, "space-next")->isEnabled());
    EXPECT_TRUE(button(*window, "space-back")->isEnabled());
    EXPECT_TRUE(requests_to("POST", "/v1/spaces/").empty());

    // Locking the vault closes the window.
    QPointer<CreateSpace> gone = window;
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
    press(*window, Qt::Key_W, Qt::ControlModifier);
    run_until([&] { return gone.isNull(); });
    run_until([&] { return !requests_to("POST", "/v1/spaces").empty(); });
    run_until([&] {
        return !requests_to("POST", "/v1/spaces/").empty();  // the everyone group follows
    });
}

}  // namespace
}  // namespace vorlamen::settings::create_space
