// The account dialogs and the Account page against the dev server: each dialog's form, checks,
// busy state and task outcome, the add-phone code decoded by zbarimg, the profile photo's
// bounds, and the page's rows and pill.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/accounts.h"
#include "account/texts/settings_texts.h"
#include "app/first_window.h"
#include "auth/auth.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "design/dialog_field.h"
#include "design/kit/button.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/scoped_environment.h"
#include "session/backup/backup_state.h"
#include "session/backup/install.h"
#include "session/session.h"
#include "settings/dialogs/account_dialogs.h"
#include "settings/dialogs/account_page.h"
#include "settings/dialogs/account_tasks.h"
#include "settings/elements/row_number.h"
#include "settings/pages/pages.h"
#include "settings/stores/stores.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/page_body.h"
#include "settings/window/settings_window.h"
#include "shared/forward/forward.h"
#include "shared/requests/app_requests.h"
#include "sync/account/account_calls.h"
#include "sync/client/api_client.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"
#include "tests/layout/layout_expect.h"
#include "vault/testing/released_blocks.h"
#include "window/toast.h"

namespace vorlamen::settings {
namespace {

using namespace std::chrono_literals;

// The password each test account is created with. It is shorter than the ten characters the change
// dialog asks for, which does not matter because the account is not made through that dialog.
constexpr const char* password = "pw";
constexpr const char* strong = "correct horse battery staple";

// The build has to define the macro as the directory that holds the sample pictures.
std::filesystem::path data_file(const char* name) {
    return std::filesystem::path(VORLAMEN_SETTINGS_DIALOGS_DATA) / name;
}

// Gives each test its own account, signed-in local device and application context, on a server
// shared by the suite. The helpers work the real widgets with mouse and key events and read
// results from the window, the stores, the device's files and the server's list of requests.
class DialogsTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so this must stop
        // here before the server or client is used.
        if (HasFatalFailure()) {
            return;
        }
        // The suite's tests share one server, so each signs up with an address of its own.
        static int accounts_made = 0;
        email_tag_ = std::to_string(++accounts_made);
        email_ = "a+b" + email_tag_ + "@example.com";
        auto account = sync::testing::create_account(*api_, *server_, email_, password);
        ASSERT_TRUE(account) << account.error().debug();
        auto signed_in = sync::testing::sign_in(*api_, *account, password, account->device);
        ASSERT_TRUE(signed_in) << signed_in.error().debug();
        // The account moves into the member only after the sign-in has used it. The local device
        // below reads the member.
        account_.emplace(std::move(*account));
        device_ = sync::testing::make_local_device(*api_, *signed_in, account_->secret_key,
                                                   account_->device);
        ASSERT_NE(device_, nullptr);
        // User settings then land in the device's own directory instead of the configuration of
        // whoever runs the tests. It is set before the context exists.
        environment_.set("XDG_CONFIG_HOME", (device_->dir.path() / "config").string());
        // Most expectations are English texts, and a test before this one may have ended in
        // Portuguese, as EveryDialogFitsTheWindow does.
        i18n::apply_ui_language("en");
        context_.emplace(*framework::Application::instance());
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        design::start_design(*context_);
        install_start_up_globals(*context_);
        install_settings_pages(*context_);
        install_settings_dialogs(*context_);
        // Only the request that opens the authentication window is filled in. The reset after a
        // sign-out ends with that window.
        context_->globals().set(requests::AppRequests{{}, {}, {}, &shell::open_auth_window, {}});
        // The session shares the device's vault. Tests replace this value to show what happens
        // with no vault or a closed one.
        context_->globals().set(Session{{}, device_->vault, 0});
        context_->globals().set(Accounts{device_->accounts});
        // The program hands the session's vault over as it signs out; here the session keeps
        // it, so the service has none to close and wait for.
        (void)device_->hooks->take_open_vault();
        // Drops the requests of signing up and signing in, so later counts and orders hold only
        // what the test itself caused.
        server_->clear_requests();
    }

    void TearDown() override {
        // The context is missing when the set-up stopped early, and then there is no window to
        // close.
        if (context_) {
            if (const auto* open = context_->globals().find<OpenSettingsView>()) {
                // The window goes first, while the context and stores it uses still exist.
                // Deleting a null pointer does nothing, so a window that is already gone is no
                // problem.
                delete open->view.data();
            }
            // A toast would paint after the context it reads is gone.
            if (const auto* toast = context_->globals().find<window::ToastState>()) {
                delete toast->window.data();
            }
            // Runs the events the deletions posted while the context is still there to serve them.
            pump();
        }
        // The next test of the suite meets the same server.
        for (const std::string& path : held_) {
            server_->hold(path, nlohmann::json::object());
        }
        // The context holds the session's vault and the accounts of the device, so it is released
        // before the device and its directory.
        context_.reset();
        device_.reset();
        DevServerClientTest::TearDown();
    }

    // Opens a page and waits until the person store has stopped loading, whether it succeeded or
    // failed. The reference is good only until the window is deleted, and some tests delete it.
    SettingsWindow& open(const char* page) {
        open_settings_page(*context_, nullptr, page);
        SettingsWindow& window = *context_->globals().find<OpenSettingsView>()->view;
        run_until([&] {
            const auto* people = context_->globals().find<PersonStore>();
            return people != nullptr && !people->loading;
        });
        return window;
    }

    // Delivers what is waiting now and returns. It does not wait for work on other threads, which
    // is what run_until is for.
    void pump() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // Alternates between events and a sleep of 1 ms until the condition holds, for at most 20000
    // rounds, so at least 20 seconds pass before it gives up. The condition can be called twice in
    // a round and once more at the end, so it must not change anything. A failure returns only
    // from here and the calling test goes on.
    void run_until(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            pump();
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }

    static QWidget* element(QWidget& root, const QString& id) {
        for (QWidget* found : root.findChildren<QWidget*>(id)) {
            // Visibility is judged relative to the root, so a hidden element with the same id is
            // passed over, while a root that is not on the screen itself does not matter.
            if (found->isVisibleTo(&root)) {
                return found;
            }
        }
        return nullptr;
    }

    // A null widget fails the test here instead of crashing, which lets callers pass the result of
    // a lookup straight in.
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    static design::kit::TextInput* input(SettingsWindow& window, std::size_t index) {
        const auto& inputs = window.dialog_fields().dialog_inputs;
        // Gives null for an index the dialog does not have, and also when the field itself has
        // been deleted.
        return index < inputs.size() ? inputs[index].data() : nullptr;
    }

    static void type(SettingsWindow& window, std::size_t index, const QString& text) {
        design::kit::TextInput* field = input(window, index);
        ASSERT_NE(field, nullptr);
        // Selecting everything first makes the typed text replace the old one. An empty text sends
        // no keys at all, so the selection is removed with Backspace instead.
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, text);
        }
    }

    // The field must exist. Pressing Return in one field submits the whole dialog, whichever index
    // is given.
    static void enter(SettingsWindow& window, std::size_t index) {
        QTest::keyClick(input(window, index), Qt::Key_Return);
    }

    // The message under the field of input `index`, empty without one.
    static QString message(SettingsWindow& window, std::size_t index) {
        design::kit::TextInput* field = input(window, index);
        if (field == nullptr) {
            return {};
        }
        // Climbs from the input to the nearest field view around it, so the line found belongs to
        // this field and not to its neighbours. The same line shows hints as well as errors, so a
        // text here does not by itself mean a refusal.
        for (QWidget* parent = field->parentWidget(); parent != nullptr;
             parent = parent->parentWidget()) {
            if (auto* view = qobject_cast<design::DialogFieldView*>(parent)) {
                auto* line = view->findChild<design::TextLabel*>("dialog-field-message");
                return line != nullptr ? line->text() : QString();
            }
        }
        return {};
    }

    static QString text_of(QWidget* widget) {
        if (auto* label = qobject_cast<design::TextLabel*>(widget)) {
            return label->text();
        }
        return {};
    }

    static QString label(QWidget* button) {
        if (button == nullptr) {
            return {};
        }
        // The text sits in a child of the button. A missing button gives an empty string, so the
        // comparison fails with a readable difference.
        auto* text = button->findChild<design::TrackedText*>();
        return text != nullptr ? text->text() : QString();
    }

    static design::kit::Button* button(SettingsWindow& window, const char* id) {
        // Searches only the open dialog, so an element of the page with the same id cannot be
        // taken for it. Without a dialog the result is null.
        QWidget* panel = window.dialog_panel();
        return panel != nullptr ? qobject_cast<design::kit::Button*>(element(*panel, id)) : nullptr;
    }

    // The path is matched by its beginning, so a query or a longer path counts too.
    bool requested(const std::string& method, const std::string& path) {
        for (const auto& request : server_->requests()) {
            if (request.value("method", "") == method &&
                request.value("path", "").starts_with(path)) {
                return true;
            }
        }
        return false;
    }

    // Gives "METHOD path" lines in the order of the server's list, for tests that compare a
    // sequence or count repeats.
    std::vector<std::string> request_lines() {
        std::vector<std::string> lines;
        for (const auto& request : server_->requests()) {
            lines.push_back(request.value("method", "") + " " + request.value("path", ""));
        }
        return lines;
    }

    // Holds every answer of `path` back for `seconds` until the test ends: the server's own
    // answer, late.
    void hold(const char* path, double seconds) {
        server_->hold(path, {{"", seconds}});
        // The server outlives the test, so the path is noted for TearDown to lift the delay again.
        held_.emplace_back(path);
    }

    // Answers the next request of `path` with an empty object after `seconds`, so the dialog's
    // busy state can be seen.
    void stall(const char* method, const char* path, double seconds) {
        server_->script(method, path,
                        nlohmann::json::array({{{"status", 200},
                                                {"body", nlohmann::json::object()},
                                                {"stall", seconds},
                                                {"applied", true}}}));
    }

    // Scripts a refusal for the next matching request. It serves one request: the recovery code
    // test sends the same request again and gets the server's own answer. It has to be set up
    // before the action that sends the request.
    void refuse(const char* method, const std::string& path, int status, const char* code) {
        server_->script(method, path,
                        nlohmann::json::array({{{"status", status}, {"body", {{"error", code}}}}}));
    }

    std::vector<std::string> held_;
    std::string email_tag_;
    std::string email_;
    std::optional<sync::testing::Account> account_;
    std::unique_ptr<sync::testing::LocalDevice> device_;
    platform::testing::ScopedEnvironment environment_;
    // An optional, because it can be built only after the environment and device are ready and
    // must be released before the device.
    std::optional<framework::AppContext> context_;
};

// Each account dialog, as it opens and with a refusal under its field, fits the settings window
// in both languages, at the size it opens at and its least size.
TEST_F(DialogsTest, EveryDialogFitsTheWindow) {
    // One of the cases opens the recovery code dialog, which the tests install the backup state
    // for before they open the window.
    backup::install_backup_state(*context_, backup::account_keeper_steps());
    struct Case {
        const char* name;
        const char* page;
        const char* opener;
        // Typed into the first field and sent, when given.
        const char* typed = nullptr;
    };
    // Ten cases, two languages and two sizes make 40 layouts. A case with text to type also covers
    // what the dialog looks like after the answer.
    const Case cases[] = {
        {"change password", "account", "change-password"},
        {"change password, a wrong password", "account", "change-password", "wrong"},
        {"delete account", "account", "delete-account"},
        {"delete account, a wrong password", "account", "delete-account", "wrong"},
        {"edit profile", "account", "edit-profile"},
        {"new recovery code", "account", "new-recovery-code"},
        {"sign out", "account", "sign-out"},
        {"add phone", "devices", "add-phone"},
        {"add phone, a wrong password", "devices", "add-phone", "wrong"},
        {"add phone, the code", "devices", "add-phone", password},
    };
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        // Lets an open window take the new language before anything is measured.
        pump();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + ", " + c.name);
            SettingsWindow& window = open(c.page);
            click(element(window, c.opener));
            ASSERT_TRUE(window.dialog_fields().dialog);
            if (c.typed != nullptr) {
                type(window, 0, QString::fromUtf8(c.typed));
                enter(window, 0);
                // A submit that starts work sets the busy state before the key press returns, so
                // this wait cannot end before the work has begun.
                run_until([&] { return !window.state().busy; });
            }
            // The window is used again by the next case, so its size is kept here and restored
            // after the check at 640 x 420.
            const QSize opening = window.size();
            layout_testing::expect_layout_fits(window, std::string(language) + ", " + c.name);
            window.resize(640, 420);
            layout_testing::expect_layout_fits(
                window, std::string(language) + ", " + c.name + ", least size");
            close_settings_dialog(window);
            pump();
            window.resize(opening);
        }
    }
}

// --- change of master password ----------------------------------------------------------------

TEST_F(DialogsTest, ChangePasswordChecksInOrderAndTheNewPasswordSignsIn) {
    SettingsWindow& window = open("account");
    click(element(window, "change-password"));
    ASSERT_TRUE(window.dialog_fields().dialog);
    EXPECT_EQ(window.dialog_fields().dialog_inputs.size(), 3U);
    EXPECT_EQ(input(window, 1)->placeholderText(), "At least 10 characters");
    // Focus can be expected only in an active window, and a test run may never get its window
    // activated.
    EXPECT_TRUE(input(window, 0)->hasFocus() || !window.isActiveWindow());
    // The strength meter is absent while the new password is empty and appears with its first
    // characters.
    EXPECT_EQ(element(*window.dialog_panel(), "password-strength"), nullptr);
    EXPECT_FALSE(button(window, "confirm")->isEnabled());

    type(window, 1, "abcdefghi");
    EXPECT_NE(element(*window.dialog_panel(), "password-strength"), nullptr);
    // The current password and the repeat are still empty, so the button stays disabled.
    EXPECT_FALSE(button(window, "confirm")->isEnabled());

    // Enter anywhere submits; a weak repeat that matches shows only the weakness, by the meter.
    type(window, 2, "abcdefghi");
    // Sent from the first field, which is empty itself. Nine of ten characters give "1 to go".
    enter(window, 0);
    ASSERT_TRUE(window.dialog_fields().dialog_error);
    // The weakness shows through the meter's line, as an error.
    EXPECT_EQ(message(window, 1), "Use at least 10 characters. 1 to go.");
    EXPECT_NE(input_error(window.dialog_fields().dialog_error, 1), nullptr);
    // The check happens on this computer, so a refused password must not have caused a request.
    EXPECT_FALSE(requested("PUT", "/v1/account/keyset"));

    type(window, 1, strong);
    type(window, 2, "correct horse");
    click(button(window, "confirm"));
    EXPECT_EQ(message(window, 2), "The passwords don't match.");
    // One more character, added without replacing the text, is enough to clear the message of the
    // edited field.
    QTest::keyClicks(input(window, 2), "x");
    EXPECT_EQ(message(window, 2), "");

    type(window, 0, "wrong");
    type(window, 2, strong);
    enter(window, 2);
    run_until([&] { return !window.state().busy; });
    EXPECT_EQ(message(window, 0), "Wrong master password.");
    // A wrong current password keeps all the typed texts, so only the first field has to be
    // corrected.
    EXPECT_EQ(input(window, 0)->text(), "wrong");
    EXPECT_EQ(input(window, 1)->text(), strong);

    type(window, 0, password);
    enter(window, 0);
    // Success shows as the dialog going away. A refusal would keep it open and this wait would
    // fail.
    run_until([&] { return !window.dialog_fields().dialog.has_value(); });
    EXPECT_EQ(window.dialog_panel(), nullptr);
    EXPECT_TRUE(requested("PUT", "/v1/account/keyset"));

    const auto other = sync::testing::Device::make();
    // A fresh device signs in with the new password and is turned away with the old one, which
    // proves the change on the server and not only in the window.
    EXPECT_TRUE(sync::testing::sign_in(*api_, *account_, strong, other));
    EXPECT_FALSE(sync::testing::sign_in(*api_, *account_, password, other));
}

TEST_F(DialogsTest, WhileBusyNothingMoreStartsAndTheControlsWait) {
    SettingsWindow& window = open("account");
    click(element(window, "delete-account"));
    ASSERT_TRUE(window.dialog_fields().dialog);
    EXPECT_TRUE(std::holds_alternative<DeleteAccount>(*window.dialog_fields().dialog));
    QString description;
    for (auto* label : window.dialog_panel()->findChildren<design::TextLabel*>()) {
        if (label->text().startsWith("This deletes the account")) {
            description = label->text();
        }
    }
    EXPECT_EQ(description.toStdString(), "This deletes the account " + email_ +
                                             " and every item, on every device. It can't be "
                                             "undone.");
    // Deleting asks for a challenge, proves the password and then sends the DELETE. The first step
    // is held for 1.5 seconds to leave time to look at the busy dialog, and the last is refused so
    // that the account survives.
    refuse("DELETE", "/v1/account", 403, "forbidden");
    hold("/v1/auth/challenges/reauth", 1.5);
    type(window, 0, password);
    enter(window, 0);
    ASSERT_TRUE(window.state().busy);
    EXPECT_EQ(label(button(window, "confirm")), "Deleting…");
    EXPECT_TRUE(button(window, "confirm")->loading());
    EXPECT_FALSE(button(window, "cancel")->isEnabled());
    // Neither a second Return nor Escape may have an effect while the first submit is running.
    enter(window, 0);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.dialog_fields().dialog.has_value()) << "Escape waits while busy";
    run_until([&] { return !window.state().busy; });
    // Each start asks for one challenge, so counting them shows how often the deletion was
    // started.
    int challenges = 0;
    for (const std::string& line : request_lines()) {
        challenges += line == "POST /v1/auth/challenges/reauth" ? 1 : 0;
    }
    EXPECT_EQ(challenges, 1) << "a second Enter started nothing";
    // The scripted refusal: the dialog stays with its text and the device is untouched.
    ASSERT_TRUE(window.dialog_fields().dialog_error);
    EXPECT_EQ(message(window, 0), "The server refused the request. Try again.");
    EXPECT_TRUE(std::filesystem::exists(device_->dir.path() / "device.json"));
    // The local reset must wait for the server's consent. After a refusal the device file is still
    // there and no reset was called.
    EXPECT_EQ(device_->hooks->resets.load(), 0);
    // The same key closes the dialog now that nothing is running.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.dialog_fields().dialog.has_value());
}

TEST_F(DialogsTest, DeleteAccountProvesThePasswordThenDeletes) {
    SettingsWindow& window = open("account");
    click(element(window, "delete-account"));
    type(window, 0, password);
    click(button(window, "confirm"));
    // Ends on the reset or on the end of the busy state, so a refusal shows its message on the
    // next line instead of using up the whole wait.
    run_until([&] { return device_->hooks->resets.load() == 1 || !window.state().busy; });
    ASSERT_FALSE(window.dialog_fields().dialog_error) << message(window, 0).toStdString();
    run_until([&] { return device_->hooks->resets.load() == 1; });
    std::vector<std::string> lines = request_lines();
    // The page loads its own data at the same time, in no fixed order. Only the three steps of the
    // deletion are kept, so their order can be compared exactly.
    std::erase_if(lines, [](const std::string& line) {
        return line != "POST /v1/auth/challenges/reauth" && line != "POST /v1/auth/reauth" &&
               line != "DELETE /v1/account";
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"POST /v1/auth/challenges/reauth",
                                               "POST /v1/auth/reauth", "DELETE /v1/account"}));
    EXPECT_FALSE(std::filesystem::exists(device_->dir.path() / "device.json"));
}

// --- sign-out -----------------------------------------------------------------------------------

TEST_F(DialogsTest, SignOutOfflineFirstShowsTheStillRegisteredForm) {
    SettingsWindow& window = open("account");
    click(element(window, "sign-out"));
    ASSERT_TRUE(window.dialog_fields().dialog);
    // Nothing is unsynced and the device is not marked as still registered, so the plain form
    // comes first.
    EXPECT_EQ(std::get<SignOut>(*window.dialog_fields().dialog), (SignOut{0, false}));
    const std::string path = "/v1/devices/" + sync::uuid_text(account_->device.id);
    // The server gives no answer to the removal of this device, so the program cannot know whether
    // it is still registered.
    server_->drop_answer("DELETE", path, 10);
    ::testing::internal::CaptureStderr();
    click(button(window, "confirm"));
    // The failed removal replaces the dialog's value with one marked as still registered. The
    // dialog is looked up anew in each round because it may be gone in between.
    run_until([&] {
        const auto* open =
            window.dialog_fields().dialog ? &*window.dialog_fields().dialog : nullptr;
        return open != nullptr && std::get<SignOut>(*open).still_registered;
    });
    EXPECT_FALSE(window.state().busy);
    EXPECT_FALSE(window.dialog_fields().dialog_error);
    EXPECT_EQ(label(button(window, "confirm")), "Sign out anyway");
    EXPECT_NE(element(*window.dialog_panel(), "cancel"), nullptr);
    // The second confirmation goes ahead without the removal and resets the device.
    click(button(window, "confirm"));
    run_until([&] { return device_->hooks->resets.load() == 1; });
    // Capturing ends only after the reset, because the second log line is written on the way
    // there.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("vorlamen: could not remove this device: "), std::string::npos) << log;
    EXPECT_NE(log.find("vorlamen: signing out with this device still registered: "),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(device_->dir.path() / "device.json"));
    EXPECT_FALSE(std::filesystem::exists(device_->dir.path() / "vault.sqlite"));
}

TEST_F(DialogsTest, TheResetAfterSigningOutLeavesOnlyTheAuthenticationWindow) {
    SettingsWindow& window = open("account");
    // Becomes null when the window is deleted, which makes the end of the window visible. The
    // reference must not be used after that.
    QPointer<SettingsWindow> view(&window);
    reset_after_sign_out(*context_);
    run_until([&] { return view.isNull(); });
    EXPECT_EQ(context_->globals().find<Session>()->vault, nullptr);
    const std::vector<QWidget*> left = shell::app_windows(context_->globals());
    // Stops the test unless exactly one window is left, since the next line reads the first one.
    ASSERT_EQ(left.size(), 1U);
    auth::Auth* root = left.front()->findChild<auth::Auth*>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->screen(), auth::AuthScreen::SignIn);
    // TearDown deletes the settings window and the toast but not this one.
    delete left.front();
}

TEST_F(DialogsTest, ARevokedDeviceSignsOutAtOnce) {
    SettingsWindow& window = open("account");
    // The answer device_revoked means the server no longer accepts this device, so there is
    // nothing left to remove and one confirmation leads straight to the reset.
    refuse("DELETE", "/v1/devices/" + sync::uuid_text(account_->device.id), 403, "device_revoked");
    click(element(window, "sign-out"));
    click(button(window, "confirm"));
    run_until([&] { return device_->hooks->resets.load() == 1; });
    ASSERT_TRUE(window.dialog_fields().dialog);
    EXPECT_FALSE(std::get<SignOut>(*window.dialog_fields().dialog).still_registered);
}

TEST_F(DialogsTest, TheSignOutCountReadsTheOpenVault) {
    EXPECT_EQ(sign_out_dialog(context_->globals()), (SignOut{0, false}));
    // No vault means no changes to lose, so the count is 0 and not unknown.
    context_->globals().set(Session{{}, nullptr, 0});
    EXPECT_EQ(sign_out_dialog(context_->globals()), (SignOut{0, false}));
    // A vault that cannot be read gives the unknown count, not 0.
    device_->vault->close();
    context_->globals().set(Session{{}, device_->vault, 0});
    // The unknown count matters because it selects the form that warns of changes that may not be
    // synced, while 0 would give the plain question.
    EXPECT_EQ(sign_out_dialog(context_->globals()), (SignOut{std::nullopt, false}));
}

// --- remove device, new recovery code -----------------------------------------------------------

TEST_F(DialogsTest, RemovingADeviceTakesExactlyThatOne) {
    // A second device on the same account gives the list something to remove besides the device in
    // use.
    const auto other = sync::testing::Device::make();
    ASSERT_TRUE(sync::testing::sign_in(*api_, *account_, password, other));
    SettingsWindow& window = open("devices");
    run_until([&] {
        // The store's value holds a list only once it has loaded, so null here means still loading
        // or failed.
        const auto* list = std::get_if<std::vector<Device>>(
            &store_value<std::vector<Device>>(context_->globals()));
        return list != nullptr && list->size() == 2;
    });
    // The row's menu opens the dialog for that device.
    click(element(window, QStringLiteral("device-more:%1").arg(row_number(other.id))));
    // The menu is part of what the page draws, so the page is refreshed before its entry can be
    // found.
    window.refresh();
    click(element(window, "device-menu:0"));
    ASSERT_TRUE(window.dialog_fields().dialog);
    const auto* removal = std::get_if<RemoveDevice>(&*window.dialog_fields().dialog);
    ASSERT_NE(removal, nullptr);
    // The dialog must carry the id of the row whose menu was used, not that of the device in use.
    EXPECT_EQ(removal->id, other.id);
    type(window, 0, "wrong");
    enter(window, 0);
    run_until([&] { return !window.state().busy; });
    EXPECT_EQ(message(window, 0), "Wrong master password.");
    // A wrong password must leave the list as it was.
    EXPECT_EQ(
        std::get<std::vector<Device>>(store_value<std::vector<Device>>(context_->globals())).size(),
        2U);
    type(window, 0, password);
    enter(window, 0);
    run_until([&] { return !window.dialog_fields().dialog.has_value(); });
    // The list in the store has to shrink together with the dialog closing, without the page being
    // opened again.
    const auto& left =
        std::get<std::vector<Device>>(store_value<std::vector<Device>>(context_->globals()));
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left.front().id, account_->device.id);
    EXPECT_TRUE(requested("DELETE", "/v1/devices/" + sync::uuid_text(other.id)));
}

TEST_F(DialogsTest, AResultAfterTheWindowClosedIsDropped) {
    const auto other = sync::testing::Device::make();
    ASSERT_TRUE(sync::testing::sign_in(*api_, *account_, password, other));
    SettingsWindow& window = open("devices");
    // Gives 0 as long as no list is loaded, so a wait for 2 also covers the loading.
    const auto listed = [&] {
        const auto* list = std::get_if<std::vector<Device>>(
            &store_value<std::vector<Device>>(context_->globals()));
        return list != nullptr ? list->size() : 0U;
    };
    run_until([&] { return listed() == 2; });
    // The delay keeps the removal unfinished while the window is deleted.
    hold("/v1/auth/challenges/reauth", 0.5);
    // Opens the dialog directly, since the way through the row's menu plays no part here.
    new_dialog_input(window, RemoveDevice{"Phone", other.id});
    type(window, 0, password);
    enter(window, 0);
    ASSERT_TRUE(window.state().busy);
    // A copy, not a reference: the store's content is reset when the window goes.
    const DevicesStore loaded = *context_->globals().find<DevicesStore>();
    delete &window;
    // The window's going resets the stores; a list loaded again (a window opened since) is
    // what a result that was not dropped would change.
    context_->globals().set(loaded);
    // The removal goes on without the window; once the run time's work has ended, whatever it
    // gave waits in the event queue.
    run_until([&] { return requested("DELETE", "/v1/devices/" + sync::uuid_text(other.id)); });
    // Waits up to 30 seconds for the work to end. Looking earlier would prove nothing, because a
    // result might still be on its way. The pump after it delivers what has been queued.
    ASSERT_TRUE(device_->accounts->stop(std::chrono::steady_clock::now() + 30s));
    pump();
    const auto* toast = context_->globals().find<window::ToastState>();
    EXPECT_TRUE(toast == nullptr || toast->window.isNull()) << "nothing is shown";
    // A removal that was still applied would leave 1 device in the list.
    EXPECT_EQ(listed(), 2U) << "nothing is written";
}

TEST_F(DialogsTest, ANewRecoveryCodeToastsOrSaysItWasNotConfirmed) {
    backup::install_backup_state(*context_, backup::account_keeper_steps());
    SettingsWindow& window = open("account");
    click(element(window, "new-recovery-code"));
    ASSERT_TRUE(window.dialog_fields().dialog);
    EXPECT_TRUE(std::holds_alternative<NewRecoveryCode>(*window.dialog_fields().dialog));
    EXPECT_EQ(label(button(window, "confirm")), "Make new");

    // The first attempt is answered as unconfirmed: the code may or may not have been stored, so
    // the dialog stays and asks for another one.
    refuse("PUT", "/v1/account/recovery-code", 409, "code_unconfirmed");
    type(window, 0, password);
    enter(window, 0);
    run_until([&] { return !window.state().busy; });
    EXPECT_EQ(message(window, 0), "Couldn't confirm the new code. Make another one to be sure.");

    // The password is still in the field, so Return alone sends the request again, and this time
    // the server answers for itself.
    enter(window, 0);
    run_until([&] { return !window.dialog_fields().dialog.has_value(); });
    const auto* toast = context_->globals().find<window::ToastState>();
    ASSERT_NE(toast, nullptr);
    // The name before the double colon still means the namespace: lookup there ignores the local
    // variable of the same name.
    const auto* view = qobject_cast<const toast::ToastView*>(toast->window.data());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toast().message, "New recovery code made");
}

// --- add a phone --------------------------------------------------------------------------------

std::string zbar_decode(const QImage& image) {
    // The process id keeps test programs that run at the same time from writing to the same
    // picture.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vorlamen-add-phone-" + std::to_string(::getpid()) + ".png");
    image.save(QString::fromStdString(path.string()), "PNG");
    std::FILE* pipe =
        ::popen(("zbarimg --raw -q '" + path.string() + "' 2>/dev/null").c_str(), "r");
    std::string out;
    char buffer[512];
    // Without a pipe the loop does not run and the result is empty, as it is when no code was
    // found.
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    // The picture carries the account key inside the link, so it is removed as soon as it has been
    // read.
    std::filesystem::remove(path);
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// The page header's "Add a phone" is drawn again in the language chosen while it shows.
TEST_F(DialogsTest, TheHeaderActionFollowsTheLanguage) {
    SettingsWindow& window = open("devices");
    EXPECT_EQ(label(element(window, "add-phone")), "Add a phone");
    i18n::apply_ui_language("pt-BR");
    pump();
    // Compared with the translation itself, looked up while Portuguese is active, so a changed
    // wording does not break the test.
    EXPECT_EQ(label(element(window, "add-phone")).toStdString(),
              i18n::translate("settingsWindow.addPhone"));
    i18n::apply_ui_language("en");
    pump();
}

TEST_F(DialogsTest, AddPhoneAsksForThePasswordThenShowsAScannableCode) {
    // The name is stored before the window opens, so the person it loads already has it and the
    // link gets its name part.
    ASSERT_TRUE(sync::update_profile_call(*device_->accounts, "Ana Lima", std::nullopt));
    SettingsWindow& window = open("devices");
    click(element(window, "add-phone"));
    ASSERT_TRUE(window.dialog_fields().dialog);
    EXPECT_TRUE(std::get<AddPhone>(*window.dialog_fields().dialog).asking);
    EXPECT_EQ(label(button(window, "confirm")), "Show code");
    type(window, 0, "wrong");
    enter(window, 0);
    run_until([&] { return !window.state().busy; });
    EXPECT_EQ(message(window, 0), "Wrong master password.");

    type(window, 0, password);
    enter(window, 0);
    // The dialog stays open and its value changes from asking for the password to showing the
    // code.
    run_until([&] {
        return window.dialog_fields().dialog &&
               !std::get<AddPhone>(*window.dialog_fields().dialog).asking;
    });
    // With the code showing there is nothing to enter or cancel, so Close is the only button.
    EXPECT_TRUE(window.dialog_fields().dialog_inputs.empty());
    EXPECT_EQ(button(window, "cancel"), nullptr);
    EXPECT_EQ(label(button(window, "confirm")), "Close");
    QWidget* canvas = element(*window.dialog_panel(), "add-phone-code");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->size(), QSize(248, 248));
    // Reads the code from the pixels the widget draws, so the size, quiet zone and contrast are
    // tested along with the content.
    const std::string link = zbar_decode(canvas->grab().toImage());
    // The key differs from account to account, so the text is compared only up to its "V1-" and
    // the length is checked separately.
    EXPECT_TRUE(link.starts_with("vorlamen://add-device?email=a%2Bb" + email_tag_ +
                                 "%40example.com&name=Ana+Lima&key=V1-"))
        << link;
    EXPECT_EQ(link.size() - link.rfind("&key=") - 5, 33U);

    {
        // Watching starts just before the dialog closes, so only what is released by closing it is
        // counted.
        vault::testing::ReleasedBlocks released;
        click(button(window, "confirm"));
        // Parts of the dialog may be deleted through posted events, so these run before the
        // released blocks are counted.
        pump();
        EXPECT_FALSE(window.dialog_fields().dialog.has_value());
        EXPECT_GE(released.count(), 1U) << "the grid went with the dialog";
        EXPECT_TRUE(released.all_zeroed());
    }
}

TEST_F(DialogsTest, WithoutTheAccountKeyTheDialogSaysSoAndOnlyCloses) {
    std::filesystem::remove(device_->dir.path() / "device.json");
    // Without the device file there is no key to build a link from, and the result is null instead
    // of a code with something missing.
    EXPECT_EQ(build_add_phone_code(email_, std::nullopt, *device_->accounts), nullptr);
    SettingsWindow& window = open("devices");
    // A dialog that no longer asks but holds no code is the state in which the failure is shown.
    new_dialog_input(window, AddPhone{false, nullptr});
    QString failure;
    if (auto* line = window.dialog_panel()->findChild<design::TextLabel*>("dialog-error")) {
        failure = line->text();
    }
    EXPECT_EQ(failure, "The account key couldn't be read on this computer.");
    EXPECT_EQ(button(window, "cancel"), nullptr);
    EXPECT_EQ(element(*window.dialog_panel(), "add-phone-code"), nullptr);
    click(button(window, "confirm"));
    EXPECT_FALSE(window.dialog_fields().dialog.has_value());
}

TEST(QrCanvasDrawing, TwentyFiveModulesAtSevenPixelsCentred) {
    QrCode code{.width = 25, .modules = vault::SecretBytes(25 * 25)};
    // Two opposite corners are dark and the rest is light, so a shift or a wrong scale moves at
    // least one of the pixels checked below.
    code.modules[0] = 1;             // row 0, column 0
    code.modules[24 * 25 + 24] = 1;  // row 24, column 24
    QrCanvas canvas(std::make_shared<const QrCode>(std::move(code)));
    const QImage image = canvas.grab().toImage();
    ASSERT_EQ(image.size(), QSize(248, 248));
    // Cuts off the alpha part, so the colours can be compared as plain red, green and blue.
    const auto rgb = [&](int x, int y) { return image.pixelColor(x, y).rgb() & 0xffffff; };
    // The plate is 231 px from 9 to 239; module (0, 0) covers 37..43.
    EXPECT_EQ(rgb(36, 124), 0xffffffU);
    // Four quiet modules of 7 px after the corner at 9 give 9 + 28 = 37, and the module ends at
    // 43.
    EXPECT_EQ(rgb(37, 37), 0x000000U);
    EXPECT_EQ(rgb(43, 43), 0x000000U);
    EXPECT_EQ(rgb(44, 44), 0xffffffU);
    // Row 24 lies 28 modules in, counting the quiet zone: 9 + 196 = 205, so the module runs from
    // 205 to 211.
    EXPECT_EQ(rgb(9 + 28 * 7, 9 + 28 * 7), 0x000000U);
    EXPECT_EQ(rgb(9 + 28 * 7 + 6, 9 + 28 * 7 + 6), 0x000000U);
    // 9 + 203 = 212 is the first pixel of the quiet zone on the right.
    EXPECT_EQ(rgb(9 + 29 * 7, 124), 0xffffffU);
    EXPECT_EQ(rgb(238, 124), 0xffffffU);
    EXPECT_NE(image.pixelColor(240, 124), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(8, 124), QColor(Qt::white));
}

// --- the profile --------------------------------------------------------------------------------

TEST(ProfilePhoto, BoundedDecodeCropAndJpeg) {
    struct Case {
        const char* name;
        bool usable;
    };
    // The name does not decide what is usable: photo.png is refused in spite of its ending, and a
    // missing file gives no photo instead of an error.
    const Case cases[] = {{"landscape_1000x600.png", true},
                          {"tall_100x300.jpg", true},
                          {"wide_64x40.webp", true},
                          {"photo.png", false},
                          {"missing.png", false}};
    for (const Case& c : cases) {
        const auto photo = photo_from_file(QString::fromStdString(data_file(c.name).string()));
        ASSERT_EQ(photo.has_value(), c.usable) << c.name;
        if (!photo) {
            continue;
        }
        // These two bytes open every JPEG file, so the data to send has been encoded again
        // whatever the source format was.
        EXPECT_TRUE(photo->jpeg.startsWith("\xff\xd8")) << c.name;
        // Two sizes come out of one file: a square of 256 px to show here and one of 512 px to
        // send.
        EXPECT_EQ(photo->image.size(), QSize(256, 256)) << c.name;
        QImage sent;
        ASSERT_TRUE(sent.loadFromData(photo->jpeg, "JPEG")) << c.name;
        EXPECT_EQ(sent.size(), QSize(512, 512)) << c.name;
    }
    // The centre of the landscape: its left and right 200 px are cut off, so the square's left
    // edge is the colour of column 200, not of column 0.
    const QImage source(QString::fromStdString(data_file("landscape_1000x600.png").string()));
    const auto photo =
        photo_from_file(QString::fromStdString(data_file("landscape_1000x600.png").string()));
    ASSERT_TRUE(photo);
    // The square is 600 px wide, so preview row 128 lies at 128 * 600 / 256 = 300 in the source.
    // The margin of 24 leaves room for what scaling and JPEG change.
    const QColor edge = photo->image.pixelColor(0, 128);
    const QColor top = source.pixelColor(200, 0);
    EXPECT_NEAR(edge.red(), source.pixelColor(200, 300).red(), 24);
    // Preview column 128 is source column 500, yet it is compared with column 200, so this counts
    // on the blue staying nearly the same along the top row.
    EXPECT_NEAR(photo->image.pixelColor(128, 0).blue(), top.blue(), 24);
}

TEST(ProfilePhoto, LargeFilesAndSidesAreRefusedBeforeDecoding) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vorlamen-photo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 30 MiB that start as a PNG.
    {
        std::ifstream png(data_file("landscape_1000x600.png"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(png)), {});
        // The picture at the start stays whole and zeros fill the rest, so only the size of the
        // file gives a reason to refuse it.
        bytes.resize(30 * 1024 * 1024, '\0');
        std::ofstream(dir / "big.png", std::ios::binary) << bytes;
    }
    EXPECT_FALSE(photo_from_file(QString::fromStdString((dir / "big.png").string())));
    // A header that declares 9000 x 10 px.
    QImage wide(9000, 10, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // Saving must succeed: a file that does not exist is refused as well, and the next check would
    // then pass for the wrong reason.
    ASSERT_TRUE(wide.save(QString::fromStdString((dir / "wide.png").string())));
    EXPECT_FALSE(photo_from_file(QString::fromStdString((dir / "wide.png").string())));
    // 7000 x 7000 is under the side bound but over 40 megapixels.
    QImage square(7000, 7000, QImage::Format_Mono);
    // One bit per pixel keeps the 49 million pixels at about 6 MB in memory.
    square.fill(0);
    ASSERT_TRUE(square.save(QString::fromStdString((dir / "square.png").string())));
    EXPECT_FALSE(photo_from_file(QString::fromStdString((dir / "square.png").string())));
    std::filesystem::remove_all(dir);
}

TEST_F(DialogsTest, EditProfileFollowsTheTypingAndSendsTheSquarePhoto) {
    SettingsWindow& window = open("account");
    click(element(window, "edit-profile"));
    ASSERT_TRUE(window.dialog_fields().dialog);
    EXPECT_EQ(input(window, 0)->text(), "");
    type(window, 0, "  Ana Lima ");
    QWidget* avatar = element(*window.dialog_panel(), "profile-avatar");
    ASSERT_NE(avatar, nullptr);
    // The initials come from the text being typed, with the blanks around it ignored, before
    // anything is saved.
    EXPECT_EQ(avatar->accessibleName(), "AL");

    // Sets the photo directly, since a file chooser cannot be worked from the test.
    window.dialog_fields().chosen_photo =
        photo_from_file(QString::fromStdString(data_file("landscape_1000x600.png").string()));
    ASSERT_TRUE(window.dialog_fields().chosen_photo);
    // Two spaces, one owned by the person: only that one takes the new name and picture.
    const vault::IdBytes me = std::get<Person>(store_value<Person>(context_->globals())).id;
    // The window loads the spaces by itself. Replacing them before that has finished would let the
    // late answer overwrite the two made here.
    run_until([&] { return context_->globals().find<SpacesStore>()->loaded() != nullptr; });
    SpacesStore spaces = *context_->globals().find<SpacesStore>();
    std::vector<Space> listed(2);
    listed[0].owner = sync::SpaceOwner{me, email_, {}};
    // A newly made device id serves as the id of some other person.
    listed[1].owner = sync::SpaceOwner{sync::testing::Device::make().id, "o@example.test", {}};
    spaces.value = listed;
    context_->globals().set(std::move(spaces));
    window.refresh();
    // Half a second leaves time to see the busy state before the dialog closes.
    stall("PUT", "/v1/account/profile", 0.5);
    click(button(window, "confirm"));
    ASSERT_TRUE(window.state().busy);
    EXPECT_FALSE(button(window, "choose-photo")->isEnabled());
    EXPECT_FALSE(button(window, "cancel")->isEnabled());
    EXPECT_EQ(label(button(window, "confirm")), "Saving…");
    run_until([&] { return !window.dialog_fields().dialog.has_value(); });
    const auto* person = std::get_if<Person>(&store_value<Person>(context_->globals()));
    ASSERT_NE(person, nullptr);
    // The name is saved without the blanks that were typed around it.
    EXPECT_EQ(person->name, "Ana Lima");
    ASSERT_TRUE(person->picture);
    EXPECT_EQ(person->picture->size(), QSize(256, 256));
    const auto& after =
        std::get<std::vector<Space>>(store_value<std::vector<Space>>(context_->globals()));
    EXPECT_EQ(after[0].owner->profile.name, "Ana Lima");
    EXPECT_TRUE(after[0].owner_picture.has_value());
    // The space of the other owner keeps its missing name and picture.
    EXPECT_EQ(after[1].owner->profile.name, std::nullopt);
    EXPECT_FALSE(after[1].owner_picture.has_value());
    bool avatar_sent = false;
    for (const auto& request : server_->requests()) {
        if (request.value("method", "") == "PUT" &&
            request.value("path", "") == "/v1/account/avatar") {
            avatar_sent = true;
        }
    }
    EXPECT_TRUE(avatar_sent);
}

TEST_F(DialogsTest, AnUnauthorizedPictureSendsTheProfileAgainToo) {
    // Only the picture is refused, after the profile part has already been accepted.
    refuse("PUT", "/v1/account/avatar", 401, "unauthorized");
    const auto photo =
        photo_from_file(QString::fromStdString(data_file("tall_100x300.jpg").string()));
    ASSERT_TRUE(photo);
    const auto sent = sync::update_profile_call(
        *device_->accounts, std::nullopt, vault::Bytes(photo->jpeg.begin(), photo->jpeg.end()));
    ASSERT_TRUE(sent) << settings_error_text(sent.error());
    std::vector<std::string> lines = request_lines();
    // Renewing the sign-in adds requests of its own. Keeping the PUT lines leaves the two
    // attempts, each with the profile before the picture.
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with("PUT "); });
    EXPECT_EQ(lines,
              (std::vector<std::string>{"PUT /v1/account/profile", "PUT /v1/account/avatar",
                                        "PUT /v1/account/profile", "PUT /v1/account/avatar"}));
}

TEST_F(DialogsTest, ARefusedPhotoShowsInPlaceOfTheHint) {
    SettingsWindow& window = open("account");
    click(element(window, "edit-profile"));
    // The hint and the error share one line, so the refusal below has to replace this text.
    EXPECT_EQ(message(window, 0),
              "Shown to the people in your spaces and to whoever gets items from you.");
    window.dialog_fields().chosen_photo =
        photo_from_file(QString::fromStdString(data_file("tall_100x300.jpg").string()));
    refuse("PUT", "/v1/account/avatar", 400, "invalid_image");
    click(button(window, "confirm"));
    run_until([&] { return !window.state().busy; });
    EXPECT_EQ(message(window, 0), "Use a PNG, JPEG or WebP image.");
    // The dialog stays open, so another picture can be chosen.
    EXPECT_TRUE(window.dialog_fields().dialog.has_value());
}

// --- the Account page ---------------------------------------------------------------------------

TEST_F(DialogsTest, TheAccountPageRowsAndTheirStates) {
    // Opened without the helper, because that waits for the person to load and the loading block
    // would be missed.
    open_settings_page(*context_, nullptr, "account");
    SettingsWindow& window = *context_->globals().find<OpenSettingsView>()->view;
    EXPECT_NE(element(window, "account-loading"), nullptr);
    run_until([&] { return element(window, "profile-row") != nullptr; });
    EXPECT_NE(element(window, "edit-profile"), nullptr);
    EXPECT_NE(element(window, "sign-out"), nullptr);
    EXPECT_EQ(element(window, "profile-not-loaded"), nullptr);
    EXPECT_NE(element(window, "change-password"), nullptr);
    EXPECT_NE(element(window, "new-recovery-code"), nullptr);
    EXPECT_EQ(element(window, "share-secret-key"), nullptr);
    // No backup state is installed in this test, which hides the pill.
    EXPECT_EQ(element(window, "backup-status"), nullptr);

    // An unchanged notification builds nothing.
    const std::size_t builds = account_page_builds(*window.page_view());
    // The number of builds is compared around a refresh that brings no new data. A page rebuilt
    // each time would replace its widgets for nothing.
    window.refresh();
    EXPECT_EQ(account_page_builds(*window.page_view()), builds);

    // A failed person store with an open vault: the account's e-mail and "try again".
    server_->script("GET", "/v1/account",
                    nlohmann::json::array({{{"status", 500}, {"body", {{"error", "internal"}}}}}));
    // Asks for the person again and meets the scripted failure, so the page has to fall back on
    // what the open vault knows.
    window.reload();
    run_until([&] { return element(window, "profile-not-loaded") != nullptr; });
    EXPECT_NE(element(window, "try-again"), nullptr);
    // A profile that did not load cannot be edited, so its button gives way to "try again".
    EXPECT_EQ(element(window, "edit-profile"), nullptr);
    // Without a vault the card holds the failed block.
    context_->globals().set(Session{{}, nullptr, 0});
    window.refresh();
    EXPECT_NE(element(window, "account-failed"), nullptr);
}

TEST(BackupPillOfState, ReadsTheOwnItemsAndTheirInvitations) {
    // A missing state is hidden, as is an empty one that has not loaded. Only a loaded state
    // without a recovery item says that there is no spare key.
    EXPECT_EQ(backup_status(nullptr), BackupStatus::Hidden);
    backup::State state = backup::empty_backup_state();
    EXPECT_EQ(backup_status(&state), BackupStatus::Hidden);
    state.loaded = true;
    EXPECT_EQ(backup_status(&state), BackupStatus::NoSpareKey);
    vault::IdBytes r{};
    r[0] = 1;
    vault::IdBytes k{};
    k[0] = 2;
    // The key comes first in the list, which shows that the recovery item is found by its kind and
    // not by its place.
    state.account_items = {{k, 3, backup::CodeKind::AccountKey, true},
                           {r, 2, backup::CodeKind::RecoveryCode, true}};
    EXPECT_EQ(backup_status(&state), BackupStatus::Protected);
    // Lowering the count of the key from 3 to 1 leaves it without a copy, while the recovery code
    // is still kept.
    state.account_items[0].access_count = 1;
    EXPECT_EQ(backup_status(&state), BackupStatus::KeyHasNoCopy);
    // A copy kept for someone else is not the account's own.
    state.account_items = {{r, 5, backup::CodeKind::RecoveryCode, false}};
    // Five holders do not help when the item belongs to someone else, so the account counts as
    // having no recovery code.
    EXPECT_EQ(backup_status(&state), BackupStatus::NoSpareKey);
}

}  // namespace
}  // namespace vorlamen::settings
