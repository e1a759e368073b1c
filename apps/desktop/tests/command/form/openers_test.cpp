/*
 * Checks how item forms get onto the command window: blank for a kind, filled from one stored
 * item, merged from several, or reached from the list, the details page, the generator and a quick
 * action. Tests usually store items and unlock the vault with open_with(), call an opener on view_
 * and context_, then compare the form's state with the Qt widgets showing it. The record holds the
 * stack of child views, and kinds() lists it from bottom to top, which tells replacing a view from
 * stacking one. Further tests cover read failures, locking, the suggestion cache, and share and
 * backup requests.
 */
#include "command/form/openers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "base/globals/code_links.h"
#include "base/i18n/translate.h"
#include "command/details/details_events.h"
#include "command/details/details_page.h"
#include "command/details/opening.h"
#include "command/form/form_rows_view.h"
#include "command/form/form_suggestion_cache.h"
#include "command/generator/generator_page.h"
#include "design/slider.h"
#include "shared/forward/hide_app.h"
#include "tests/command/form/form_test_items.h"
#include "tests/command/form/form_window_fixture.h"
#include "tests/command/stand_in_lock.h"
#include "vault/testing/released_blocks.h"
#include "vault/web/url.h"
#include "window/new_item_requests.h"

namespace vorlamen::command::form {
namespace {

using testing::FormWindowTest;
using vault::ContentKind;
using vault::FieldId;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class FormOpenersTest : public FormWindowTest {};

// Our own log lines written while `run` runs; Qt's platform notes are left out.
std::string captured_log(const std::function<void()>& run) {
    ::testing::internal::CaptureStderr();
    // `run` must finish before the capture is fetched, because fetching also ends the capture. An
    // ASSERT that fails inside `run` leaves only that lambda, so the capture is still closed.
    run();
    const std::string all = ::testing::internal::GetCapturedStderr();
    std::string ours;
    std::size_t start = 0;
    while (start < all.size()) {
        // find() gives npos when no newline is left, and npos is the largest size_t, so min()
        // falls back to the end of the text. A last line without a newline is therefore still
        // read.
        const std::size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line = std::string_view(all).substr(start, end - start);
        if (line.starts_with("vorlamen: ")) {
            ours.append(line);
            ours.push_back('\n');
        }
        // After an unterminated last line this is size + 1, which is why the loop tests with `<`
        // and not `!=`.
        start = end + 1;
    }
    return ours;
}

// The website is the page's origin: the host goes to lower case, an explicit port stays, and path
// and query are dropped. A file page and no page at all both give an empty website, yet the form
// still has its one site input to type into.
TEST_F(FormOpenersTest, ANewLoginTakesThePageOrigin) {
    open_with({});
    struct Row {
        const char* name;
        std::optional<std::string_view> page;
        std::string_view website;
    };
    const Row rows[] = {
        {"https with port and path", "https://Example.com:8443/a?b", "https://example.com:8443"},
        {"http", "http://h/", "http://h"},
        {"file", "file:///x", ""},
        {"no page", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<vault::Url> url;
        if (row.page) {
            auto parsed = vault::parse_url(*row.page);
            ASSERT_TRUE(parsed.has_value());
            url = *parsed;
        }
        // The page has to be set before the opening, since the form takes its website from it
        // then. Setting it on each pass also clears the page of the row before, as the "no page"
        // row needs.
        details::set_foreground_context(context_, url);
        ItemFormView* view = open_item_form(*view_, context_, FormTarget{ContentKind::Login});
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->form().site_inputs.size(), 1u);
        EXPECT_EQ(view->form().site_inputs[0].input.text.view(), row.website);
        EXPECT_FALSE(view->form().editing.has_value());
    }
}

// Opens one blank form per kind and finds the focused widget by its object name. The names are
// written out here, so a change to how input widgets are named breaks this table too.
TEST_F(FormOpenersTest, NewItemsFocusTheirFirstField) {
    open_with({});
    struct Row {
        ContentKind kind;
        const char* widget;
    };
    const Row rows[] = {
        {ContentKind::SecureNote, "notes"},      {ContentKind::Login, "input:1"},
        {ContentKind::CreditCard, "input:1025"}, {ContentKind::Identity, "input:2561"},
        {ContentKind::Wifi, "input:7681"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.widget);
        ItemFormView* view = open_item_form(*view_, context_, FormTarget{row.kind});
        ASSERT_NE(view, nullptr);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), row.widget);
        // The loop never closes a form, so a single entry here shows that each opening takes the
        // earlier form's place and does not stack on it.
        EXPECT_EQ(kinds(), std::vector<ChildViewKind>{ChildViewKind::ItemForm});
    }
}

// There is no open_with() here, so the vault is still locked. A blank form opens all the same, but
// the lists that come from stored items are empty.
TEST_F(FormOpenersTest, WhileLockedNewFormsHaveNoListsOrSpaces) {
    ItemFormView* view = open_item_form(*view_, context_, FormTarget{ContentKind::Login});
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->form().spaces.empty());
    EXPECT_TRUE(view->form().vault_tags().empty());
    EXPECT_TRUE(view->form().known_emails().empty());
}

// Follows one stored login into both layers: first the form's state, then the widgets built from
// it. The values come from full_login(), so a change to that helper shows up here.
TEST_F(FormOpenersTest, OneStoredLoginOpensForEditing) {
    const vault::Item login = testing::full_login();
    open_with({login});
    ItemFormView* view = open_item_form(*view_, context_, FormTarget{login.id});
    ASSERT_NE(view, nullptr);
    const ItemForm& form = view->form();
    EXPECT_EQ(form.editing, login.id);
    ASSERT_TRUE(form.loaded_updated_at.has_value());
    EXPECT_EQ(form.title_input.text.view(), "Bank");
    EXPECT_EQ(form.passkeys.size(), 2u);
    EXPECT_EQ(form.previous_password_count, 3u);
    // The widgets show the state: the title, the masked password.
    auto* title = view->findChild<QLineEdit*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Bank"));
    auto* password =
        qobject_cast<QLineEdit*>(view->input_widget(InputKey::field(FieldId::Password)));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // An existing login starts on the user name, not on the title, and the key press below relies
    // on that.
    EXPECT_EQ(QApplication::focusWidget(), view->input_widget(InputKey::field(FieldId::Username)));
    EXPECT_FALSE(view->form().has_unsaved_changes());
    // The form has just been shown to be unchanged, so this single space typed into the user name
    // is what turns has_unsaved_changes() true.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(view->form().has_unsaved_changes());
    // The form's own key context is "ItemForm".
    EXPECT_EQ(view->objectName(), QStringLiteral("item-form"));
    EXPECT_NE(view->rows_scroll(), nullptr);
    EXPECT_EQ(view->rows_scroll()->objectName(), QStringLiteral("form-rows"));
}

// Covers the way in from the list, where no opener is called directly: the row is selected, the
// Edit action runs on the selection, and the form must turn up as the shown child view.
TEST_F(FormOpenersTest, TheListsEditActionReachesTheFormThroughItsPort) {
    const vault::Item login = testing::full_login();
    open_with({login});
    view_->reload_vault_view();
    // Edit from the list: the selected login's subject, then the action.
    details::select_list_row(view_->record(), details::ListRowTarget::item_row(login.id));
    run_action_on_selection(view_->record(), *view_, ItemAction::Edit);
    const auto* shown = dynamic_cast<const ItemFormView*>(shown_child_view(view_->record()));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->form().editing, login.id);
    // Running the action uses up the record's item subject. If it stayed set, the record would
    // still name an item after the form had opened.
    EXPECT_FALSE(view_->record().item_subject);
}

// The details page sends an event, and the form opens with the focus on the matching input. Three
// detail fields lead to an input of their own; the website field and a plain edit leave the focus
// on the item's usual first field, the user name.
TEST_F(FormOpenersTest, ADetailsNoticeOpensTheFormAtItsField) {
    const vault::Item login = testing::full_login();
    vault::Item card = vault::testing::note_item("Card");
    vault::CreditCard card_content;
    card_content.number = vault::SecretString("4111111111111111");
    // The card and the key start as notes for the sake of their ids, then have their content
    // replaced. The form takes its inputs from the content, so each ends up with the expiry input
    // its row looks for.
    card_content.expiry = vault::CardExpiry{1, 2020};
    card.content = std::move(card_content);
    vault::Item key = vault::testing::note_item("Key");
    key.content = vault::ApiKey{vault::SecretString("id"), vault::SecretString("secret"),
                                vault::SecretString("host"), 0};
    open_with({login, card, key});
    view_->reload_vault_view();
    using details::DetailField;
    using details::DetailsEventTag;
    struct Row {
        const char* name;
        vault::ItemId id;
        DetailsEventTag tag;
        DetailField field;
        // The input focused once the form shows.
        FieldId focused;
    };
    // The last row sends the plain Edit tag together with the Password field and still expects the
    // user name: the tag decides whether the field counts at all.
    const Row rows[] = {
        {"change the password", login.id, DetailsEventTag::EditField, DetailField::Password,
         FieldId::Password},
        {"a card's expiry", card.id, DetailsEventTag::EditField, DetailField::CardExpiry,
         FieldId::Expiry},
        {"an API key's expiry date", key.id, DetailsEventTag::EditField, DetailField::ExpiresOn,
         FieldId::ExpiresAt},
        {"another field keeps the first focus", login.id, DetailsEventTag::EditField,
         DetailField::Url, FieldId::Username},
        {"plain edit", login.id, DetailsEventTag::Edit, DetailField::Password, FieldId::Username},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the form left by the row before, so that the details page is opened without a
        // form over it. On the first pass no form is shown, so the call has to cope with that as
        // well.
        close_item_form(*view_, context_);
        ASSERT_TRUE(details::open_details_page(*view_, context_, row.id, nullptr));
        details::DetailsEvent event;
        event.tag = row.tag;
        event.field = {row.field, 0};
        details::on_details_event(*view_, context_, event);
        const auto* shown = dynamic_cast<const ItemFormView*>(shown_child_view(view_->record()));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->form().editing, row.id);
        // Checked on its own because focusWidget() may be null too: with a missing input, the
        // comparison below could pass as null against null.
        ASSERT_NE(shown->input_widget(InputKey::field(row.focused)), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), shown->input_widget(InputKey::field(row.focused)));
    }
}

// Goes the way a user would, selecting the action's row and confirming it. What opens is the
// picker that asks for a kind, not a form.
TEST_F(FormOpenersTest, TheNewItemQuickActionOpensThePicker) {
    open_with({});
    view_->reload_vault_view();
    details::select_list_row(view_->record(),
                             details::ListRowTarget::action_row(QuickAction::NewItem));
    command::confirm(view_->record(), *view_);
    const ChildView* shown = shown_child_view(view_->record());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind(), ChildViewKind::NewItem);
}

// An opener that cannot read its item returns null and leaves no view behind, but only one of the
// three cases is logged. A trashed item gives a "not found" line with its id; an item deleted
// everywhere and a locked vault stay silent.
TEST_F(FormOpenersTest, ReadFailuresFollowTheirRules) {
    const vault::Item trashed = vault::testing::note_item("Trashed");
    const vault::Item gone = vault::testing::note_item("Gone");
    open_with({trashed, gone});
    with_store([&](vault::VaultStore& store) {
        // A failing ASSERT in this lambda returns from the lambda only. The test would go on, and
        // the log checks below would then fail as well.
        ASSERT_TRUE(vault::trash_item(store, trashed.id, 5).has_value());
        ASSERT_TRUE(vault::delete_item_everywhere(store, gone.id).has_value());
    });
    std::string log = captured_log(
        [&] { EXPECT_EQ(open_item_form(*view_, context_, FormTarget{trashed.id}), nullptr); });
    EXPECT_EQ(log,
              "vorlamen: could not read the item: item " + trashed.id.to_string() + " not found\n");
    log = captured_log(
        [&] { EXPECT_EQ(open_item_form(*view_, context_, FormTarget{gone.id}), nullptr); });
    EXPECT_EQ(log, "");
    // Locking comes last because the two cases above need an open vault. The trashed id is used
    // again on purpose: it was logged a moment ago, so the silence now comes from the lock.
    lock_vault(context_);
    log = captured_log(
        [&] { EXPECT_EQ(open_item_form(*view_, context_, FormTarget{trashed.id}), nullptr); });
    EXPECT_EQ(log, "");
    EXPECT_TRUE(kinds().empty());
}

// The link goes into the one-time code input character for character, with nothing parsed and
// rebuilt. The form edits the stored login, and the record is marked as having a code link
// pending.
TEST_F(FormOpenersTest, ACodeLinkReplacesTheCodeAndMarksTheWindow) {
    const vault::Item login = testing::full_login();
    open_with({login});
    const std::string link = "otpauth://totp/Bank:me?secret=JBFHX9CSUMMI2IFV&issuer=Bank";
    ItemFormView* view =
        open_item_form_with_code(*view_, context_, login.id, vault::SecretString(link));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->form().inputs.at(FieldId::OneTimeCode).text.view(), link);
    EXPECT_TRUE(record().code_link_pending);
    EXPECT_EQ(view->form().editing, login.id);
}

// Ctrl+Enter in the generator opens a new login above it, carrying over both the password and the
// recipe that made it. The generator stays in the stack beneath the form.
TEST_F(FormOpenersTest, SaveAsLoginFillsANewLoginAboveTheGenerator) {
    open_with({});
    generator::GeneratorView* shown = generator::open_generator(*view_, context_);
    ASSERT_NE(shown, nullptr);
    vault::PasswordRecipe recipe;
    // These settings are there to be recognised after the handover: the 33 set here must come back
    // as the form's slider value 33.0, and the whole recipe must compare equal.
    recipe.length = 33;
    recipe.avoid_ambiguous = true;
    recipe.excluded = "#";
    shown->controller().set_recipe(recipe);
    // Copied after set_recipe(), so it is the password made under the new recipe, and before the
    // key press, so the comparison does not depend on what the generator holds later.
    const std::string password(shown->controller().password().view());
    QTest::keyClick(shown->panel()->slider(), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(kinds(), (std::vector{ChildViewKind::Generator, ChildViewKind::ItemForm}));
    const auto* view = dynamic_cast<const ItemFormView*>(shown_child_view(record()));
    ASSERT_NE(view, nullptr);
    const ItemForm& form = view->form();
    EXPECT_EQ(form.kind, ContentKind::Login);
    EXPECT_FALSE(form.editing.has_value());
    EXPECT_EQ(form.inputs.at(FieldId::Password).text.view(), password);
    EXPECT_EQ(form.generator.recipe, recipe);
    EXPECT_EQ(form.generator.length_slider.value(), 33.0);
    EXPECT_EQ(form.recipe, recipe);
    EXPECT_EQ(form.generated, std::optional<std::uint8_t>(4));
    // The password widget shows the handed-over text.
    auto* input = qobject_cast<QLineEdit*>(view->input_widget(InputKey::field(FieldId::Password)));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text().toStdString(), password);
}

// The waiting link is stored as separate parts, and the form gets them back as title, user name
// and a rebuilt otpauth link. The link has to be set before the quick action runs, because the
// action reads it from the context.
TEST_F(FormOpenersTest, TheCodesQuickActionOpensAPrefilledLogin) {
    open_with({});
    auto totp = vault::TotpRecord::make(vault::SecretBytes(std::vector<std::uint8_t>{1, 2, 3}),
                                        vault::TotpAlgorithm::SHA1, 6, 30);
    ASSERT_TRUE(totp.has_value());
    code_links::set_waiting_link(
        context_, vault::OtpauthEntry{vault::SecretString("Acme"),
                                      vault::SecretString("ana@example.com"), std::move(*totp)});
    generator::open_quick_view(*view_, context_, QuickAction::NewLoginWithCode);
    const auto* view = dynamic_cast<const ItemFormView*>(shown_child_view(record()));
    ASSERT_NE(view, nullptr);
    const ItemForm& form = view->form();
    EXPECT_EQ(form.title_input.text.view(), "Acme");
    EXPECT_EQ(form.inputs.at(FieldId::Username).text.view(), "ana@example.com");
    // The secret is the three bytes 1, 2, 3 in Base32. Their 24 bits split into 00000 00100 00001
    // 00000 0011, the last group is filled up with a zero to 00110, and the values 0, 4, 1, 0, 6
    // spell AEBAG. No padding is written.
    EXPECT_EQ(form.inputs.at(FieldId::OneTimeCode).text.view(),
              "otpauth://totp/Acme?secret=AEBAG&algorithm=SHA1&digits=6&period=30");
    EXPECT_FALSE(form.editing.has_value());
    EXPECT_TRUE(record().code_link_pending);
}

// Several ids give one merged form with `bulk` set and `editing` empty. The two logins differ only
// in the password, so that is the one input allowed to carry the "Different values" placeholder.
TEST_F(FormOpenersTest, BulkEditMergesAndMarksWhatDiffers) {
    vault::Item a = testing::full_login("Same", "one");
    vault::Item b = testing::full_login("Same", "two");
    // Gives b an id borrowed from a note that is never stored, so a and b are two separate items
    // to the vault.
    b.id = vault::testing::note_item("x").id;
    vault::Item note = vault::testing::note_item("Note");
    open_with({a, b, note});
    ItemFormView* view = open_bulk_edit(*view_, context_, std::vector{a.id, b.id});
    ASSERT_NE(view, nullptr);
    // Refers into the view, and the next opening puts another form in its place. Read it only
    // before the second open_bulk_edit() call; the later checks go through view->form() again.
    const ItemForm& form = view->form();
    ASSERT_TRUE(form.bulk.has_value());
    EXPECT_FALSE(form.bulk->titles_differ);
    EXPECT_FALSE(form.bulk->kinds_differ);
    EXPECT_EQ(form.bulk->items.size(), 2u);
    EXPECT_FALSE(form.editing.has_value());
    const std::string differs = i18n::translate("bulk.differs");
    EXPECT_EQ(differs, "Different values");
    for (const auto& [id, input] : form.inputs) {
        SCOPED_TRACE(static_cast<int>(id));
        // Compares two truth values, so it tests both directions: the password must have the
        // placeholder, and every other input must not.
        EXPECT_EQ(input.placeholder == differs, id == FieldId::Password);
    }

    // A login with a note has no common kind, so the merged form falls back to the secure note and
    // flags both the kinds and the titles as differing.
    view = open_bulk_edit(*view_, context_, std::vector{a.id, note.id});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->form().kind, ContentKind::SecureNote);
    EXPECT_TRUE(view->form().bulk->kinds_differ);
    EXPECT_TRUE(view->form().bulk->titles_differ);

    // One id is not a bulk edit: the form comes up as an ordinary edit of that item, with no bulk
    // state.
    view = open_bulk_edit(*view_, context_, std::vector{note.id});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->form().editing, note.id);
    EXPECT_FALSE(view->form().bulk.has_value());
}

// One trashed item makes the whole opening fail with a log line, while an item deleted everywhere
// is quietly left out. What remains must still be at least two items: b, c, d opens with two, but
// b, c leaves only c and returns null.
TEST_F(FormOpenersTest, BulkEditReadFailures) {
    const vault::Item a = vault::testing::note_item("A");
    const vault::Item b = vault::testing::note_item("B");
    const vault::Item c = vault::testing::note_item("C");
    const vault::Item d = vault::testing::note_item("D");
    open_with({a, b, c, d});
    with_store([&](vault::VaultStore& store) {
        ASSERT_TRUE(vault::trash_item(store, a.id, 5).has_value());
        ASSERT_TRUE(vault::delete_item_everywhere(store, b.id).has_value());
    });
    std::string log = captured_log([&] {
        EXPECT_EQ(open_bulk_edit(*view_, context_, std::vector{c.id, a.id}), nullptr);
    });
    // rfind() with position 0 can match only at the start, so this is a prefix test. The rest of
    // the line is left open, and the log is printed if the test fails.
    EXPECT_EQ(log.rfind("vorlamen: could not read the items: ", 0), 0u) << log;
    log = captured_log([&] {
        ItemFormView* view = open_bulk_edit(*view_, context_, std::vector{b.id, c.id, d.id});
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->form().bulk->items.size(), 2u);
    });
    EXPECT_EQ(log, "");
    // The form from the successful opening has to go first; otherwise kinds() at the end could not
    // show that the last, refused call opened nothing.
    remove_child_view(record(), ChildViewKind::ItemForm);
    log = captured_log([&] {
        EXPECT_EQ(open_bulk_edit(*view_, context_, std::vector{b.id, c.id}), nullptr);
    });
    EXPECT_EQ(log, "");
    EXPECT_TRUE(kinds().empty());
}

// Another view of a kind, standing in for views other issues build.
class StandInView final : public ChildView {
  public:
    explicit StandInView(ChildViewKind kind) : kind_(kind), widget_(new QWidget) {
        widget_->setFocusPolicy(Qt::StrongFocus);
    }
    // The QPointer turns null if Qt has already deleted the widget along with a parent it was
    // given, and deleting null does nothing. With a plain pointer the widget could be deleted
    // twice.
    ~StandInView() override { delete widget_.data(); }
    [[nodiscard]] ChildViewKind kind() const override { return kind_; }
    [[nodiscard]] QWidget* widget() override { return widget_; }
    void focus() override { widget_->setFocus(); }

  private:
    ChildViewKind kind_;
    QPointer<QWidget> widget_;
};

// A new form takes the place of the shown one even when that has unsaved changes, and the views
// beneath keep their order. The secrets of the form that goes must be zeroed when their memory is
// released.
TEST_F(FormOpenersTest, ANewFormReplacesTheShownOneInPlace) {
    const vault::Item login = testing::full_login();
    open_with({login});
    push_child_view(record(), std::make_unique<StandInView>(ChildViewKind::Details));
    push_child_view(record(), std::make_unique<StandInView>(ChildViewKind::Generator));
    ItemFormView* edited = open_item_form(*view_, context_, FormTarget{login.id});
    ASSERT_NE(edited, nullptr);
    ASSERT_TRUE(edited->form().store_typed_text(InputKey::title(), "Changed"));
    // Makes sure the form being replaced really is a changed one, so the test also covers throwing
    // typed text away.
    ASSERT_TRUE(edited->form().has_unsaved_changes());
    {
        // Scoped to watch only what the replacement releases. The minimum count matters: without
        // it the zero check might pass with hardly a block to look at.
        vault::testing::ReleasedBlocks blocks;
        ItemFormView* fresh = open_item_form(*view_, context_, FormTarget{ContentKind::Login});
        ASSERT_NE(fresh, nullptr);
        EXPECT_GE(blocks.count(), 10u);
        EXPECT_TRUE(blocks.all_zeroed());
    }
    EXPECT_EQ(kinds(), (std::vector<ChildViewKind>{ChildViewKind::Details, ChildViewKind::Generator,
                                                   ChildViewKind::ItemForm}));
    EXPECT_FALSE(form_view()->form().editing.has_value());
}

// The shown view takes the next form: the widgets both need are refilled, none keeps an undo
// step of the form that went, and the inputs the new kind lacks go.
TEST_F(FormOpenersTest, AnotherFormRefillsTheShownView) {
    const vault::Item bank = testing::full_login("Bank");
    const vault::Item shop = testing::full_login("Shop");
    vault::Item note = vault::testing::note_item("Diary");
    note.notes = vault::SecretString("dear diary");
    open_with({bank, shop, note});
    ItemFormView* first = open_item_form(*view_, context_, FormTarget{bank.id});
    ASSERT_NE(first, nullptr);
    auto* title = qobject_cast<QLineEdit*>(first->input_widget(InputKey::title()));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    // Leaves both an undo step and an unsaved change behind. Without them, the later checks that
    // the next form has neither would prove nothing.
    QTest::keyClicks(title, "x");
    ASSERT_TRUE(title->isUndoAvailable());
    ASSERT_TRUE(first->form().has_unsaved_changes());
    // Taken once the first form is fully built. Both forms are logins and need the same inputs and
    // rows, so equal counts after the second opening mean that nothing was built anew.
    const std::uint64_t inputs = first->inputs_made();
    const std::uint64_t rows = first->rows_view()->rows_made();

    ItemFormView* second = open_item_form(*view_, context_, FormTarget{shop.id});
    ASSERT_EQ(second, first);
    EXPECT_EQ(second->form().editing, shop.id);
    EXPECT_FALSE(second->form().has_unsaved_changes());
    EXPECT_EQ(second->input_widget(InputKey::title()), title);
    EXPECT_EQ(title->text(), QStringLiteral("Shop"));
    // Undo here would otherwise bring text of the earlier item into this one.
    EXPECT_FALSE(title->isUndoAvailable());
    EXPECT_EQ(second->inputs_made(), inputs);
    EXPECT_EQ(second->rows_view()->rows_made(), rows);
    EXPECT_EQ(kinds(), std::vector<ChildViewKind>{ChildViewKind::ItemForm});

    auto* notes =
        qobject_cast<QPlainTextEdit*>(second->input_widget(InputKey::field(FieldId::Notes)));
    ASSERT_NE(notes, nullptr);
    notes->setFocus();
    QTest::keyClicks(notes, "y");
    ASSERT_TRUE(notes->document()->isUndoAvailable());
    // From a login to a note: the user name input has no place in the new kind and is gone, while
    // the notes input is the same widget with new text, no undo step and the focus.
    ItemFormView* third = open_item_form(*view_, context_, FormTarget{note.id});
    ASSERT_EQ(third, first);
    EXPECT_EQ(third->input_widget(InputKey::field(FieldId::Username)), nullptr);
    EXPECT_EQ(third->input_widget(InputKey::field(FieldId::Notes)), notes);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("dear diary"));
    EXPECT_FALSE(notes->document()->isUndoAvailable());
    EXPECT_EQ(QApplication::focusWidget(), notes);
}

// Setting a lock view must empty the stack and release the form with its secrets zeroed. The
// single id makes this an ordinary edit form, not a merged one.
TEST_F(FormOpenersTest, LockingReleasesFormsAndListsWiped) {
    vault::Item login = testing::full_login();
    open_with({login});
    ASSERT_NE(open_bulk_edit(*view_, context_, std::vector{login.id}), nullptr);
    // Created after the form is open, so blocks released while opening it are not counted.
    vault::testing::ReleasedBlocks blocks;
    view_->set_lock_view(std::make_unique<command::testing::StandInLock>());
    EXPECT_TRUE(kinds().empty());
    EXPECT_GE(blocks.count(), 10u);
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST_F(FormOpenersTest, TheSuggestionCacheFollowsTheStore) {
    vault::Item first = testing::full_login("A");
    open_with({first, testing::identity_item()});
    // Held on to for the whole test. While it lives, a newly made list cannot get the same
    // address, so comparing the pointers below reliably tells old lists from new ones.
    const auto lists = form_suggestions(context_);
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->known_emails.size(), 2u);
    // No change: the same lists, not listed again.
    EXPECT_EQ(form_suggestions(context_), lists);
    ItemFormView* view = open_item_form(*view_, context_, FormTarget{ContentKind::Login});
    // The form shares the cached lists and does not copy them, which also makes it one of their
    // owners.
    EXPECT_EQ(view->form().suggestions, lists);
    // A save: the next opening lists again and finds the new item.
    vault::Item second = vault::testing::login_item("B", "pw");
    second.content.login()->username = vault::SecretString("new@z.io");
    second.tags = {vault::SecretString("fresh")};
    with_store([&](vault::VaultStore& store) {
        ASSERT_TRUE(vault::save_item(store, second).has_value());
    });
    const auto after = form_suggestions(context_);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, lists);
    EXPECT_EQ(after->known_emails.size(), 3u);
    EXPECT_TRUE(
        std::ranges::any_of(after->vault_tags, [](const auto& tag) { return tag == "fresh"; }));
    // The form opened earlier still shares the first lists; it has to go before the check that
    // locking releases them.
    remove_child_view(record(), ChildViewKind::ItemForm);
    // Locking lets the kept lists go, wiped.
    std::weak_ptr<const FormSuggestions> kept = after;
    vault::testing::ReleasedBlocks blocks;
    const_cast<std::shared_ptr<const FormSuggestions>&>(after).reset();
    const_cast<std::shared_ptr<const FormSuggestions>&>(lists).reset();
    lock_vault(context_);
    EXPECT_TRUE(kept.expired());
    EXPECT_TRUE(blocks.all_zeroed());
    // Locked means no lists at all, not empty ones, so callers have to expect null.
    EXPECT_EQ(form_suggestions(context_), nullptr);
}

// Sharing an item is refused while a form is shown, and then not even an open prompt is touched.
// Otherwise it clears what lies above the item's details, drops both prompts and opens the share
// sheet once.
TEST_F(FormOpenersTest, OpenItemShareKeepsViewsInStep) {
    const vault::Item bank = vault::testing::note_item("Bank");
    open_with({bank});
    ASSERT_NE(record().entries, nullptr);
    // Nothing while a form is shown.
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Login}), nullptr);
    record().trash_prompt = TrashPrompt{{bank.id}, QStringLiteral("Bank")};
    open_item_share(*view_, context_, bank.id);
    EXPECT_EQ(kinds(), std::vector<ChildViewKind>{ChildViewKind::ItemForm});
    EXPECT_TRUE(record().trash_prompt.has_value());
    remove_child_view(record(), ChildViewKind::ItemForm);

    // The item's history above its details: the history goes, the details stay and share once.
    ASSERT_TRUE(details::open_details_page(*view_, context_, bank.id));
    auto* page = static_cast<details::DetailsPage*>(record().child_views.front().get());
    int shares = 0;
    // Replaces the page's own hook with a counter, so the test sees how often sharing is asked for
    // without a sheet opening.
    page->view()->controller().hooks().toggle_share_sheet = [&shares] { ++shares; };
    push_child_view(record(), std::make_unique<StandInView>(ChildViewKind::ItemHistory));
    push_child_view(record(), std::make_unique<StandInView>(ChildViewKind::NewItem));
    // The trash prompt set earlier is still there, since the refused call left it alone. Both
    // prompts are therefore set when the next call has to clear them.
    record().purge_prompt = PurgePrompt{bank.id, QStringLiteral("Bank")};
    open_item_share(*view_, context_, bank.id);
    EXPECT_EQ(kinds(), std::vector<ChildViewKind>{ChildViewKind::Details});
    // The same page object, not just another page of that kind: the counter hook lives in it and
    // would be lost with a new one.
    EXPECT_EQ(record().child_views.front().get(), page);
    EXPECT_EQ(shares, 1);
    EXPECT_FALSE(record().trash_prompt.has_value());
    EXPECT_FALSE(record().purge_prompt.has_value());

    // An id no entry has changes nothing.
    open_item_share(*view_, context_, vault::testing::note_item("x").id);
    EXPECT_EQ(shares, 1);
}

// A backup request made while locked stays in the state with tag 1. Once the vault is open, a
// request opens the details page and sets the tag back to 0, so that it is not served again.
TEST_F(FormOpenersTest, TheBackupRequestIsServedOnceWhileUnlocked) {
    const vault::Item bank = vault::testing::note_item("Bank");
    backup::request_backup_dialog(context_, bank.id);
    // Locked: left waiting.
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(backup::backup_state(context_).dialog_request.tag, 1);
    open_with({bank});
    backup::request_backup_dialog(context_, bank.id);
    settle();
    EXPECT_EQ(kinds(), std::vector<ChildViewKind>{ChildViewKind::Details});
    EXPECT_EQ(backup::backup_state(context_).dialog_request.tag, 0);
    // Takes the opened page away, so that a second serving would show up in kinds().
    remove_child_view(record(), ChildViewKind::Details);
    // Served: another change of the state opens nothing.
    backup::set_backup_state(context_, backup::backup_state(context_));
    EXPECT_TRUE(kinds().empty());
}

// Closing the only view gives the focus back to the search field. The second half covers
// focus_current_view(), which moves the focus only if it lies outside the form.
TEST_F(FormOpenersTest, ClosingTheLastViewFocusesTheSearch) {
    open_with({});
    ItemFormView* view = open_item_form(*view_, context_, FormTarget{ContentKind::SecureNote});
    ASSERT_NE(view, nullptr);
    view->form().send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
    settle();
    EXPECT_TRUE(kinds().empty());
    EXPECT_EQ(QApplication::focusWidget(), view_->search_field());

    // A form on top keeps a focus inside its order, else takes its first field.
    view = open_item_form(*view_, context_, FormTarget{ContentKind::Login});
    QWidget* code = view->input_widget(InputKey::field(FieldId::OneTimeCode));
    code->setFocus();
    view_->focus_current_view();
    EXPECT_EQ(QApplication::focusWidget(), code);
    // The search field is outside the form, so this time the focus goes to the login's first field
    // and not back to the code.
    view_->search_field()->setFocus();
    view_->focus_current_view();
    EXPECT_EQ(QApplication::focusWidget(), view->input_widget(InputKey::field(FieldId::Username)));
}

// The header shows how many items are being edited, and a badge only when their kinds differ: two
// logins give "2 items" without a badge, and adding a note gives "3 items" with one.
TEST_F(FormOpenersTest, ABulkHeaderCountsItsItemsAndBadgesMixedKinds) {
    const vault::Item a = testing::full_login("A");
    const vault::Item b = testing::full_login("B");
    const vault::Item note = vault::testing::note_item("Note");
    open_with({a, b, note});
    const std::vector<vault::ItemId> logins{a.id, b.id};
    ItemFormView* view = open_bulk_edit(*view_, context_, logins);
    ASSERT_NE(view, nullptr);
    auto* count = view->findChild<QLabel*>(QStringLiteral("bulk-count"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text().toStdString(), "2 items");
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("bulk-badge")), nullptr);

    const std::vector<vault::ItemId> mixed{a.id, b.id, note.id};
    view = open_bulk_edit(*view_, context_, mixed);
    ASSERT_NE(view, nullptr);
    // Looked up again, because the earlier label belongs to the form that was just replaced.
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("bulk-count"))->text().toStdString(),
              "3 items");
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("bulk-badge")), nullptr);
}

}  // namespace
}  // namespace vorlamen::command::form
