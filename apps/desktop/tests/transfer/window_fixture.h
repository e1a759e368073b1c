/*
 * Puts what a transfer window reads into the context's globals before each test body runs: the
 * session, the accounts and the file prompts. A test queues dialog answers, drives a window, calls
 * `settle` until background work has taken effect, then reads the result from the widgets or the
 * vault. The session and the fixture share one vault object, so `items` sees what a window wrote
 * through the session.
 */
#pragma once

// An unlocked vault in the session, an account service with a small new-password cost, the design
// started and file dialogs answered by the test: what the transfer windows find in the program.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/testing/fake_scheduler.h"
#include "session/session.h"
#include "sync/client/api_client.h"
#include "tests/layout/layout_expect.h"
#include "transfer/transfer_prompts.h"
#include "unlock_fixture.h"
#include "vault/base/sealed_box.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/web/url.h"

namespace vorlamen::transfer::testing {

class WindowFixture : public ::testing::Test {
  protected:
    // Checks here are EXPECT_ because ASSERT_ returns from the function it stands in, which a
    // constructor does not allow.
    WindowFixture() {
        design::start_design(context_);
        auto store = vault::VaultStore::open(account_.vault_path());
        EXPECT_TRUE(store.has_value());
        EXPECT_TRUE(vault::unlock_account(
                        *store, vault::KeyView(account_.unlock_key.data(), vault::key_bytes))
                        .has_value());
        vault_ = std::make_shared<sync::SharedVault>(std::move(*store));
        Session session;
        session.vault = vault_;
        context_.globals().set(std::move(session));

        auto api = sync::ApiClient::create(*vault::parse_url("http://127.0.0.1:9/"), std::nullopt);
        EXPECT_TRUE(api.has_value());
        sync::AccountServiceParts parts{*api, account_.dir.path(), account_.sealer,
                                        account_.protector};
        // Has to be set before `parts` is moved into `create`.
        parts.new_password_cost = {8192, 1, 1};
        auto service = sync::AccountService::create(std::move(parts));
        EXPECT_TRUE(service.has_value());
        context_.globals().set(Accounts{*service});

        TransferPrompts prompts;
        // The answer is given inside the call itself, so a test must fill `answers_` before the
        // action that opens the dialog.
        prompts.open_file = [this](QWidget&, PathAnswer answer) { answer(next_answer()); };
        // The proposal is recorded before answering, so it can be checked even when the answer
        // holds no path.
        prompts.save_file = [this](QWidget&, const std::filesystem::path& folder,
                                   const std::string& name, PathAnswer answer) {
            proposed_folder_ = folder;
            proposed_name_ = name;
            answer(next_answer());
        };
        context_.globals().set(std::move(prompts));
    }

    // A queued nullopt and an empty queue both give no path: with {path, nullopt} queued, the
    // first dialog gets the path, and the second and later ones get none.
    std::optional<std::filesystem::path> next_answer() {
        if (answers_.empty()) {
            return std::nullopt;
        }
        auto answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    // Runs the pool's work and the continuations it wakes until `done` holds (bounded).
    bool settle(const std::function<bool()>& done) {
        // The bound counts rounds, not time, and a condition that already holds runs nothing. Each
        // round waits for the pool, then delivers the events it posted; those may start new pool
        // work, hence the loop.
        for (int round = 0; round < 2000; ++round) {
            if (done()) {
                return true;
            }
            context_.pool().wait_idle();
            QCoreApplication::processEvents();
            // `processEvents` does not deliver deferred deletes here, so they are sent explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    }

    // For each case in English and in Portuguese: the window `make` builds for it, shown at
    // 480x420 and brought to the case's state by its `apply`, draws what fits once it has
    // followed its content's height.
    template <class Case, class Make>
    void expect_each_case_fits(const std::vector<Case>& cases, Make make) {
        for (const char* language : {"en", "pt-BR"}) {
            i18n::set_current_locale(language);
            for (const Case& c : cases) {
                const std::string what = std::string(language) + ", " + c.name;
                SCOPED_TRACE(what);
                auto window = make(c);
                window->resize(480, 420);
                window->show();
                c.apply(*window);
                // Laying out can change the height and so ask for another layout, which one pass
                // would miss. Advancing by zero leaves the fake clock where it is.
                for (int round = 0; round < 4; ++round) {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    scheduler_.advance(std::chrono::nanoseconds(0));
                }
                layout_testing::expect_layout_fits(*window, what);
            }
        }
        // The locale outlives the fixture, so it is put back for the tests that follow.
        i18n::set_current_locale("en");
    }

    // Hidden matches are skipped, so a name used twice resolves to the one on view. Visibility is
    // judged relative to `window`, which need not be shown itself. Gives null when nothing
    // matches.
    template <class T = QAbstractButton>
    static T* find(QWidget& window, const char* name) {
        for (T* child : window.findChildren<T*>(name)) {
            if (child->isVisibleTo(&window)) {
                return child;
            }
        }
        return nullptr;
    }

    // Every label text shown in `window`, joined by line feeds.
    static QString shown_texts(QWidget& window) {
        // Texts come grouped by widget type, not in screen order.
        QStringList texts;
        const auto add = [&](auto* widget) {
            if (widget->isVisibleTo(&window)) {
                texts << widget->text();
            }
        };
        for (auto* label : window.findChildren<QLabel*>()) {
            add(label);
        }
        for (auto* label : window.findChildren<design::TextLabel*>()) {
            add(label);
        }
        for (auto* label : window.findChildren<design::TrackedText*>()) {
            add(label);
        }
        return texts.join('\n');
    }

    std::vector<vault::Item> items(vault::ItemFilter filter) {
        // The lock is held until the items have been taken out into `out`.
        auto guard = vault_->lock();
        auto listed = vault::list_items(guard->store(), filter);
        EXPECT_TRUE(listed.has_value());
        std::vector<vault::Item> out;
        for (auto& shared : *listed) {
            out.push_back(std::move(shared).take());
        }
        return out;
    }

    vorlamen::testing::UnlockAccount account_;
    framework::testing::FakeScheduler scheduler_;
    // Needs a live Application before the fixture is built, and `scheduler_` declared above it,
    // since members are constructed in declaration order.
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::shared_ptr<sync::SharedVault> vault_;
    std::deque<std::optional<std::filesystem::path>> answers_;
    std::filesystem::path proposed_folder_;
    std::string proposed_name_;
};

}  // namespace vorlamen::transfer::testing
