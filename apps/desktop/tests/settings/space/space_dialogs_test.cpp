// The space dialogs from click to screen, offscreen, against the dev server: owner A and, for
// the people on the page, account C. Each test starts from a space A made and (where it
// matters) C joined.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/accounts.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/ui_language.h"
#include "design/chip_field.h"
#include "design/kit/text_input.h"
#include "design/start_up.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "settings/dialogs/account_dialogs.h"
#include "settings/pages/pages.h"
#include "settings/space/space_actions.h"
#include "settings/space/space_page.h"
#include "settings/stores/stores.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/settings_window.h"
#include "sync/testing/space_changes_fixture.h"
#include "tests/layout/layout_expect.h"
#include "window/toast.h"

namespace vorlamen::settings::space {
namespace {

using Json = nlohmann::json;

// An id with no contact stored under it, for the compare-code dialog that has nothing to show.
vault::IdBytes id_of_nobody() {
    vault::IdBytes id{};
    id[15] = 0x5a;
    return id;
}

// Puts a real settings window on top of the base fixture's dev server and its signed-in devices.
// The context's globals decide whose vault and accounts the window works with, act_as switches
// them, and run_until drives the Qt loop until the server's answers have arrived.
class SpaceDialogsTest : public sync::testing::SpaceChangesTest {
  protected:
    // The order matters: the base fixture makes the device whose directory is used here, the
    // environment and language come before the context that may read them, and the session is set
    // last because it lives in the context's globals.
    void SetUp() override {
        SpaceChangesTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would use a device that may not exist.
        if (HasFatalFailure()) {
            return;
        }
        // Points the XDG configuration directory into the device's temporary directory, so a run
        // does not read or write the user's own settings.
        environment_.set("XDG_CONFIG_HOME", (a_.local->dir.path() / "config").string());
        i18n::apply_ui_language("en");
        context_.emplace(*framework::Application::instance());
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        design::start_design(*context_);
        install_start_up_globals(*context_);
        install_settings_pages(*context_);
        install_space_page(*context_);
        act_as(*a_.local);
    }

    // Takes things down from the outside in: first the windows, which use the context, then the
    // context, whose globals hold the devices' vaults and accounts, then the base fixture with the
    // devices themselves.
    void TearDown() override {
        // GoogleTest calls TearDown even after SetUp failed, and the context is then possibly
        // still empty.
        if (context_) {
            if (const auto* open = context_->globals().find<OpenSettingsView>()) {
                // A window that a test has already deleted leaves a null pointer here, and
                // deleting null does nothing.
                delete open->view.data();
            }
            if (const auto* toast = context_->globals().find<window::ToastState>()) {
                delete toast->window.data();
            }
        }
        context_.reset();
        SpaceChangesTest::TearDown();
    }

    // Replaces both globals together, since a session of one person with the accounts of the other
    // would match neither. It can be called while a window is open, which the compare-code test
    // uses to look from the other side.
    void act_as(sync::testing::LocalDevice& device) {
        context_->globals().set(Session{{}, device.vault, 0});
        context_->globals().set(Accounts{device.accounts});
    }

    // Handles events until the condition holds. It gives up after 20000 rounds of at least 1 ms
    // sleep each, so a result that never comes costs a little over 20 seconds and not an endless
    // wait. The condition runs several times per round and once more at the end, so it must not
    // change anything.
    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 20000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // Asked again after the events, so the last round ends without a needless sleep.
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        // This ends run_until, not the test that called it. The test is marked as failed and
        // carries on, so callers that go on to use a pointer may need their own check.
        ASSERT_TRUE(done());
    }

    // The settings window on the page of `space`, loaded.
    SettingsWindow& open_page(const vault::IdBytes& space) {
        open_settings_page(*context_, nullptr, "spaces");
        SettingsWindow& window = *context_->globals().find<OpenSettingsView>()->view;
        // The page is opened from the loaded list, so the space must be in it first. The store
        // gives null until its first read is done, hence the null check inside the condition.
        run_until([&] {
            const auto* spaces = context_->globals().find<SpacesStore>()->loaded();
            return spaces != nullptr &&
                   std::ranges::any_of(*spaces, [&](const Space& s) { return s.id == space; });
        });
        // The person is read separately from the spaces and may arrive later, so it gets a wait of
        // its own.
        run_until([&] { return context_->globals().find<PersonStore>()->loaded() != nullptr; });
        show_space_page(window, space);
        // The page exists as soon as it is shown, but its members, groups and invitations come
        // with a later answer. Tests that use loaded() need that answer.
        run_until([&] {
            return window.state().open_space != nullptr &&
                   window.state().open_space->details_loaded();
        });
        return window;
    }

    // Several widgets may carry the same object name, some of them hidden, so the first visible
    // one is taken. Visibility is judged relative to the root, which works even if the root itself
    // is not on screen.
    static QWidget* element(QWidget& root, const QString& id) {
        for (QWidget* found : root.findChildren<QWidget*>(id)) {
            if (found->isVisibleTo(&root)) {
                return found;
            }
        }
        return nullptr;
    }

    // Looks inside the open dialog alone, so a button of the same name on the page behind it is
    // not found. Null means no dialog, no such visible element, or one that is not a button.
    static QAbstractButton* button(SettingsWindow& window, const QString& id) {
        QWidget* panel = window.dialog_panel();
        return panel != nullptr ? qobject_cast<QAbstractButton*>(element(*panel, id)) : nullptr;
    }

    // A kit button's label.
    static QString label(QAbstractButton* button) {
        // An absent button reads as an empty label, so a comparison fails with a readable message
        // and does not crash.
        if (button == nullptr) {
            return {};
        }
        auto* text = button->findChild<design::TrackedText*>();
        return text != nullptr ? text->text() : QString();
    }

    // Hidden labels are left out, so a message counts as shown only if the user could see it.
    // Without an open dialog the list is empty.
    static std::vector<QString> panel_texts(SettingsWindow& window) {
        std::vector<QString> texts;
        if (QWidget* panel = window.dialog_panel()) {
            for (const auto* label : panel->findChildren<design::TextLabel*>()) {
                if (label->isVisibleTo(panel)) {
                    texts.push_back(label->text());
                }
            }
        }
        return texts;
    }

    // Compares whole labels: a part of a sentence does not match.
    static bool panel_shows(SettingsWindow& window, const QString& text) {
        const auto texts = panel_texts(window);
        return std::ranges::find(texts, text) != texts.end();
    }

    // Needs an open space page, since the result is not checked for null. It returns the live
    // state, so tests can both read it and change it.
    static SpacePageState& page(SettingsWindow& window) {
        return open_space_page(window.state())->state();
    }

    // Replaces all of the field's text and then raises textEdited by hand, because setting the
    // text of a Qt line edit from code does not raise it. The invite field makes its chips in
    // answer to that signal.
    static void type_into(design::kit::TextInput* input, const QString& text) {
        ASSERT_NE(input, nullptr);
        input->setText(text);
        emit input->textEdited(text);
    }

    // The first input of the open dialog, or null if the dialog has none. A role change without a
    // password relies on the null.
    static design::kit::TextInput* dialog_input(SettingsWindow& window) {
        return window.dialog_fields().dialog_inputs.empty()
                   ? nullptr
                   : window.dialog_fields().dialog_inputs[0].data();
    }

    // Counts by the start of the path, so "/v1/spaces/" also takes in members and invitations
    // below it. The count runs from the last clear_requests.
    std::size_t count_of(std::string_view method, std::string_view prefix) {
        return requests_to(method, prefix).size();
    }

    // Declared before the context, so it is destroyed after it.
    platform::testing::ScopedEnvironment environment_;
    std::optional<framework::AppContext> context_;
};

// Each dialog of a space's page, as it opens and with what it says back, fits the settings
// window in both languages, at the size it opens at and its least size.
TEST_F(SpaceDialogsTest, EveryDialogFitsTheWindow) {
    const vault::IdBytes space = make_space("Acme");
    // C has to be a member, since several dialogs below are about C and leaving asks for another
    // owner only when someone else is there.
    join(c_, space);
    const vault::IdBytes c = c_id();
    const std::string members = "/v1/spaces/" + sync::uuid_text(space) + "/members/";
    // Each apply opens a dialog and brings it to the state to be measured. It must leave the
    // dialog open, because the loop checks for one before measuring.
    struct Case {
        const char* name;
        std::function<void(SettingsWindow&)> apply;
    };
    const std::vector<Case> cases = {
        {"rename", [](SettingsWindow& window) { open_rename_space_dialog(window); }},
        {"rename without a name",
         [](SettingsWindow& window) {
             open_rename_space_dialog(window);
             dialog_input(window)->setText(QStringLiteral("   "));
             // Submitting blanks adds the message under the field, which takes extra height that
             // the plain rename row does not cover.
             window.submit_dialog();
         }},
        {"leave, another owner first",
         [](SettingsWindow& window) { open_leave_space_dialog(window); }},
        {"leave refused",
         [&](SettingsWindow& window) {
             // Opened directly, because for a lone owner with another member the usual way in
             // shows the "pick another owner" dialog instead.
             new_dialog_input(window, SettingsDialog(SpaceDialog(LeaveSpace{"Acme"})));
             // A scripted refusal keeps A in the space. A real departure would take the page away
             // from the rows that follow.
             server_->script("DELETE", members + sync::uuid_text(a_.signed_in->account.id),
                             {{{"status", 409}, {"body", {{"error", "last_owner"}}}}});
             window.submit_dialog();
             // The refusal's text appears when the answer arrives, so measuring earlier would miss
             // it.
             run_until([&] { return !window.state().busy; });
         }},
        {"delete", [](SettingsWindow& window) { open_delete_space_dialog(window); }},
        {"delete, a wrong password",
         [&](SettingsWindow& window) {
             open_delete_space_dialog(window);
             dialog_input(window)->setText(QStringLiteral("not it"));
             window.submit_dialog();
             // The wrong password is found out in the background, so the dialog has to come to
             // rest before its error can be measured.
             run_until([&] { return !window.state().busy; });
         }},
        {"invite with chips and a bad address",
         [](SettingsWindow& window) {
             open_invite_dialog(window, {});
             // The closing semicolon finishes the last address too, so all three pieces become
             // chips: two valid ones and "a@b", which also brings up the hint about a bad address.
             type_into(open_space_page(window.state())->invite_input(),
                       QStringLiteral("Ana@Example.com, <c@d.org> a@b;"));
         }},
        {"change role with the password",
         [&](SettingsWindow& window) {
             // Built with ask_password set, so that the version with the extra field is the one
             // measured.
             new_dialog_input(
                 window, SettingsDialog(SpaceDialog(ChangeRole{.name = "C",
                                                               .user_id = c,
                                                               .ask_password = true,
                                                               .role = vault::SpaceRole::Admin})));
         }},
        {"remove a person",
         [&](SettingsWindow& window) {
             new_dialog_input(window,
                              SettingsDialog(SpaceDialog(RemovePerson{.name = "C", .user_id = c})));
         }},
        {"compare codes", [&](SettingsWindow& window) { open_compare_code(window, c, "C", true); }},
        {"compare codes, nobody stored",
         [](SettingsWindow& window) { open_compare_code(window, id_of_nobody(), "Nobody", true); }},
    };
    for (const char* language : {"en", "pt-BR"}) {
        // Set before the page is opened, so that its texts are built in this language.
        i18n::apply_ui_language(language);
        QCoreApplication::processEvents();
        SettingsWindow& window = open_page(space);
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(language) + ", " + row.name);
            row.apply(window);
            // Without a dialog the fit checks would measure the bare window and pass for the wrong
            // reason.
            ASSERT_TRUE(window.dialog_fields().dialog);
            // Kept because the window is shrunk below; each row has to start from the opening size
            // again, not from the least size of the row before.
            const QSize opening = window.size();
            layout_testing::expect_layout_fits(window, std::string(language) + ", " + row.name);
            window.resize(window.minimumSize());
            layout_testing::expect_layout_fits(
                window, std::string(language) + ", " + row.name + ", least size");
            close_settings_dialog(window);
            QCoreApplication::processEvents();
            window.resize(opening);
        }
        // The next language starts with a newly opened settings window.
        window.close();
        QCoreApplication::processEvents();
    }
}

// Checks what a rename sends and that one dialog sends it once, even if submitted twice.
TEST_F(SpaceDialogsTest, RenameSendsTheFirstHundredCharactersOnce) {
    const vault::IdBytes space = make_space("Acme");
    SettingsWindow& window = open_page(space);
    open_rename_space_dialog(window);
    ASSERT_NE(dialog_input(window), nullptr);

    // Only white space: the message under the field, nothing sent.
    dialog_input(window)->setText(QStringLiteral("   "));
    // Cleared before the blank attempt, so the single PATCH counted at the end also proves that
    // the blank name sent nothing.
    server_->clear_requests();
    window.submit_dialog();
    EXPECT_TRUE(panel_shows(window, QStringLiteral("Type a name.")));
    EXPECT_FALSE(window.state().busy);

    dialog_input(window)->setText(QString(120, QChar(u'n')));
    window.submit_dialog();
    // True as soon as submit_dialog returns, before any event is handled. The label and the
    // disabled Cancel can therefore be checked without waiting.
    EXPECT_TRUE(window.state().busy);
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Saving…"));
    EXPECT_FALSE(button(window, QStringLiteral("cancel"))->isEnabled());
    window.submit_dialog();  // a second Enter starts nothing
    run_until([&] { return !window.dialog_fields().dialog; });
    const auto patches = requests_to("PATCH", "/v1/spaces/" + sync::uuid_text(space));
    // One request for two submits with text in the field: the second found the dialog busy.
    ASSERT_EQ(patches.size(), 1U);
    // 120 letters were typed and 100 are sent; the body holds nothing but the name.
    EXPECT_EQ(body_of(patches[0]), (Json{{"name", std::string(100, 'n')}}));
    // The open page takes over the cut name that was sent, not the longer text that was typed.
    EXPECT_EQ(window.state().open_space->name(), std::string(100, 'n'));
}

// Nobody joins here, so A is the only person in the space and the leave dialog suggests inviting
// someone instead of leaving.
TEST_F(SpaceDialogsTest, AloneTheLeaveMenuOffersToInvite) {
    const vault::IdBytes space = make_space("Acme");
    SettingsWindow& window = open_page(space);
    open_leave_space_dialog(window);
    ASSERT_TRUE(panel_shows(window, QStringLiteral("Invite someone before leaving?")));
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Invite"));
    // Confirming replaces this dialog with the invite dialog in the same slot, so there is a
    // dialog open both before and after the click.
    QTest::mouseClick(button(window, QStringLiteral("confirm")), Qt::LeftButton);
    ASSERT_TRUE(window.dialog_fields().dialog);
    EXPECT_EQ(*as_space_dialog(*window.dialog_fields().dialog), SpaceDialog(Invite{}));
    EXPECT_TRUE(panel_shows(window, QStringLiteral("Who do you want to invite?")));
    EXPECT_NE(open_space_page(window.state())->invite_input(), nullptr);
}

TEST_F(SpaceDialogsTest, LeaveRefusedThenDeleteWithTheRightPassword) {
    const vault::IdBytes space = make_space("Acme");
    join(c_, space);
    SettingsWindow& window = open_page(space);

    // A lone owner with a member: pick another owner first; "See people" selects People.
    open_leave_space_dialog(window);
    ASSERT_TRUE(panel_shows(window, QStringLiteral("Pick another owner before leaving?")));
    // Moves away from People first. Otherwise the check below would also pass if the button did
    // not change the tab.
    select_tab(window, SpaceTab::Rules);
    QTest::mouseClick(button(window, QStringLiteral("confirm")), Qt::LeftButton);
    EXPECT_FALSE(window.dialog_fields().dialog);
    EXPECT_EQ(page(window).tab, SpaceTab::People);

    // The server's refusal shows in the dialog.
    new_dialog_input(window, SettingsDialog(SpaceDialog(LeaveSpace{"Acme"})));
    // Answers A's request to remove their own membership with 409, leaving the space in place for
    // the deletion below.
    server_->script("DELETE",
                    "/v1/spaces/" + sync::uuid_text(space) + "/members/" +
                        sync::uuid_text(a_.signed_in->account.id),
                    {{{"status", 409}, {"body", {{"error", "last_owner"}}}}});
    window.submit_dialog();
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Leaving…"));
    // Waits for the operation to end, not for the dialog to close: after a refusal it stays open
    // with the message.
    run_until([&] { return !window.state().busy; });
    EXPECT_TRUE(panel_shows(window, QStringLiteral("The space needs at least one owner.")));

    // A wrong password: on the field, no DELETE.
    open_delete_space_dialog(window);
    dialog_input(window)->setText(QStringLiteral("not it"));
    // The counts further down run from here and so cover the wrong password as well as the right
    // one.
    server_->clear_requests();
    window.submit_dialog();
    EXPECT_TRUE(dialog_input(window)->text().isEmpty());  // copied out and cleared at once
    run_until([&] { return !window.state().busy; });
    EXPECT_EQ(window.dialog_fields().dialog_error, DialogError::input(0, "Wrong master password."));
    // The password is checked before anything is deleted, so a wrong one stops the operation ahead
    // of the DELETE.
    EXPECT_EQ(count_of("DELETE", "/v1/spaces/"), 0U);

    dialog_input(window)->setText(QString::fromUtf8(std::string(password).c_str()));
    window.submit_dialog();
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Deleting…"));
    // After a deletion there is no page to go back to, so the sign of success is that no space is
    // open any more.
    run_until([&] { return window.state().open_space == nullptr; });
    EXPECT_FALSE(window.dialog_fields().dialog);
    // One challenge and one answer for two attempts: the wrong password was turned down without
    // asking the server for either.
    EXPECT_EQ(count_of("POST", "/v1/auth/challenges/reauth"), 1U);
    EXPECT_EQ(count_of("POST", "/v1/auth/reauth"), 1U);
    EXPECT_EQ(count_of("DELETE", "/v1/spaces/" + sync::uuid_text(space)), 1U);
    const auto* spaces = context_->globals().find<SpacesStore>()->loaded();
    ASSERT_NE(spaces, nullptr);
    // The deleted space must also be gone from the stored list, not just from the screen.
    EXPECT_TRUE(std::ranges::none_of(*spaces, [&](const Space& s) { return s.id == space; }));
}

TEST_F(SpaceDialogsTest, AMemberLeavesWithoutTheListReadAgain) {
    const vault::IdBytes space = make_space("Acme");
    join(c_, space);
    // Switched before the page opens, so the window loads the space as C sees it.
    act_as(*c_.local);
    SettingsWindow& window = open_page(space);
    open_leave_space_dialog(window);
    // C is no owner, so the dialog asks directly and does not speak of finding another one.
    ASSERT_TRUE(panel_shows(window, QStringLiteral("Leave Acme?")));
    server_->clear_requests();
    window.submit_dialog();
    run_until([&] { return window.state().open_space == nullptr; });
    EXPECT_FALSE(window.dialog_fields().dialog);
    // Leaving is the removal of one's own membership, so the path ends with C's id and not with
    // A's.
    EXPECT_EQ(count_of("DELETE", "/v1/spaces/" + sync::uuid_text(space) + "/members/" +
                                     sync::uuid_text(c_id())),
              1U);
    // The list loses the space in place: it is not read again.
    EXPECT_TRUE(std::ranges::none_of(requests_to("GET", "/v1/spaces"),
                                     [](const Json& r) { return r["path"] == "/v1/spaces"; }));
    const auto* spaces = context_->globals().find<SpacesStore>()->loaded();
    ASSERT_NE(spaces, nullptr);
    EXPECT_TRUE(std::ranges::none_of(*spaces, [&](const Space& s) { return s.id == space; }));
    const auto* toast = context_->globals().find<window::ToastState>();
    ASSERT_NE(toast, nullptr);
    // The toast is a window of its own, held by a global; the cast gives null if that window is
    // gone or of another type.
    const auto* view = qobject_cast<const toast::ToastView*>(toast->window.data());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toast().message, "You left Acme.");
}

// Runs three operations on the same member in turn. Each depends on the one before: C becomes
// admin, the step back to member is refused, and so C is still an admin when removed.
TEST_F(SpaceDialogsTest, RoleChangeWithPasswordThenRemovalAndItsRefusals) {
    const vault::IdBytes space = make_space("Acme");
    join(c_, space);
    SettingsWindow& window = open_page(space);
    const vault::IdBytes c = c_id();

    new_dialog_input(
        window,
        SettingsDialog(SpaceDialog(ChangeRole{
            .name = "C", .user_id = c, .ask_password = true, .role = vault::SpaceRole::Admin})));
    ASSERT_NE(dialog_input(window), nullptr);
    dialog_input(window)->setText(QString::fromUtf8(std::string(password).c_str()));
    server_->clear_requests();
    window.submit_dialog();
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Changing…"));
    // C's id is marked busy at once, while the request is still on its way.
    EXPECT_EQ(page(window).busy_ids, std::vector<vault::IdBytes>{c});
    // The dialog closes on success, but the page gets the new role with a later read, hence the
    // second wait below.
    run_until([&] { return !window.dialog_fields().dialog; });
    const auto puts = requests_to(
        "PUT", "/v1/spaces/" + sync::uuid_text(space) + "/members/" + sync::uuid_text(c));
    ASSERT_EQ(puts.size(), 1U);
    EXPECT_EQ(body_of(puts[0])["role"], "admin");
    // Making someone an admin sends a key along with the role. The body is printed on failure to
    // show what was sent instead.
    EXPECT_TRUE(body_of(puts[0]).contains("key")) << body_of(puts[0]).dump();
    run_until([&] {
        // Null while the page has nothing loaded, so the condition just stays false until the new
        // data is there.
        const LoadedSpace* loaded = page(window).loaded();
        return loaded != nullptr && std::ranges::any_of(loaded->members, [&](const auto& m) {
                   return m.user_id == c && m.role == vault::SpaceRole::Admin;
               });
    });
    EXPECT_TRUE(page(window).busy_ids.empty());

    // "Change to Member" asks for nothing; a refusal reads as the settings window's.
    new_dialog_input(
        window,
        SettingsDialog(SpaceDialog(ChangeRole{
            .name = "C", .user_id = c, .ask_password = false, .role = vault::SpaceRole::Member})));
    // With ask_password false the dialog has no field, and it can be submitted as it is.
    EXPECT_EQ(dialog_input(window), nullptr);
    server_->script("PUT",
                    "/v1/spaces/" + sync::uuid_text(space) + "/members/" + sync::uuid_text(c),
                    {{{"status", 409}, {"body", {{"error", "last_owner"}}}}});
    window.submit_dialog();
    run_until([&] { return !window.state().busy; });
    // The leave dialog explains this same code in its own words; the role dialog gives the general
    // refusal.
    EXPECT_TRUE(panel_shows(window, QStringLiteral("The server refused the request. Try again.")));

    // An admin's removal reads no items and leaves no notice.
    new_dialog_input(window, SettingsDialog(SpaceDialog(RemovePerson{.name = "C", .user_id = c})));
    // Cleared here so that the reads made by the page's earlier loading do not count as reads of
    // C's items.
    server_->clear_requests();
    window.submit_dialog();
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Removing…"));
    run_until([&] { return !window.dialog_fields().dialog; });
    EXPECT_EQ(count_of("GET", "/v1/spaces/" + sync::uuid_text(space) + "/members/" +
                                  sync::uuid_text(c) + "/items"),
              0U);
    // The notice about a removed person is left out here, as no items were read that it could
    // report.
    EXPECT_FALSE(page(window).notice);
}

TEST_F(SpaceDialogsTest, InviteDialogChipsHintsAndPerAddressSending) {
    const vault::IdBytes space = make_space("Acme");
    join(c_, space);
    SettingsWindow& window = open_page(space);
    open_invite_dialog(window, {});
    SpacePage* shown = open_space_page(window.state());
    ASSERT_NE(shown, nullptr);
    design::kit::TextInput* input = shown->invite_input();
    ASSERT_NE(input, nullptr);

    // The comma ends the first address, which becomes a lower-cased chip. "bo" has no separator
    // after it and stays in the field for more typing.
    type_into(input, QStringLiteral("Ana@Example.com, bo"));
    EXPECT_EQ(page(window).invite_chips.chips(),
              (std::vector<InviteChip>{{"ana@example.com", true}}));
    EXPECT_EQ(input->text(), QStringLiteral("bo"));
    // Replaces "bo". The trailing blank ends A's own address, which is refused with a note and
    // adds no chip.
    type_into(input, QString::fromStdString(a_.account->email) + QStringLiteral(" "));
    EXPECT_TRUE(panel_shows(window, QStringLiteral("You're already in the space as the owner.")));
    // Sent in upper case to show that a member's address is recognised whatever its case.
    type_into(input, QString::fromStdString(c_.account->email).toUpper() + QStringLiteral(","));
    EXPECT_TRUE(panel_shows(window, QStringLiteral("This person is already in the space.")));
    type_into(input, QStringLiteral("<c@d.org> a@b;"));
    EXPECT_EQ(page(window).invite_chips.size(), 3U);
    EXPECT_TRUE(panel_shows(window, QStringLiteral("Check this e-mail: a@b")));
    EXPECT_FALSE(button(window, QStringLiteral("confirm"))->isEnabled());

    // The owner picks Admin; the hint says what admins do.
    page(window).invite_chips.remove(2);
    window.menu_key_action(menu_key(MenuKind::InviteRole));
    ASSERT_NE(window.popup(), nullptr);
    EXPECT_EQ(window.popup()->objectName(), QStringLiteral("invite-role-menu"));
    window.update_state([](SettingsWindowState& state) {
        open_space_page(state)->state().invite_role = vault::SpaceRole::Admin;
        state.open_menu.reset();
    });
    EXPECT_TRUE(panel_shows(window, QStringLiteral("Admins open every item in the space.")));
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Invite 2 people"));

    // Three addresses, the second refused: only it stays, the others were sent as admins.
    type_into(input, QStringLiteral("e@f.org "));
    const std::string invitations = "/v1/spaces/" + sync::uuid_text(space) + "/invitations";
    // The first address succeeds and the second is refused. The third has no scripted answer and
    // is left to the dev server.
    server_->script("POST", invitations,
                    {{{"status", 204}, {"text", ""}, {"applied", true}},
                     {{"status", 403}, {"body", {{"error", "forbidden"}}}}});
    server_->clear_requests();
    window.submit_dialog();
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Sending…"));
    run_until([&] { return !window.state().busy; });
    const auto posts = requests_to("POST", invitations);
    // One request for each address, and the refusal of the second does not keep the third from
    // being sent.
    ASSERT_EQ(posts.size(), 3U);
    for (const Json& post : posts) {
        EXPECT_EQ(body_of(post)["role"], "admin");
    }
    // Just the refused address is left, ready to be sent again without inviting the other two
    // twice.
    EXPECT_EQ(page(window).invite_chips.chips(), (std::vector<InviteChip>{{"c@d.org", true}}));
    EXPECT_TRUE(panel_shows(window, QStringLiteral("Couldn't send. Try again.")));

    // "space_limited" reads as its own sentence.
    server_->script("POST", invitations,
                    {{{"status", 403}, {"body", {{"error", "space_limited"}}}}});
    window.submit_dialog();
    run_until([&] { return !window.state().busy; });
    EXPECT_TRUE(panel_shows(
        window, QStringLiteral("This space is limited and takes nothing new for now.")));
    window.submit_dialog();
    run_until([&] { return !window.dialog_fields().dialog; });
    ASSERT_TRUE(page(window).notice);
    // Counts the last send, one address, and not the three of the whole dialog.
    EXPECT_EQ(std::get<Invited>(*page(window).notice).count, 1U);
}

TEST_F(SpaceDialogsTest, CompareCodeAndTheListOperations) {
    const vault::IdBytes space = make_space("Acme");
    join(c_, space);
    SettingsWindow& window = open_page(space);
    const vault::IdBytes c = c_id();

    // No stored contact: an empty box and nothing to confirm.
    open_compare_code(window, id_of_nobody(), "Nobody", true);
    // Without a code there is nothing to confirm, so the button is disabled.
    EXPECT_FALSE(button(window, QStringLiteral("confirm"))->isEnabled());
    server_->clear_requests();
    // Submitting goes past the disabled button, as Enter might, and must still start nothing.
    window.submit_dialog();
    EXPECT_FALSE(window.state().busy);
    close_settings_dialog(window);

    // C's own side offers only Close, with the code A's confirming dialog shows.
    open_compare_code(window, c, "C", true);
    const auto* confirming = std::get_if<SpaceDialog>(&*window.dialog_fields().dialog);
    ASSERT_NE(confirming, nullptr);
    // A copy, because the dialog this is read from is replaced when the next one opens.
    const std::vector<std::string> groups = std::get<CompareCode>(*confirming).code_groups;
    ASSERT_EQ(groups.size(), 12U);
    for (const std::string& group : groups) {
        EXPECT_EQ(group.size(), 5U);
    }
    EXPECT_TRUE(panel_shows(window, QStringLiteral("Security code with C")));
    EXPECT_TRUE(button(window, QStringLiteral("confirm"))->isEnabled());

    // C's own side, from C's vault: the same groups, and only "Close".
    const SettingsDialog confirming_copy = *window.dialog_fields().dialog;
    // The window stays the same; what changes is whose vault the next dialog computes the code
    // from.
    act_as(*c_.local);
    open_compare_code(window, a_.signed_in->account.id, "A", false);
    const auto* own = std::get_if<SpaceDialog>(&*window.dialog_fields().dialog);
    ASSERT_NE(own, nullptr);
    // Both people must read out the same digits, so the code may not depend on which of them
    // computes it.
    EXPECT_EQ(std::get<CompareCode>(*own).code_groups, groups);
    // In this form there is no decision to take back, so "close" replaces the confirm and cancel
    // pair.
    EXPECT_EQ(button(window, QStringLiteral("cancel")), nullptr);
    ASSERT_NE(button(window, QStringLiteral("close")), nullptr);
    server_->clear_requests();
    QTest::mouseClick(button(window, QStringLiteral("close")), Qt::LeftButton);
    EXPECT_FALSE(window.dialog_fields().dialog);
    EXPECT_TRUE(server_->requests().empty());
    // The confirmation has to go out as A, so the session is switched back before A's dialog is
    // put up again from its copy.
    act_as(*a_.local);
    new_dialog_input(window, confirming_copy);
    window.submit_dialog();
    EXPECT_EQ(label(button(window, QStringLiteral("confirm"))), QStringLiteral("Confirming…"));
    run_until([&] { return !window.dialog_fields().dialog; });
    // Confirming is a request about C's membership, and the recorded requests were last cleared
    // before C's dialog was closed.
    EXPECT_EQ(count_of("PUT", "/v1/spaces/" + sync::uuid_text(space) + "/members/" +
                                  sync::uuid_text(c) + "/confirmation"),
              1U);

    // A refused put-in-group shows the notice and un-dims the group.
    auto group = run(*a_.local, [&] { return create_group(on(*a_.local), space, "Finance"); });
    ASSERT_TRUE(group);
    // Refuses the request that puts C into the group, so the failure can be seen on the page.
    server_->script("PUT",
                    "/v1/groups/" + sync::uuid_text(group->id) + "/members/" + sync::uuid_text(c),
                    {{{"status", 403}, {"body", {{"error", "forbidden"}}}}});
    put_in_group(window, group->id, c);
    // The busy id is the group's, not the person's: it is the group that is dimmed.
    EXPECT_EQ(page(window).busy_ids, std::vector<vault::IdBytes>{group->id});
    // The busy mark goes on failure too. Waiting for that also means that the notice below has
    // been set.
    run_until([&] { return page(window).busy_ids.empty(); });
    ASSERT_TRUE(page(window).notice);
    EXPECT_EQ(std::get<Error>(*page(window).notice).text,
              "The server refused the request. Try again.");

    // Resending sets the notice; cancelling removes the row without a reload.
    run_space_operation(window, "new@example.test", vault::SpaceRole::Member);
    run_until([&] {
        const auto& notice = page(window).notice;
        return notice && std::holds_alternative<Invited>(*notice);
    });
    // The notice can come before the list that holds the new invitation, so the row needs a wait
    // of its own.
    run_until([&] { return !page(window).loaded()->invitations.empty(); });
    const vault::IdBytes invitation = page(window).loaded()->invitations.front().invitation_id;
    // Leaves out the reads made while the invitation was created, so the count below covers the
    // cancelling alone.
    server_->clear_requests();
    run_people_operation(window, invitation);
    run_until([&] { return page(window).busy_ids.empty(); });
    EXPECT_TRUE(page(window).loaded()->invitations.empty());
    // Matched by the start of the path, so this rules out reading the space itself and anything
    // below it.
    EXPECT_EQ(count_of("GET", "/v1/spaces/" + sync::uuid_text(space)), 0U);
}

// Two requests run at once and end in the opposite order to their start. Each result must touch
// its own group and leave the other's busy mark alone.
TEST_F(SpaceDialogsTest, TwoGroupOperationsHeldTogetherEachEndOnTheirOwn) {
    const vault::IdBytes space = make_space("Acme");
    join(c_, space);
    auto slow = run(*a_.local, [&] { return create_group(on(*a_.local), space, "Slow"); });
    auto quick = run(*a_.local, [&] { return create_group(on(*a_.local), space, "Quick"); });
    // Both groups are made before the page opens, so its first load already includes them.
    ASSERT_TRUE(slow && quick);
    SettingsWindow& window = open_page(space);
    const vault::IdBytes c = c_id();
    // The slow group's answer is held ten times as long as the quick one's, 2 against 0.2, which
    // makes the order of the endings predictable.
    server_->hold("/v1/groups/",
                  {{sync::uuid_text(slow->id) + "/members/" + sync::uuid_text(c), 2},
                   {sync::uuid_text(quick->id) + "/members/" + sync::uuid_text(c), 0.2}});
    put_in_group(window, slow->id, c);
    put_in_group(window, quick->id, c);
    // Both are busy together, in the order they were started; the second did not replace the
    // first.
    EXPECT_EQ(page(window).busy_ids, (std::vector<vault::IdBytes>{slow->id, quick->id}));
    // The quick one ends first and un-dims only its own group.
    run_until([&] { return page(window).busy_ids == std::vector<vault::IdBytes>{slow->id}; });
    run_until([&] { return page(window).busy_ids.empty(); });
    // An empty set of holds lifts the delays, so later requests are answered at once.
    server_->hold("/v1/groups/", Json::object());
    for (const auto& group : page(window).loaded()->groups) {
        if (group.group_id == slow->id || group.group_id == quick->id) {
            // C must be in both groups at the end: the later result may not overwrite what the
            // earlier one added.
            EXPECT_NE(std::ranges::find(group.member_ids, c), group.member_ids.end()) << group.name;
        }
    }
}

// The rename is still under way when the user opens another space, so its result arrives on a page
// it does not belong to.
TEST_F(SpaceDialogsTest, ARenameEndingOnAnotherSpacesPageLeavesThatPage) {
    const vault::IdBytes acme = make_space("Acme");
    const vault::IdBytes beta = make_space("Beta");
    SettingsWindow& window = open_page(acme);
    open_rename_space_dialog(window);
    dialog_input(window)->setText(QStringLiteral("Later"));
    // Holds back the answers for Acme alone, so Beta can be opened before the rename ends.
    server_->hold("/v1/spaces/", {{sync::uuid_text(acme), 1}});
    window.submit_dialog();
    // The dialog belongs to the window and stays open across the change of page. Its closing is
    // what tells that the rename's result has come.
    show_space_page(window, beta);
    run_until([&] { return !window.dialog_fields().dialog; });  // the rename's result
    server_->hold("/v1/spaces/", Json::object());
    // Beta's own details may still be loading, and the checks below need them.
    run_until([&] { return window.state().open_space->details_loaded(); });
    EXPECT_TRUE(page(window).shows(beta));
    // Neither name may have become "Later", the page's own or the loaded one, which are stored
    // separately.
    EXPECT_EQ(page(window).name, "Beta");
    EXPECT_EQ(page(window).loaded()->name, "Beta");
    EXPECT_FALSE(page(window).notice);
}

TEST_F(SpaceDialogsTest, ALateResultIsDroppedWithTheWindow) {
    const vault::IdBytes space = make_space("Acme");
    // A pointer and not a reference, because the test itself deletes the window.
    SettingsWindow* window = &open_page(space);
    open_rename_space_dialog(*window);
    dialog_input(*window)->setText(QStringLiteral("Later"));
    window->submit_dialog();
    // No events are handled between the submit and this line, so the result cannot have been
    // delivered while the window still existed.
    delete window;
    // The request reaches the server although its window is gone: closing the window drops the
    // result, not the rename.
    run_until([&] { return count_of("PATCH", "/v1/spaces/") == 1U; });
    // A call queued after the rename ends after it; its result then finds no window.
    ASSERT_TRUE(run(*a_.local, [&] { return sync::fetch_space_call(on(*a_.local), space); }));
    // Delivers whatever was queued for this thread, so a result that still tried to use the
    // deleted window would do so here, within the test.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The global's pointer turned null when the window was deleted, and the late result has not
    // brought a window back.
    EXPECT_EQ(context_->globals().find<OpenSettingsView>()->view, nullptr);
}

}  // namespace
}  // namespace vorlamen::settings::space
