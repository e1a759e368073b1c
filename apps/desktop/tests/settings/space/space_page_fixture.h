/*
 * Signs one account in against the dev server, builds a local device from it for each test, and
 * starts an app context whose settings window the tests open on the spaces page. The account is
 * shared by the suite; the device, the environment override and the context are made anew. A test
 * may create real spaces with make_space before it calls open_spaces, then either lets the window
 * load one or puts in a ready page with show_loaded. run_until drives the Qt event loop while
 * something is awaited, and element and texts_in read back what the window holds.
 */
#pragma once

// A settings window on a signed-in device against the dev server, for the space page's tabs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "account/accounts.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/ui_language.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "settings/elements/person_rows.h"
#include "settings/pages/pages.h"
#include "settings/space/space_page.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "sync/client/api_client.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"
#include "sync/testing/space_call_context.h"

namespace vorlamen::settings::space::testing {

// Fills only byte 15, so id_of(2) is fifteen zero bytes and a 2, and the tests find its row under
// the name "member:2".
inline vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[15] = n;
    return id;
}

class SpacePageFixture : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // An ASSERT in the base's SetUp leaves only that function, so its failure has to be asked
        // for before api_ and server_ are used.
        if (HasFatalFailure()) {
            return;
        }
        // The first test makes the account and later ones reuse it. It is stored only once both
        // calls have succeeded.
        if (account_ == nullptr) {
            auto account =
                sync::testing::create_account(*api_, *server_, "olga@example.test", "pw");
            ASSERT_TRUE(account) << account.error().debug();
            auto signed_in = sync::testing::sign_in(*api_, *account, "pw", account->device);
            ASSERT_TRUE(signed_in) << signed_in.error().debug();
            account_ = new Signed{std::move(*account), std::move(*signed_in)};
        }
        device_ = sync::testing::make_local_device(
            *api_, account_->signed_in, account_->account.secret_key, account_->account.device);
        ASSERT_NE(device_, nullptr);
        // The path lies in the device's own directory, so the device must exist by now.
        environment_.set("XDG_CONFIG_HOME", (device_->dir.path() / "config").string());
        // The tests compare literal English texts.
        i18n::apply_ui_language("en");
        context_.emplace(*framework::Application::instance());
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        design::start_design(*context_);
        install_start_up_globals(*context_);
        install_settings_pages(*context_);
        install_space_page(*context_);
        context_->globals().set(Session{{}, device_->vault, 0});
        context_->globals().set(Accounts{device_->accounts});
    }

    // The window goes first, while its context still lives, then the context, whose globals were
    // given the device's vault and accounts, then the device. After a SetUp that ended early the
    // context is empty and there is no window to delete.
    void TearDown() override {
        if (context_) {
            if (const auto* open = context_->globals().find<OpenSettingsView>()) {
                delete open->view.data();
            }
        }
        context_.reset();
        device_.reset();
        DevServerClientTest::TearDown();
    }

    // Clearing the pointer lets another suite built on this fixture make its own account in the
    // same process.
    static void TearDownTestSuite() {
        delete account_;
        account_ = nullptr;
        DevServerClientTest::TearDownTestSuite();
    }

    SettingsWindow& open_spaces() {
        open_settings_page(*context_, nullptr, "spaces");
        SettingsWindow& window = *context_->globals().find<OpenSettingsView>()->view;
        // A loaded list may still be empty, so tests that made a space wait again for it to be
        // listed.
        run_until([&] { return context_->globals().find<SpacesStore>()->loaded() != nullptr; });
        // The window answers a new list after the notification; let it, before a test puts in
        // a page of a space the list does not hold.
        QCoreApplication::sendPostedEvents();
        return window;
    }

    // Gives up after 20000 rounds of at least 1 ms each, so after 20 seconds or more. `done` is
    // asked several times a round and must have no side effects. The ASSERT ends only this
    // function; the calling test goes on.
    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 20000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }

    // isVisibleTo tells whether the widget would show if the window did, so hidden widgets of the
    // same name are passed over.
    static QWidget* element(SettingsWindow& window, const QString& id) {
        for (QWidget* found : window.findChildren<QWidget*>(id)) {
            if (found->isVisibleTo(&window)) {
                return found;
            }
        }
        return nullptr;
    }

    // All OneLine texts come before all TextLabel texts, hidden ones included, so the order is not
    // that of the screen.
    static std::vector<QString> texts_in(QWidget* root) {
        std::vector<QString> texts;
        for (const auto* line : root->findChildren<person_rows::OneLine*>()) {
            texts.push_back(line->text());
        }
        for (const auto* label : root->findChildren<design::TextLabel*>()) {
            texts.push_back(label->text());
        }
        return texts;
    }

    static bool shows_text(QWidget* root, const QString& text) {
        const auto texts = texts_in(root);
        return std::ranges::find(texts, text) != texts.end();
    }

    // Blocks until the server has answered. On failure it records a non-fatal error and returns
    // the all-zero id.
    vault::IdBytes make_space(std::string_view name, bool family) {
        auto made = sync::run_on_api_runtime(device_->accounts, [&] {
                        return sync::create_space(sync::testing::on(*device_), name, family);
                    }).wait();
        EXPECT_TRUE(made);
        return made ? made->id : vault::IdBytes{};
    }

    // Puts a page holding `loaded` into `window`, as a finished load would.
    static void show_loaded(SettingsWindow& window, LoadedSpace loaded) {
        window.update_state([&](SettingsWindowState& state) {
            SpacePageState page;
            // The page and the load must carry the same id. 99 is an id the server's list does not
            // hold, so the page stays only until the window next checks that list.
            page.space_id = id_of(99);
            // Read here because `loaded` is moved away below.
            page.role = loaded.viewer_role;
            page.family = loaded.family;
            auto shown = std::make_unique<SpacePage>(window, std::move(page));
            (void)apply_space_load(shown->state(), id_of(99), std::move(loaded));
            state.open_space = std::move(shown);
        });
    }

    struct Signed {
        sync::testing::Account account;
        sync::testing::SignedIn signed_in;
    };
    static inline Signed* account_ = nullptr;
    std::unique_ptr<sync::testing::LocalDevice> device_;
    platform::testing::ScopedEnvironment environment_;
    std::optional<framework::AppContext> context_;
};

}  // namespace vorlamen::settings::space::testing
