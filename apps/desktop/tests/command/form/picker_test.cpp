/*
 * Checks the picker that asks which kind of item to create, first as a plain model and then in the
 * window. The model keeps a selected row and reports a choice, or going back, through its `send`
 * callback; in the window a choice opens a form above the picker. The window tests start with an
 * open, empty vault and the focus in the search field, and reach the picker mainly with Ctrl+N.
 * They follow selection, focus and the view stack through keys, mouse and requests raised from
 * elsewhere.
 */
#include "command/form/picker/new_item_view.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "design/keycap.h"
#include "tests/command/form/form_window_fixture.h"
#include "window/new_item_requests.h"

namespace vorlamen::command::form {
namespace {

using testing::FormWindowTest;
using vault::ContentKind;

// Works on the model alone, without a window. Rows run from 0 to 5: moving up from 0 lands on 5,
// and moving down from there returns to 0.
TEST(NewItemPicker, SelectionWrapsAndChoicesAreSent) {
    std::vector<picker::NewItemChosen> sent;
    picker::NewItem picker;
    // `sent` is declared before the picker and so outlives it, which keeps the captured reference
    // valid.
    picker.send = [&sent](const picker::NewItemChosen& chosen) { sent.push_back(chosen); };
    picker.move(-1);
    EXPECT_EQ(picker.selected, 5u);
    picker.move(+1);
    EXPECT_EQ(picker.selected, 0u);
    // hover() returns true only if the selection changed: the same row again gives false, and so
    // does row 6, which does not exist.
    EXPECT_TRUE(picker.hover(3));
    EXPECT_FALSE(picker.hover(3));
    EXPECT_FALSE(picker.hover(6));
    picker.confirm();
    picker.choose(5);
    picker.choose(6);
    picker.go_back();
    // Four calls, three messages: confirm() sends the hovered row 3, choose(5) sends its own row,
    // choose(6) is out of range and sends nothing, and going back is an empty kind.
    EXPECT_EQ(sent, (std::vector<picker::NewItemChosen>{
                        {ContentKind::Identity}, {ContentKind::Wifi}, {std::nullopt}}));
    for (const ContentKind kind : picker::picker_kinds) {
        EXPECT_NE(kind, ContentKind::Account);
    }
}

class NewItemPickerTest : public FormWindowTest {
  protected:
    void SetUp() override {
        // The base has to run first, since open_with() and view_ below come from it.
        FormWindowTest::SetUp();
        open_with({});
        view_->search_field()->setFocus();
    }
    std::string label_of(std::size_t row, int index) {
        const auto labels = picker_view()->row(row)->findChildren<QLabel*>();
        // value() gives null for an index past the end, so a missing label reads as an empty
        // string and fails the comparison instead of crashing. Index 0 is the name and 1 the hint.
        return labels.value(index) != nullptr ? labels.value(index)->text().toStdString() : "";
    }
};

TEST_F(NewItemPickerTest, CtrlNShowsTheSixKinds) {
    press(Qt::Key_N, Qt::ControlModifier);
    picker::NewItemView* view = picker_view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("new-item"));
    EXPECT_EQ(QApplication::focusWidget(), view);
    const char* labels[] = {"Login", "Secure note", "Card", "Identity", "API key", "Wi-Fi"};
    const char* hints[] = {"Username and password for a site or app",
                           "A text only you read",
                           "Credit or debit",
                           "Name, documents and address",
                           "A service's token or secret",
                           "A network's name and password"};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->row(i)->objectName(), QStringLiteral("kind:%1").arg(i));
        EXPECT_EQ(label_of(i, 0), labels[i]);
        EXPECT_EQ(label_of(i, 1), hints[i]);
        auto* keycap = view->row(i)->findChild<design::KeycapView*>();
        ASSERT_NE(keycap, nullptr);
        // Keycaps count from one and rows from zero, so the last row, kind:5, shows 6.
        EXPECT_EQ(keycap->keycap().text, QString::number(i + 1));
        EXPECT_EQ(keycap->keycap().selected, i == 0);
    }
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("kind:6")).size(), 0);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("back")), nullptr);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("continue")), nullptr);
}

// The arrow keys move the picker's selection, while the list beneath keeps its own. Enter then
// opens the hovered row, and the picker stays in the stack under the form.
TEST_F(NewItemPickerTest, ArrowsWrapAndHoverThenEnterOpensIdentity) {
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_Up);
    EXPECT_EQ(picker_view()->picker().selected, 5u);
    press(Qt::Key_Down);
    EXPECT_EQ(picker_view()->picker().selected, 0u);
    // The list beneath does not move.
    EXPECT_EQ(record().selected_index, 0u);
    // From another row first: a pointer already there would not move.
    QTest::mouseMove(picker_view()->row(0));
    EXPECT_EQ(picker_view()->picker().selected, 0u);
    QTest::mouseMove(picker_view()->row(3));
    EXPECT_EQ(picker_view()->picker().selected, 3u);
    press(Qt::Key_Return);
    ASSERT_NE(form_view(), nullptr);
    EXPECT_EQ(form_view()->form().kind, ContentKind::Identity);
    EXPECT_EQ(kinds(),
              (std::vector<ChildViewKind>{ChildViewKind::NewItem, ChildViewKind::ItemForm}));
}

TEST_F(NewItemPickerTest, AClickOpensAtOnce) {
    press(Qt::Key_N, Qt::ControlModifier);
    QTest::mouseClick(picker_view()->row(2), Qt::LeftButton);
    // The click is sent straight through QTest, so settle() has to be called here; after press()
    // the tests check at once.
    settle();
    ASSERT_NE(form_view(), nullptr);
    EXPECT_EQ(form_view()->form().kind, ContentKind::CreditCard);
}

// The digit chooses without Enter: 6 is row 5, and the form starts on the network name.
TEST_F(NewItemPickerTest, SixOpensWifiOnTheNetworkName) {
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_6);
    ASSERT_NE(form_view(), nullptr);
    EXPECT_EQ(form_view()->form().kind, ContentKind::Wifi);
    EXPECT_EQ(QApplication::focusWidget(),
              form_view()->input_widget(InputKey::field(vault::FieldId::Ssid)));
}

TEST_F(NewItemPickerTest, EscapeOrBackRemovesThePicker) {
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(picker_view(), nullptr);
    press(Qt::Key_Escape);
    EXPECT_EQ(picker_view(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view_->search_field());

    press(Qt::Key_N, Qt::ControlModifier);
    auto* back = picker_view()->findChild<QWidget*>(QStringLiteral("back"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    EXPECT_EQ(picker_view(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), view_->search_field());
}

// Asking again while the picker is shown does not stack a second one but puts the selection back
// to row 0, whether the request comes from Ctrl+N or from raise_new_item_requests().
TEST_F(NewItemPickerTest, ReopeningResetsToLogin) {
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(picker_view()->picker().selected, 2u);
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(picker_view()->picker().selected, 0u);
    press(Qt::Key_Down);
    raise_new_item_requests(context_);
    EXPECT_EQ(picker_view()->picker().selected, 0u);
    EXPECT_EQ(kinds(), std::vector<ChildViewKind>{ChildViewKind::NewItem});
}

TEST_F(NewItemPickerTest, RequestsWaitForNoFormAndAnUnlockedVault) {
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Login}), nullptr);
    raise_new_item_requests(context_);
    EXPECT_EQ(picker_view(), nullptr);
    // Ctrl-N over a form is declined.
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(picker_view(), nullptr);
    // The form goes before the vault is locked, so that only the lock can be what holds the picker
    // back.
    remove_child_view(record(), ChildViewKind::ItemForm);
    lock_vault(context_);
    raise_new_item_requests(context_);
    EXPECT_EQ(picker_view(), nullptr);
}

// Closing the form uncovers the same picker, still on row 3, which the key 4 chose. Unlike a new
// request, coming back does not reset the selection.
TEST_F(NewItemPickerTest, AfterAnUnsavedFormThePickerHasTheFocusAndItsChoice) {
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_4);
    ASSERT_NE(form_view(), nullptr);
    form_view()->form().send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
    settle();
    ASSERT_NE(picker_view(), nullptr);
    EXPECT_EQ(form_view(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), picker_view());
    EXPECT_EQ(picker_view()->picker().selected, 3u);
}

}  // namespace
}  // namespace vorlamen::command::form
