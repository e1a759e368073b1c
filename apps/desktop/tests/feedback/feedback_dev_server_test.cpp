// The feedback window on a signed-in device against the dev server: what reaches the server,
// and the window's answer to the server's refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "feedback_fixture.h"
#include "platform/os_release.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"

namespace vorlamen::feedback {
namespace {

// An os-release file as Debian 12 ships it.
constexpr std::string_view debian_os_release =
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
    "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nVERSION_CODENAME=bookworm\nID=debian\n";

// The server fixture supplies the gtest lifecycle with api_ and server_, while FeedbackFixture
// builds the app context in its constructor, so the context already exists when SetUp runs.
class FeedbackDevServerTest : public sync::testing::DevServerClientTest,
                              protected testing::FeedbackFixture {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so the failure
        // has to be checked here before api_ and server_ are dereferenced.
        if (HasFatalFailure()) {
            return;
        }
        // One account a test: the server keeps them for the whole suite.
        const std::string email =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "@example.test";
        auto account = sync::testing::create_account(*api_, *server_, email, "pw one");
        ASSERT_TRUE(account) << account.error().debug();
        auto signed_in = sync::testing::sign_in(*api_, *account, "pw one", account->device);
        ASSERT_TRUE(signed_in) << signed_in.error().debug();
        device_ = sync::testing::make_local_device(*api_, *signed_in, account->secret_key,
                                                   account->device);
        ASSERT_NE(device_, nullptr);
        install_feedback_sender(context_, device_->accounts);
        // The text is fixed, so the expected result doesn't depend on the machine: ID=debian and
        // VERSION_ID="12" give "debian 12", which reaches the server as "linux debian 12
        // (x86_64)". The kernel release passed beside it doesn't appear there.
        start_os_version_read(context_, [] {
            return platform::os_text(platform::read_os_release(debian_os_release),
                                     "6.1.0-18-amd64");
        });
    }

    // Returns once the window has left Sending, whether it ended in Sent or Failed, so callers can
    // check the outcome at once. The text is inserted at the cursor, so it is the whole message
    // only in a newly opened window.
    FeedbackWindow& send(const char* text) {
        FeedbackWindow* window = open();
        EXPECT_NE(window, nullptr);
        window->text_area().insertPlainText(QString::fromUtf8(text));
        window->send();
        EXPECT_TRUE(
            settle([&] { return !std::holds_alternative<Sending>(window->state().state); }));
        return *window;
    }

    std::unique_ptr<sync::testing::LocalDevice> device_;
};

TEST_F(FeedbackDevServerTest, TheTrimmedTextReachesTheServer) {
    FeedbackWindow& window = send("  hello \n");
    EXPECT_EQ(window.state().state, FeedbackState(Sent{}));
    EXPECT_TRUE(shown_texts(window).contains("Feedback sent"));
    // Stored feedback outlives a single test, so only the last entry is this test's own.
    EXPECT_EQ(server_->stored_feedback()["feedback"].back(),
              nlohmann::json::parse(R"j({"description": "hello", "appVersion": "0.9.0",
                  "os": "linux debian 12 (x86_64)"})j"));
}

TEST_F(FeedbackDevServerTest, RefusalsShowTheirText) {
    struct Row {
        const char* name;
        std::function<void()> refuse;
        const char* text;
    };
    // The lambdas reach server_ without capturing anything, which works because it is a static
    // member of the fixture. Each one scripts the answer just before its row sends.
    const Row rows[] = {
        {"rate limited",
         [] {
             server_->script(
                 "POST", "/v1/feedback",
                 nlohmann::json::array({{{"status", 429}, {"body", {{"error", "rate_limited"}}}}}));
         },
         "Too many attempts. Wait a few minutes and try again."},
        {"another refusal",
         [] {
             server_->script("POST", "/v1/feedback",
                             nlohmann::json::array(
                                 {{{"status", 400}, {"body", {{"error", "invalid_request"}}}}}));
         },
         "Something went wrong. Try again."},
    };
    // Counted before the loop because other tests may already have stored feedback on the shared
    // server; only the difference matters.
    const auto stored = server_->stored_feedback()["feedback"].size();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.refuse();
        FeedbackWindow& window = send("hello");
        EXPECT_TRUE(std::holds_alternative<Failed>(window.state().state));
        EXPECT_TRUE(shown_texts(window).contains(row.text)) << shown_texts(window).toStdString();
        // Opening again while a window exists would return that same window, and the next row's
        // text would be added to the old "hello". The reference dangles from here on, so this
        // stays last in the loop.
        delete &window;
    }
    EXPECT_EQ(server_->stored_feedback()["feedback"].size(), stored) << "a refusal stores nothing";
}

}  // namespace
}  // namespace vorlamen::feedback
