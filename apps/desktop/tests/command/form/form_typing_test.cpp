// The typing rules as a person meets them: keys typed into the form's own inputs, the focus
// moving between them, and what the form holds afterwards.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "design/kit/text_input.h"
#include "tests/command/form/form_test_items.h"
#include "tests/command/form/form_window_fixture.h"

namespace vorlamen::command::form {
namespace {

using testing::FormWindowTest;
using vault::ContentKind;
using vault::FieldId;

// Types into a form and reads the result from two places: the widget's text through `shown`, and
// the form's own state through `form()`. The helpers look an input up by its key on each call and
// keep no pointer to it, so they also work after the inputs were built again.
class FormTypingTest : public FormWindowTest {
  protected:
    ItemFormView* open_new(ContentKind kind) {
        ItemFormView* view = open_item_form(*view_, context_, FormTarget{kind});
        EXPECT_NE(view, nullptr);
        settle();
        return view;
    }
    // Null when the form has no input for the key, and also when its widget isn't a QLineEdit.
    static QLineEdit* line(ItemFormView* view, InputKey key) {
        return qobject_cast<QLineEdit*>(view->input_widget(key));
    }
    static QLineEdit* line(ItemFormView* view, FieldId id) {
        return line(view, InputKey::field(id));
    }
    // Focuses the input of `id` and types `keys` into it, as keys on the real keymap.
    static void type(ItemFormView* view, FieldId id, const char* keys) {
        QLineEdit* input = line(view, id);
        // A fatal assertion returns from this helper only, which is why it returns void; the
        // calling test goes on with its next line.
        ASSERT_NE(input, nullptr);
        input->setFocus();
        settle();
        QTest::keyClicks(input, keys);
        settle();
    }
    // Moves the focus to the title, so the focused field is left.
    static void leave(ItemFormView* view) {
        view->input_widget(InputKey::title())->setFocus();
        settle();
    }
    // The field must be a line edit of the open form, as the result of `line` is used unchecked.
    static std::string shown(ItemFormView* view, FieldId id) {
        return line(view, id)->text().toStdString();
    }
};

TEST_F(FormTypingTest, CardFieldsKeepTheirShape) {
    struct Case {
        FieldId field;
        const char* keys;
        const char* while_typing;
        const char* after_leaving;
        bool marked;
        bool pasted = false;
    };
    // Typing "0830" shows "08/30", and leaving the field widens the year to "08/2030". There is no
    // month 13, so "13" becomes month 01 and a year starting with 3; that year is unfinished, so
    // leaving marks it and keeps the text. With no card number entered, the security code keeps
    // four digits.
    const Case cases[] = {
        {FieldId::Expiry, "0830", "08/30", "08/2030", false},
        {FieldId::Expiry, "13", "01/3", "01/3", true},
        {FieldId::Expiry, "2030/8", "08/2030", "08/2030", false, true},
        {FieldId::Expiry, "1/2030", "1/2030", "01/2030", false, true},
        {FieldId::Expiry, "08/203", "08/203", "08/203", true},
        {FieldId::CardNumber, "4111-1111 1111x1111", "4111 1111 1111 1111", "4111 1111 1111 1111",
         false},
        {FieldId::SecurityCode, "12a34", "1234", "1234", false},
        {FieldId::CardholderName, "jane doe", "JANE DOE", "JANE DOE", false},
    };
    open_with({});
    // Each case gets a new form, so no text or mark is carried over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ItemFormView* card = open_new(ContentKind::CreditCard);
        if (c.pasted) {
            // A paste arrives as one edit, whereas typed keys are reshaped one by one. That is how
            // "1/2030" can stand unchanged until the field is left and only then become "01/2030".
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.keys));
            line(card, c.field)->setFocus();
            QTest::keyClick(line(card, c.field), Qt::Key_V, Qt::ControlModifier);
            settle();
        } else {
            type(card, c.field, c.keys);
        }
        // The widget and the form each hold the text, so both are compared, before and after
        // leaving; a rule applied to just one of them would show here.
        EXPECT_EQ(shown(card, c.field), c.while_typing);
        EXPECT_EQ(card->form().input_text(c.field), c.while_typing);
        leave(card);
        EXPECT_EQ(shown(card, c.field), c.after_leaving);
        EXPECT_EQ(card->form().input_text(c.field), c.after_leaving);
        EXPECT_EQ(card->form().invalid.contains(c.field), c.marked);
        if (c.marked) {
            // The mark goes with the next key typed in the field.
            type(card, c.field, "0");
            // Checked before the field is left again, so it is the edit that clears the mark and
            // not a new check of the date.
            EXPECT_FALSE(card->form().invalid.contains(c.field));
        }
    }
}

TEST_F(FormTypingTest, SecurityCodeFollowsTheNumberAndPhoneItsCallingCode) {
    open_with({});
    ItemFormView* card = open_new(ContentKind::CreditCard);
    // The number has to come first, since it decides how long the code may be. "12a34" loses its
    // letter and becomes "1234", then stops at "123" for this number; with the number empty the
    // same keys give four digits.
    type(card, FieldId::CardNumber, "4111111111111111");
    type(card, FieldId::SecurityCode, "12a34");
    EXPECT_EQ(shown(card, FieldId::SecurityCode), "123");

    ItemFormView* person = open_new(ContentKind::Identity);
    // Starts from a region other than Brazil, so the "BR" below can only come from the typed +55.
    person->form().phone_region = "US";
    type(person, FieldId::Phone, "+55 11987654321");
    EXPECT_EQ(person->form().phone_region, "BR");
    EXPECT_EQ(shown(person, FieldId::Phone), "+55 11 98765-4321");
    // The calling code is also shown in a label of its own, which has to follow the region that
    // typing changed.
    const auto* code = person->findChild<QLabel*>(QStringLiteral("phone-country-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QStringLiteral("+55"));
}

TEST_F(FormTypingTest, ConcealedValuesShowOnlyWhileEdited) {
    open_with({});
    ItemFormView* card = open_new(ContentKind::CreditCard);
    auto* number = qobject_cast<design::kit::TextInput*>(line(card, FieldId::CardNumber));
    ASSERT_NE(number, nullptr);
    // A concealed field starts masked, is readable while it has the focus and is masked again once
    // the focus moves on.
    EXPECT_TRUE(number->masked());
    number->setFocus();
    settle();
    EXPECT_FALSE(number->masked());
    leave(card);
    EXPECT_TRUE(number->masked());

    ItemFormView* login = open_new(ContentKind::Login);
    auto* password = qobject_cast<design::kit::TextInput*>(line(login, FieldId::Password));
    ASSERT_NE(password, nullptr);
    type(login, FieldId::Password, "typed");
    EXPECT_FALSE(password->masked());
    leave(login);
    EXPECT_TRUE(password->masked());
    // A password just generated stays readable after leaving it, until it is edited.
    password->setFocus();
    settle();
    // Pressed while the password has the focus. `generated` is then set, and as long as it is,
    // leaving the field doesn't mask it.
    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(login->form().generated.has_value());
    leave(login);
    EXPECT_FALSE(password->masked());
    // One typed key makes the password the user's own: `generated` is cleared, and the usual
    // masking on leaving applies again.
    type(login, FieldId::Password, "x");
    EXPECT_FALSE(login->form().generated.has_value());
    leave(login);
    EXPECT_TRUE(password->masked());
}

TEST_F(FormTypingTest, LeavingChecksTheCodeAndTheDate) {
    struct Case {
        ContentKind kind;
        FieldId field;
        const char* keys;
        // The value expected in `invalid` for the field, or nullopt when there must be no entry.
        // Zero is a real value here, so "ab,c" with 0 does expect a mark.
        std::optional<std::uint8_t> problem;
    };
    // A code of nothing but spaces counts as no code and isn't marked, while "ab,c" and "soon" are
    // text that can't be read.
    const Case cases[] = {
        {ContentKind::Login, FieldId::OneTimeCode, "ab,c", 0},
        {ContentKind::Login, FieldId::OneTimeCode, "   ", std::nullopt},
        {ContentKind::Login, FieldId::OneTimeCode, "JBSWY3DPEHPK3PXP", std::nullopt},
        {ContentKind::ApiKey, FieldId::ExpiresAt, "soon", 2},
        {ContentKind::ApiKey, FieldId::ExpiresAt, "2030-12-31", std::nullopt},
    };
    open_with({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ItemFormView* view = open_new(c.kind);
        type(view, c.field, c.keys);
        // Nothing is marked while the keys are still coming; the check belongs to leaving the
        // field.
        EXPECT_FALSE(view->form().invalid.contains(c.field));
        leave(view);
        const auto mark = view->form().invalid.find(c.field);
        // Turns a missing entry into nullopt, so one comparison covers both whether there is a
        // mark and which one it is.
        EXPECT_EQ(mark != view->form().invalid.end() ? std::optional(mark->second) : std::nullopt,
                  c.problem);
    }
}

TEST_F(FormTypingTest, LeavingTheHashtagInputCommitsItOnce) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::SecureNote);
    // Runs one round of opening, typing and leaving. The input exists only while the tag is being
    // edited, so each round opens it through the form's state, renders, and looks the new widget
    // up.
    const auto commit = [&](const char* keys) {
        view->form().open_tag_input();
        view->render();
        QWidget* input = view->input_widget(InputKey::tag());
        ASSERT_NE(input, nullptr);
        // Rendering an opened tag input also gives it the focus; the test never sets it.
        ASSERT_EQ(QApplication::focusWidget(), input);
        QTest::keyClicks(input, keys);
        settle();
        // The window losing and regaining its activation keeps the input open.
        view->focus();
        EXPECT_EQ(QApplication::focusWidget(), input);
        leave(view);
        // Leaving must clear both the state and the widget, for an empty or repeated tag as well
        // as for one that is added.
        EXPECT_FALSE(view->form().tag_input.has_value());
        EXPECT_EQ(view->input_widget(InputKey::tag()), nullptr);
    };
    // The spaces around the word are dropped before the tag is stored.
    commit("  work  ");
    ASSERT_EQ(view->form().tags.size(), 1u);
    EXPECT_EQ(view->form().tags[0].view(), "work");
    // A tag the form already has and an empty one both close the input without adding anything, so
    // the count stays at one.
    commit("work");
    commit("");
    EXPECT_EQ(view->form().tags.size(), 1u);
    // Letter case counts.
    commit("Work");
    ASSERT_EQ(view->form().tags.size(), 2u);
    EXPECT_EQ(view->form().tags[1].view(), "Work");
}

TEST_F(FormTypingTest, ExcludedCharactersRegenerateOnlyWhenChanged) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Login);
    line(view, FieldId::Password)->setFocus();
    settle();
    press(Qt::Key_G, Qt::ControlModifier);
    QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("generator-options")),
                      Qt::LeftButton);
    settle();
    auto* excluded = view->findChild<QLineEdit*>(QStringLiteral("generator-excluded-input"));
    ASSERT_NE(excluded, nullptr);
    const std::string first(view->form().input_text(FieldId::Password));
    // A generated password has 20 characters with the options untouched.
    ASSERT_EQ(first.size(), 20u);
    excluded->setFocus();
    // Without a modifier, QTest sends this key as a lower-case "a", the character looked for
    // below.
    QTest::keyClick(excluded, Qt::Key_A);
    settle();
    const std::string second(view->form().input_text(FieldId::Password));
    EXPECT_NE(second, first);
    EXPECT_EQ(second.find('a'), std::string::npos);
    EXPECT_EQ(view->form().generator.recipe.excluded, "a");
    // The new password has to reach the password input as well as the form, though the edit was
    // made in another input.
    EXPECT_EQ(shown(view, FieldId::Password), second);
    // Typing over it the text it already holds changes no option and generates nothing.
    excluded->selectAll();
    QTest::keyClicks(excluded, "a");
    settle();
    EXPECT_EQ(view->form().input_text(FieldId::Password), second);
}

TEST_F(FormTypingTest, OwnWritesBeyondTheLineEditsLimitAreTakenBack) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Login);
    // A QLineEdit holds at most 32,767 characters by default, so it cuts this text of 40,000. The
    // form has to take the shortened text back, or it would hold characters that its input doesn't
    // show.
    const std::string long_text(40'000, 'a');
    ASSERT_TRUE(view->set_input_text(InputKey::field(FieldId::Username), long_text));
    EXPECT_EQ(line(view, FieldId::Username)->text().size(), 32'767);
    EXPECT_EQ(view->form().input_text(FieldId::Username).size(), 32'767u);
    // A later write replaces the whole text, so nothing is left of the long one.
    ASSERT_TRUE(view->set_input_text(InputKey::field(FieldId::Username), "ana"));
    EXPECT_EQ(view->form().input_text(FieldId::Username), "ana");
    // A login form has no card number input, and a write to a missing input is reported by false.
    EXPECT_FALSE(view->set_input_text(InputKey::field(FieldId::CardNumber), "4111"));
}

}  // namespace
}  // namespace vorlamen::command::form
