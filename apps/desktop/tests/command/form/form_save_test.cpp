// Saving through the form in a command window with the real key bindings: what reaches the store,
// what the window does afterwards, and the failures that must leave the store as it was.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/usage_events.h"
#include "base/globals/code_links.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "command/details/details_page.h"
#include "command/form/form_confirmation_view.h"
#include "command/generator/generator_page.h"
#include "command/generator/generator_view.h"
#include "command/security_list/security_list_page.h"
#include "tests/command/form/form_test_items.h"
#include "tests/command/form/form_window_fixture.h"
#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "window/toast.h"

namespace vorlamen::command::form {
namespace {

using testing::FormWindowTest;
using vault::ContentKind;
using vault::FieldId;

// The usage events of the whole run, as their "event" and "kind" texts.
std::vector<std::string>& usage_seen() {
    // The list is static, so it outlives each fixture. The sink appends to it, and SetUp clears it
    // so that a test compares just its own events.
    static std::vector<std::string> seen;
    return seen;
}

// Runs the call with stderr captured and returns the lines that start with "vorlamen: ", each
// ended by a newline. Lines without that prefix are dropped, so other output on stderr can't break
// an exact comparison.
std::string captured_log(const std::function<void()>& run) {
    ::testing::internal::CaptureStderr();
    run();
    const std::string all = ::testing::internal::GetCapturedStderr();
    std::string ours;
    std::size_t start = 0;
    while (start < all.size()) {
        // With no newline left, find gives npos and min clamps it to the size. For "a\nb" the ends
        // are 1 and 3; start then becomes 4, past the size of 3, and the loop stops with the last
        // line still handled.
        const std::size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line = std::string_view(all).substr(start, end - start);
        if (line.starts_with("vorlamen: ")) {
            ours.append(line);
            ours.push_back('\n');
        }
        start = end + 1;
    }
    return ours;
}

// Gives the tests a usage sink, toast access, direct store reads and typing helpers on top of the
// window fixture. An ASSERT inside a helper or a store lambda returns from that function alone;
// the test goes on, already marked as failed.
class FormSaveTest : public FormWindowTest {
  protected:
    void SetUp() override {
        FormWindowTest::SetUp();
        // A static local installs the sink once per process, and later tests check the remembered
        // result. The lambda captures nothing, so it holds no pointer to the fixture that happened
        // to install it.
        static const bool installed = install_usage_sink(
            UsageSink{[](nlohmann::ordered_json event) {
                          const auto& properties = event["properties"];
                          // An entry is the event name, a space and the kind, as in "item_created
                          // login". An event without a kind keeps the trailing space.
                          usage_seen().push_back(event["event"].get<std::string>() + " " +
                                                 (properties.contains("kind")
                                                      ? properties["kind"].get<std::string>()
                                                      : std::string()));
                      },
                      "install"});
        ASSERT_TRUE(installed);
        set_usage_events_enabled(true);
        // Cleared after events are switched on, because tests compare the whole list and entries
        // from an earlier test would fail them.
        usage_seen().clear();
    }
    void TearDown() override {
        set_usage_events_enabled(false);
        // The toast window is the run's; it must not outlive this test's context.
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            // Deleting null does nothing, so this also holds when no toast was shown or it is
            // already gone.
            delete state->window.data();
        }
        FormWindowTest::TearDown();
    }

    // Opens the session on a new store of its own holding `items`.
    void open_named(const std::string& name, const std::vector<vault::Item>& items) {
        // The name becomes the file name, so cases with different names never share rows. The
        // items are saved before the store moves into the session, as the local store can't be
        // used after the move.
        vault::VaultStore store = vault::testing::create_store(dir_ / (name + ".sqlite"), account_);
        for (const vault::Item& item : items) {
            ASSERT_TRUE(vault::save_item(store, item).has_value());
        }
        open_session(context_, std::move(store));
    }
    // Gives the message of the toast now present, or "" when there is no toast state, no window,
    // or the window isn't a ToastView. Tests read "" as "no toast was shown".
    std::string toast_text() const {
        const auto* state = context_.globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return "";
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? toast->toast().message.toStdString() : "";
    }
    // A toast from an earlier step stays readable until it is removed. Without this call a later
    // check on toast_text() could be met, or broken, by the old message.
    void clear_toast() {
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            delete state->window.data();
        }
    }

    // Lists with the Live filter, so trashed items don't count. The items are copied out because
    // they are used after the store access has ended.
    std::vector<vault::Item> live_items() {
        std::vector<vault::Item> out;
        with_store([&](vault::VaultStore& store) {
            auto listed = vault::list_items(store, vault::ItemFilter::Live);
            ASSERT_TRUE(listed.has_value());
            for (const auto& shared : *listed) {
                out.push_back(*shared);
            }
        });
        return out;
    }
    // Reads by id straight from the store, not from the form. It is also used on a trashed item,
    // which live_items() would not list.
    vault::Item stored(const vault::ItemId& id) {
        std::optional<vault::Item> out;
        with_store([&](vault::VaultStore& store) {
            auto read = vault::read_item(store, id);
            ASSERT_TRUE(read.has_value());
            out = *std::move(read);
        });
        return *out;
    }

    QWidget* input(FieldId id) { return form_view()->input_widget(InputKey::field(id)); }
    // Types into the widget as it stands, without selecting what it holds, and takes any QWidget.
    // That makes it fit for the notes input as well as for adding to a title.
    void type_into(QWidget* widget, const char* text) {
        ASSERT_NE(widget, nullptr);
        // The window must be active before setFocus, since Qt gives keyboard focus to a widget in
        // the active window.
        activate();
        widget->setFocus();
        QTest::keyClicks(widget, text);
        settle();
    }
    void replace_text(FieldId id, const char* text) {
        auto* line = qobject_cast<QLineEdit*>(input(id));
        ASSERT_NE(line, nullptr);
        activate();
        line->setFocus();
        // Selecting everything makes the first typed key replace the old text; otherwise the new
        // text would be mixed into it.
        line->selectAll();
        QTest::keyClicks(line, text);
        settle();
    }
    // Same steps as replace_text, for line edits that have no FieldId, such as the title.
    void replace_text_of(QWidget* widget, const char* text) {
        auto* line = qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(line, nullptr);
        activate();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
        settle();
    }
    // The offscreen platform hands the activation to a toast shown without it; a display keeps
    // it on the command window.
    void activate() {
        if (QApplication::activeWindow() != view_.get()) {
            QApplication::setActiveWindow(view_.get());
        }
    }
    void ctrl_enter() {
        activate();
        press(Qt::Key_Return, Qt::ControlModifier);
    }
    // Null both when no confirmation is up and when the form itself is gone. A test that expects
    // null must check form_view() as well to tell the two apart.
    FormConfirmationView* confirmation() {
        return form_view() != nullptr ? form_view()->findChild<FormConfirmationView*>(
                                            QStringLiteral("form-confirmation"))
                                      : nullptr;
    }
};

TEST_F(FormSaveTest, ANewLoginSavesClosesAndShowsItsDetails) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Login}), nullptr);
    type_into(input(FieldId::Username), "ana@example.com");
    ctrl_enter();

    const std::vector<vault::Item> items = live_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].content.login()->username.view(), "ana@example.com");
    EXPECT_EQ(form_view(), nullptr);
    // Details being the sole child shows that the form was removed, and it is what makes the cast
    // of front() to DetailsPage valid.
    EXPECT_EQ(kinds(), std::vector{ChildViewKind::Details});
    const auto* page = static_cast<details::DetailsPage*>(record().child_views.front().get());
    ASSERT_NE(page->view(), nullptr);
    EXPECT_EQ(page->view()->controller().state().item_id, items[0].id);
    EXPECT_EQ(toast_text(), "Saved");
    // The list is compared whole, so a second event for the same save would fail here too.
    EXPECT_EQ(usage_seen(), std::vector<std::string>{"item_created login"});
    // Queued for the next sync round as every other item change is.
    with_store([&](vault::VaultStore& store) {
        auto pending = vault::count_pending(store);
        ASSERT_TRUE(pending.has_value());
        EXPECT_EQ(*pending, 1u);
    });
}

TEST_F(FormSaveTest, EnterSavesFromAnInputButNotFromAButton) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Login}), nullptr);
    // The password is set on the form directly, which makes the draft worth saving. render() then
    // brings the widgets in line, and the options button is looked up after that.
    form_view()->form().generate_password();
    form_view()->render();
    QWidget* options = form_view()->findChild<QWidget*>(QStringLiteral("generator-options"));
    ASSERT_NE(options, nullptr);
    options->setFocus();
    press(Qt::Key_Return);
    // Return on the button must not save even though the draft could be saved; the second half
    // proves it could, with the same draft and the same key from the password input.
    EXPECT_TRUE(live_items().empty());
    ASSERT_NE(form_view(), nullptr);

    input(FieldId::Password)->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(live_items().size(), 1u);
    EXPECT_EQ(form_view(), nullptr);
}

// The save key reaches a form in which nothing was typed: no item is written, the form stays open
// and neither a success nor a failure toast appears.
TEST_F(FormSaveTest, ABlankDraftSavesNothingAndShowsNothing) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Login}), nullptr);
    input(FieldId::Username)->setFocus();
    ctrl_enter();
    EXPECT_TRUE(live_items().empty());
    EXPECT_NE(form_view(), nullptr);
    EXPECT_EQ(toast_text(), "");
}

TEST_F(FormSaveTest, FieldsThatDoNotReadStopTheSaveUntilFixed) {
    struct Case {
        const char* name;
        ContentKind kind;
        FieldId field;
        const char* bad;
        const char* good;
    };
    // Each row pairs a text the field can't read with one it can: "13/99" names a thirteenth
    // month, while "08/30" is a valid month and year.
    const std::vector<Case> cases{
        {"card expiry", ContentKind::CreditCard, FieldId::Expiry, "13/99", "08/30"},
        {"key expiry date", ContentKind::ApiKey, FieldId::ExpiresAt, "soon", "2030-12-31"},
    };
    open_with({});
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(open_item_form(*view_, context_, FormTarget{row.kind}), nullptr);
        replace_text(row.field, row.bad);
        // Focus is put on the title first, so finding it on the bad field after the save proves
        // that the refused save moved it there.
        form_view()->input_widget(InputKey::title())->setFocus();
        ctrl_enter();
        ASSERT_NE(form_view(), nullptr);
        EXPECT_TRUE(live_items().empty());
        EXPECT_TRUE(form_view()->form().invalid.contains(row.field));
        EXPECT_EQ(QApplication::focusWidget(), input(row.field));
        // The same form is corrected and saved again, which shows that the invalid mark doesn't
        // block a save once the text reads.
        replace_text(row.field, row.good);
        ctrl_enter();
        EXPECT_EQ(form_view(), nullptr);
        ASSERT_EQ(live_items().size(), 1u);
        // Trashing what was saved empties the live list again. The next row expects no live items
        // after its refused save and exactly one after its good one.
        for (const vault::Item& item : live_items()) {
            with_store([&](vault::VaultStore& store) {
                ASSERT_TRUE(vault::trash_item(store, item.id, 1).has_value());
            });
        }
    }
}

TEST_F(FormSaveTest, AnEditSavesOnlyWhenTheStoredItemIsAsOpened) {
    const vault::Item bank = testing::full_login();
    const vault::Item other = vault::testing::note_item("Other");
    open_with({bank, other});

    // Changed elsewhere: nothing written, the notice first in the rows.
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{bank.id}), nullptr);
    with_store([&](vault::VaultStore& store) {
        vault::Item moved = *vault::read_item(store, bank.id);
        // A different updated_at on the stored item stands for a write made elsewhere after the
        // form was opened. It goes through the store, so the form still holds the older item.
        moved.updated_at += 5;
        ASSERT_TRUE(vault::save_item(store, moved).has_value());
    });
    // Taken after the outside write and before the save, so an equal value later means that the
    // form wrote nothing.
    const std::int64_t moved_at = stored(bank.id).updated_at;
    replace_text(FieldId::Username, "new@bank.example");
    ctrl_enter();
    ASSERT_NE(form_view(), nullptr);
    EXPECT_TRUE(form_view()->form().changed_elsewhere);
    EXPECT_EQ(stored(bank.id).updated_at, moved_at);
    EXPECT_EQ(stored(bank.id).content.login()->username.view(), "Me@Bank.example");
    // The form is rendered anew here, and the notice has to be the first of the body rows. No
    // toast goes with it.
    const FormFrame frame = form_view()->form().render(std::nullopt);
    ASSERT_FALSE(frame.body.rows.empty());
    EXPECT_EQ(frame.body.rows.front().part, BodyPart::Notice);
    EXPECT_EQ(toast_text(), "");

    // Trashed meanwhile: one log line, the failure toast, nothing written.
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{other.id}), nullptr);
    with_store([&](vault::VaultStore& store) {
        ASSERT_TRUE(vault::trash_item(store, other.id, 1).has_value());
    });
    // Read after the trashing, since that may change the stamp itself; the later comparison is
    // then about the save alone.
    const std::int64_t trashed_at = stored(other.id).updated_at;
    type_into(form_view()->input_widget(InputKey::title()), " again");
    // The whole log is compared, so the failure must be reported exactly once and name the item's
    // id.
    const std::string log = captured_log([&] { ctrl_enter(); });
    EXPECT_EQ(log,
              "vorlamen: could not save the item: item " + other.id.to_string() + " not found\n");
    EXPECT_EQ(toast_text(), "Something went wrong. Try again.");
    EXPECT_NE(form_view(), nullptr);
    EXPECT_EQ(stored(other.id).updated_at, trashed_at);
    EXPECT_EQ(stored(other.id).title.view(), "Other");

    // As opened: written over the same id, kept values untouched, no usage counted.
    clear_toast();
    // Opening again takes the item as it is stored now, including the outside change. The same
    // edit that was refused above therefore goes through.
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{bank.id}), nullptr);
    replace_text(FieldId::Username, "new@bank.example");
    ctrl_enter();
    EXPECT_EQ(form_view(), nullptr);
    const vault::Item saved = stored(bank.id);
    EXPECT_EQ(saved.content.login()->username.view(), "new@bank.example");
    // The test touches just the username, so the passkeys and extra fields show that values the
    // edit left alone survive the rewrite.
    EXPECT_EQ(saved.content.login()->passkeys.size(), 2u);
    EXPECT_EQ(saved.fields.size(), 5u);
    EXPECT_GT(saved.updated_at, moved_at);
    EXPECT_EQ(toast_text(), "Saved");
    // The sink was listening throughout, so the empty list shows that neither the refused saves
    // nor the successful edit counted as a created item.
    EXPECT_TRUE(usage_seen().empty());
}

// The title is set to "Shared" on three logins at once. An item that already has the title is not
// rewritten, and one item changed elsewhere stops the write for all three.
TEST_F(FormSaveTest, BulkEditsWriteOnlyWhatChanged) {
    struct Case {
        const char* name;
        // Titles of the three logins; the form's title becomes "Shared".
        std::array<const char*, 3> titles;
        bool one_changed_elsewhere;
        std::uint64_t written;
        const char* toast;
    };
    // With titles A, Shared, C two items differ from "Shared", so two are written and the toast
    // says "2 items updated."; with one left the wording turns singular. In the last row all three
    // differ, yet none is written.
    const std::vector<Case> cases{
        {"three changed", {"A", "B", "C"}, false, 3, "3 items updated."},
        {"one holds it already", {"A", "Shared", "C"}, false, 2, "2 items updated."},
        {"one left to change", {"Shared", "Shared", "C"}, false, 1, "Item updated."},
        {"one changed elsewhere", {"A", "B", "C"}, true, 0, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<vault::Item> logins;
        std::vector<vault::ItemId> ids;
        for (const char* title : row.titles) {
            logins.push_back(testing::full_login(title));
            ids.push_back(logins.back().id);
        }
        open_named(row.name, logins);
        // The toast of the previous row would otherwise still be there, and the last row expects
        // none.
        clear_toast();
        ASSERT_NE(open_bulk_edit(*view_, context_, ids), nullptr);
        if (row.one_changed_elsewhere) {
            with_store([&](vault::VaultStore& store) {
                vault::Item moved = *vault::read_item(store, ids[1]);
                moved.updated_at += 5;
                ASSERT_TRUE(vault::save_item(store, moved).has_value());
            });
        }
        // Recorded after the optional outside change, so the shift of 5 on the second item isn't
        // counted as a write by the form.
        std::vector<std::int64_t> before;
        for (const vault::ItemId& id : ids) {
            before.push_back(stored(id).updated_at);
        }
        replace_text_of(form_view()->input_widget(InputKey::title()), "Shared");
        ctrl_enter();
        std::uint64_t written = 0;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const vault::Item now = stored(ids[i]);
            // A changed updated_at is the sign of a write. An item that already held the title
            // must keep its stamp, or the count would exceed the expected number.
            if (now.updated_at != before[i]) {
                ++written;
                EXPECT_EQ(now.title.view(), "Shared");
            }
            // Everything else of each item stays as it was.
            EXPECT_EQ(now.content.login()->username.view(), "Me@Bank.example");
            EXPECT_EQ(now.content.login()->urls.size(), 3u);
            EXPECT_EQ(now.fields.size(), 5u);
            EXPECT_EQ(now.tags.size(), 2u);
            EXPECT_EQ(now.notes.view(), "the notes");
        }
        EXPECT_EQ(written, row.written);
        EXPECT_EQ(toast_text(), row.toast);
        // The form closes after a successful save and stays open when an item changed elsewhere,
        // so these two flags must agree in all rows.
        EXPECT_EQ(form_view() != nullptr, row.one_changed_elsewhere);
        if (row.one_changed_elsewhere) {
            EXPECT_TRUE(form_view()->form().changed_elsewhere);
        }
        // The last row leaves its form open. It is removed and the vault locked so that the next
        // row would start from its own store with no earlier session.
        remove_child_view(record(), ChildViewKind::ItemForm);
        lock_vault(context_);
    }
}

TEST_F(FormSaveTest, AnUnchangedBulkEditClosesWithNoToast) {
    const vault::Item a = testing::full_login("A");
    const vault::Item b = testing::full_login("B");
    open_with({a, b});
    const std::vector<vault::ItemId> ids{a.id, b.id};
    // The two titles differ and none is typed, so the form has no value to apply to either item.
    // The save key then just closes it.
    ASSERT_NE(open_bulk_edit(*view_, context_, ids), nullptr);
    form_view()->input_widget(InputKey::title())->setFocus();
    ctrl_enter();
    EXPECT_EQ(form_view(), nullptr);
    EXPECT_EQ(toast_text(), "");
    // Compared with the stamp of the item as it was built, so the items must be stored with the
    // updated_at they were given.
    EXPECT_EQ(stored(a.id).updated_at, a.updated_at);
}

TEST_F(FormSaveTest, EscapeLeavesAtOnceOrAsksFirst) {
    const vault::Item bank = testing::full_login();
    open_with({bank});

    // Untouched, stored or new and prefilled: closes at once.
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{bank.id}), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(form_view(), nullptr);
    EXPECT_TRUE(view_->isVisible());
    vault::Draft prefilled = vault::Draft::make(ContentKind::Login, draft_locale());
    // The password is set before the form opens, so it belongs to the starting state and Escape
    // doesn't ask. A password generated inside the open form does count as a change.
    prefilled.set(FieldId::Password, "generated");
    ASSERT_NE(open_item_form(*view_, context_, prefilled), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(form_view(), nullptr);

    // A new note with notes only asks, naming the kind's new title.
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::SecureNote}), nullptr);
    type_into(input(FieldId::Notes), "private words");
    press(Qt::Key_Escape);
    ASSERT_NE(confirmation(), nullptr);
    const auto labels = confirmation()->findChildren<QLabel*>();
    ASSERT_GE(labels.size(), 2);
    // The labels are taken by position: the question has to come before the explanation among the
    // confirmation's children.
    EXPECT_EQ(labels[0]->text().toStdString(), "Discard changes?");
    EXPECT_EQ(labels[1]->text().toStdString(), "What you changed in New note isn't saved yet.");
    // The confirmation must hold the focus, so that the Return pressed next goes to it and not to
    // the notes input behind it.
    EXPECT_EQ(QApplication::focusWidget(), confirmation()->focus_handle());
    // Enter neither saves nor leaves.
    press(Qt::Key_Return);
    EXPECT_NE(confirmation(), nullptr);
    // The one live item is the login stored at the start; a second would mean that Return had
    // saved the note.
    EXPECT_TRUE(live_items().size() == 1u);
    // Escape keeps editing with the text intact.
    press(Qt::Key_Escape);
    EXPECT_EQ(confirmation(), nullptr);
    ASSERT_NE(form_view(), nullptr);
    EXPECT_EQ(form_view()->form().notes_input.text.view(), "private words");
    // "Discard" closes, writing nothing.
    press(Qt::Key_Escape);
    ASSERT_NE(confirmation(), nullptr);
    // The button is found by its object name, which must stay "confirm-ask" for this lookup to
    // work.
    QWidget* discard = confirmation()->findChild<QWidget*>(QStringLiteral("confirm-ask"));
    ASSERT_NE(discard, nullptr);
    QTest::mouseClick(discard, Qt::LeftButton);
    settle();
    EXPECT_EQ(form_view(), nullptr);
    EXPECT_EQ(live_items().size(), 1u);
}

// Three layers are open at once: the tag input, the options panel and the unsaved change. Escape
// must take them in that order, and the checks after each press show that the layer below is still
// there.
TEST_F(FormSaveTest, EscapeClosesTheInnerThingsOnePerPress) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Login}), nullptr);
    ItemForm& form = form_view()->form();
    form.generate_password();
    form.toggle_options(std::nullopt);
    form.open_tag_input();
    // The form was changed directly, so the view has to render before keys are pressed on it.
    form_view()->render();
    ASSERT_TRUE(form.tag_input.has_value());
    press(Qt::Key_Escape);
    EXPECT_FALSE(form.tag_input.has_value());
    EXPECT_TRUE(form.options_open);
    press(Qt::Key_Escape);
    EXPECT_FALSE(form.options_open);
    // The generated password is a change: the next press asks.
    press(Qt::Key_Escape);
    EXPECT_NE(confirmation(), nullptr);
    EXPECT_NE(form_view(), nullptr);
}

TEST_F(FormSaveTest, TabMovesAlongTheFormWithoutWrapping) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Wifi}), nullptr);
    const std::vector<FormFocus> order = form_view()->form().focus_order();
    // With three or more stops, order[1] is neither the first nor the last, so the middle step and
    // both ends are tested separately.
    ASSERT_GE(order.size(), 3u);
    QWidget* title = form_view()->input_widget(InputKey::title());
    title->setFocus();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab on the first stop leaves the focus where it is; wrapping would put it on the last
    // one.
    EXPECT_EQ(QApplication::focusWidget(), title);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form_view()->input_widget(order[1].key));
    QWidget* last = form_view()->input_widget(order.back().key);
    ASSERT_NE(last, nullptr);
    last->setFocus();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last);
}

TEST_F(FormSaveTest, TabWalksThroughTheOptionsPanel) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Login}), nullptr);
    ItemForm& form = form_view()->form();
    form.generate_password();
    form.toggle_options(std::nullopt);
    form_view()->render();
    QWidget* options = form_view()->findChild<QWidget*>(QStringLiteral("generator-options"));
    ASSERT_NE(options, nullptr);
    activate();
    options->setFocus();
    // Each press moves on, into the panel and out of it to the field after it; none is stuck.
    std::vector<QWidget*> seen{options};
    // The limit of 12 presses ends the loop if the code field is never reached; the check after
    // the loop then fails instead of the test hanging.
    for (int press_count = 0; press_count < 12; ++press_count) {
        press(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        if (now == input(FieldId::OneTimeCode)) {
            break;
        }
        // Any widget met before counts as a failure, which catches both a stop that swallows Tab
        // and a cycle inside the panel.
        EXPECT_EQ(std::ranges::find(seen, now), seen.end()) << "the focus stayed or went back";
        seen.push_back(now);
    }
    EXPECT_EQ(QApplication::focusWidget(), input(FieldId::OneTimeCode));
    // The list starts with the options button, so more than two entries means at least two further
    // stops before the code field.
    EXPECT_GT(seen.size(), 2u);
}

TEST_F(FormSaveTest, AFailedWriteLeavesEveryRowAndTheQueueAsTheyWere) {
    std::vector<vault::Item> logins;
    std::vector<vault::ItemId> ids;
    for (const char* title : {"A", "B", "C"}) {
        logins.push_back(testing::full_login(title));
        ids.push_back(logins.back().id);
    }
    open_with(logins);
    const auto path = dir_ / "vault.sqlite";
    // Joins the id and nonce of all rows, in id order, into one text. A single comparison then
    // shows a row added, removed or given another nonce; the ordering keeps the text stable
    // between reads.
    const std::string rows_query =
        "SELECT group_concat(hex(id) || hex(nonce), ',') FROM "
        "(SELECT id, nonce FROM items ORDER BY id)";
    const std::string pending_query = "SELECT count(*) FROM pending";
    const std::string rows_before = vault::testing::raw_query(path, rows_query);
    const std::string pending_before = vault::testing::raw_query(path, pending_query);
    // The second item's write fails.
    vault::testing::raw_exec(path, "CREATE TRIGGER refuse BEFORE UPDATE ON items WHEN OLD.id = X'" +
                                       vault::encode_hex(ids[1].span()) +
                                       "' BEGIN SELECT RAISE(ABORT, 'injected'); END");

    ASSERT_NE(open_bulk_edit(*view_, context_, ids), nullptr);
    replace_text_of(form_view()->input_widget(InputKey::title()), "Shared");
    const std::string log = captured_log([&] { ctrl_enter(); });
    // Only the prefix is fixed, as the rest carries the text of the storage error.
    EXPECT_TRUE(log.starts_with("vorlamen: could not save the items: ")) << log;
    EXPECT_EQ(vault::testing::raw_query(path, rows_query), rows_before);
    EXPECT_EQ(vault::testing::raw_query(path, pending_query), pending_before);
    ASSERT_NE(form_view(), nullptr);
    EXPECT_EQ(toast_text(), "Something went wrong. Try again.");

    // Nothing was written, so nothing reads as changed elsewhere: the same form saves now.
    vault::testing::raw_exec(path, "DROP TRIGGER refuse");
    // The save key is pressed on the form that failed, without reopening it. This works because
    // the stored items still match what it opened with.
    ctrl_enter();
    EXPECT_EQ(form_view(), nullptr);
    EXPECT_EQ(toast_text(), "3 items updated.");
    for (const vault::ItemId& id : ids) {
        EXPECT_EQ(stored(id).title.view(), "Shared");
    }
}

TEST_F(FormSaveTest, ANewItemAndItsSpaceAreWrittenTogether) {
    open_with({});
    const auto path = dir_ / "vault.sqlite";
    // Two ids that differ in all bytes: the first is offered by the form, the second never is.
    vault::IdBytes team{};
    team.fill(7);
    vault::IdBytes unknown{};
    unknown.fill(9);
    // Sets the offered spaces and the chosen one on the open form, then types notes so that the
    // draft isn't blank. The choice is passed separately so that it can name a space outside the
    // offered list.
    const auto open_note = [&](const std::optional<vault::IdBytes>& save_in) {
        ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::SecureNote}), nullptr);
        form_view()->form().spaces = {SpaceChoice{team, "Team"}};
        form_view()->form().save_in = save_in;
        type_into(input(FieldId::Notes), "words");
    };

    // Refuses the row that ties an item to its space. If the item were committed on its own, it
    // would turn up in live_items() after the failed save.
    vault::testing::raw_exec(path,
                             "CREATE TRIGGER refuse BEFORE INSERT ON destinations "
                             "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    open_note(team);
    (void)captured_log([&] { ctrl_enter(); });
    EXPECT_TRUE(live_items().empty());
    ASSERT_NE(form_view(), nullptr);
    vault::testing::raw_exec(path, "DROP TRIGGER refuse");
    ctrl_enter();
    const std::vector<vault::Item> items = live_items();
    ASSERT_EQ(items.size(), 1u);
    with_store([&](vault::VaultStore& store) {
        const auto destination = vault::item_destination(store, items[0].id);
        ASSERT_TRUE(destination.has_value());
        // The retry must keep the chosen space, not just the note: the destination read back is
        // the team id.
        EXPECT_EQ(*destination, std::optional(team));
    });

    // A space the header does not offer saves to the personal vault.
    open_note(unknown);
    ctrl_enter();
    ASSERT_EQ(live_items().size(), 2u);
    for (const vault::Item& item : live_items()) {
        // The first note belongs to the team, so it is skipped; the check is for the note just
        // added.
        if (item.id == items[0].id) {
            continue;
        }
        with_store([&](vault::VaultStore& store) {
            const auto destination = vault::item_destination(store, item.id);
            ASSERT_TRUE(destination.has_value());
            // The lookup succeeds and holds no space, which is different from the lookup failing.
            EXPECT_EQ(*destination, std::nullopt);
        });
    }
}

TEST_F(FormSaveTest, WhereTheWindowGoesAfterASave) {
    const vault::Item bank = testing::full_login();
    open_with({bank});

    // From the review: back to it, without details.
    ASSERT_NE(security_list::open_security_list(*view_, context_), nullptr);
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{bank.id}), nullptr);
    replace_text(FieldId::Username, "review@bank.example");
    ctrl_enter();
    // The list is the sole child left: the form is gone and, unlike after a new login, no details
    // page was opened.
    EXPECT_EQ(kinds(), std::vector{ChildViewKind::SecurityList});
    remove_child_view(record(), ChildViewKind::SecurityList);

    // A form serving a waiting code link drops the oldest link on a save, and keeps it when
    // cancelled.
    const auto links = [&] {
        std::deque<vault::OtpauthEntry> queue;
        for (const char* issuer : {"First", "Second"}) {
            auto totp =
                vault::TotpRecord::make(vault::SecretBytes(std::vector<std::uint8_t>{1, 2, 3}),
                                        vault::TotpAlgorithm::SHA1, 6, 30);
            ASSERT_TRUE(totp.has_value());
            queue.push_back(vault::OtpauthEntry{vault::SecretString(issuer), {}, std::move(*totp)});
        }
        code_links::replace_waiting_links(context_, std::move(queue));
    };
    // Returns the issuers from front to back, so a comparison shows both which links remain and
    // their order.
    const auto waiting = [&] {
        const auto* global = context_.globals().find<code_links::Waiting>();
        std::vector<std::string> issuers;
        for (const vault::OtpauthEntry& entry : global->links) {
            issuers.emplace_back(entry.issuer.view());
        }
        return issuers;
    };
    const std::string link = "otpauth://totp/Bank:me?secret=JBFHX9CSUMMI2IFV&issuer=Bank";
    links();
    ASSERT_NE(open_item_form_with_code(*view_, context_, bank.id, vault::SecretString(link)),
              nullptr);
    // Sent as an event to close the form without saving. The window's pending mark must be dropped
    // while the queue keeps both links.
    form_view()->form().send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
    settle();
    EXPECT_FALSE(record().code_link_pending);
    EXPECT_EQ(waiting(), (std::vector<std::string>{"First", "Second"}));
    ASSERT_NE(open_item_form_with_code(*view_, context_, bank.id, vault::SecretString(link)),
              nullptr);
    // Nothing is typed here; the code from the link is what the form brings in. Saving takes
    // "First" off the queue and leaves "Second".
    ctrl_enter();
    EXPECT_EQ(form_view(), nullptr);
    EXPECT_FALSE(record().code_link_pending);
    EXPECT_EQ(waiting(), std::vector<std::string>{"Second"});
    EXPECT_TRUE(stored(bank.id).content.login()->totp.has_value());

    // The pin flips the application's.
    const bool pinned = is_pinned(context_.globals());
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{bank.id}), nullptr);
    form_view()->form().send(ItemFormEvent{ItemFormEvent::TogglePin, {}, 0});
    settle();
    // The new value has to show in three places: the application's state, the form and the header
    // frame that was rendered from it.
    EXPECT_EQ(is_pinned(context_.globals()), !pinned);
    EXPECT_EQ(form_view()->form().pinned, !pinned);
    EXPECT_EQ(form_view()->frame().header.pinned, !pinned);

    // The generator beneath the form shows the pin changed while the form was in front.
    generator::GeneratorView* generator = generator::open_generator(*view_, context_);
    ASSERT_NE(generator, nullptr);
    ASSERT_EQ(generator->controller().pinned, !pinned);
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{bank.id}), nullptr);
    form_view()->form().send(ItemFormEvent{ItemFormEvent::TogglePin, {}, 0});
    settle();
    form_view()->form().send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
    settle();
    EXPECT_EQ(kinds().back(), ChildViewKind::Generator);
    // If the pin starts off, the first toggle turns it on and the generator opens with it on. The
    // second toggle, made from the form above, turns it off, and the generator must show that once
    // the form closes.
    EXPECT_EQ(generator->controller().pinned, pinned);
}

TEST_F(FormSaveTest, EnterCompletesTheHashtagBeforeSaving) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::SecureNote}), nullptr);
    ItemForm& form = form_view()->form();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        form.open_tag_input();
        form_view()->render();
        type_into(form_view()->input_widget(InputKey::tag()), "Work");
        // A plain Return goes to the open tag input first, so the tag is taken and no item is
        // saved yet.
        press(Qt::Key_Return);
        // The typed text is added once; the second time it is there already and only closes.
        EXPECT_FALSE(form.tag_input.has_value());
        ASSERT_EQ(form.tags.size(), 1u);
        EXPECT_EQ(form.tags[0].view(), "Work");
        EXPECT_TRUE(live_items().empty());
    }
    // ctrl+Return saves even with the input open.
    form.open_tag_input();
    form_view()->render();
    type_into(form_view()->input_widget(InputKey::tag()), "other");
    ctrl_enter();
    const std::vector<vault::Item> items = live_items();
    ASSERT_EQ(items.size(), 1u);
    // The tag "Work" is saved, but "other" was still being typed and was never confirmed, so it
    // isn't added.
    EXPECT_EQ(items[0].tags.size(), 1u);
}

}  // namespace
}  // namespace vorlamen::command::form
