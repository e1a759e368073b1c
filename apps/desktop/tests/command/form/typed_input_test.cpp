/*
 * Types and pastes into card, name and phone inputs and checks the text, caret and region that
 * result. TypingRows passes each user edit to reshape_typed_input together with the field, the
 * current region and the card number, and keeps a region it returns for later edits. Each test
 * gets fresh inputs with the region at US. Within a test the region and the card number carry
 * over, so the order of typing matters.
 */
#include "command/form/typed_input.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

#include "command/form/model/typed_replacement.h"

namespace vorlamen::command::form {
namespace {

using vault::FieldId;

// Card and identity inputs wired as the view wires them: a user edit reshapes its input, and
// leaving the expiry writes its normal form.
class TypingRows final : public QWidget {
  public:
    TypingRows() {
        auto* layout = new QVBoxLayout(this);
        for (auto* input : {name, number, expiry, code, phone}) {
            layout->addWidget(input);
        }
        watch(name, FieldId::CardholderName);
        watch(number, FieldId::CardNumber);
        watch(expiry, FieldId::Expiry);
        watch(code, FieldId::SecurityCode);
        watch(phone, FieldId::Phone);
        edits_seen = 0;
    }

    // Listens to textEdited, which Qt sends for user edits but not for setText, so the text
    // written by the reshaping does not come back through here.
    void watch(QLineEdit* input, FieldId field) {
        QObject::connect(input, &QLineEdit::textEdited, [this, input, field] {
            ++edits_seen;
            // The card number is read on each edit, whichever input was edited, because the length
            // of the security code depends on it.
            const QByteArray card = number->text().toUtf8();
            // An empty result means the region stays as it was.
            if (auto found = reshape_typed_input(*input, field, region, card.toStdString())) {
                region = *found;
            }
        });
    }

    // The expiry's blur rule.
    void leave_expiry() {
        const QByteArray typed = expiry->text().toUtf8();
        if (auto normal = normalized_card_expiry(typed.toStdString())) {
            expiry->setText(QString::fromUtf8(normal->data(), qsizetype(normal->size())));
        }
    }

    QLineEdit* name = new QLineEdit(this);
    QLineEdit* number = new QLineEdit(this);
    QLineEdit* expiry = new QLineEdit(this);
    QLineEdit* code = new QLineEdit(this);
    QLineEdit* phone = new QLineEdit(this);
    std::string region = "US";
    int edits_seen = 0;
};

class TypedInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rows_.show();
        rows_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&rows_));
    }
    TypingRows rows_;
};

TEST_F(TypedInputTest, CardTyping) {
    struct Row {
        // A pointer to member, so the table names an input and rows_.*row.input picks it from this
        // test's widget.
        QLineEdit* TypingRows::*input;
        const char* typed;
        bool pasted;  // else typed key by key
        const char* shown;
    };
    // No month is 13, so the 1 becomes 01 and the 3 starts the year. A pasted 2030/8 is turned
    // round to 08/2030. The number loses its dash and letter and is grouped in fours, except that
    // one starting with 3782 is grouped 4-6-5, so its sixteenth digit is dropped.
    const Row rows[] = {
        {&TypingRows::expiry, "0830", false, "08/30"},
        {&TypingRows::expiry, "13", false, "01/3"},
        {&TypingRows::expiry, "2030/8", true, "08/2030"},
        {&TypingRows::expiry, "08/203", false, "08/203"},
        {&TypingRows::number, "4111-1111 1111x1111", false, "4111 1111 1111 1111"},
        {&TypingRows::number, "4111-1111 1111x1111", true, "4111 1111 1111 1111"},
        {&TypingRows::number, "3782822463100051", false, "3782 822463 10005"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        QLineEdit* input = rows_.*row.input;
        input->clear();
        if (row.pasted) {
            QGuiApplication::clipboard()->setText(row.typed);
            QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(input, row.typed);
        }
        EXPECT_EQ(input->text(), row.shown);
    }
    // Typing leaves the short year alone, giving 08/30. Only leaving the input widens it to
    // 08/2030.
    rows_.expiry->clear();
    QTest::keyClicks(rows_.expiry, "0830");
    rows_.leave_expiry();
    EXPECT_EQ(rows_.expiry->text(), "08/2030");
}

// Without a card number four digits fit. After 4111 the limit is three, so from "12a34" the letter
// and the 4 are dropped.
TEST_F(TypedInputTest, SecurityCodeFollowsTheCardNumber) {
    QTest::keyClicks(rows_.code, "12a34");
    EXPECT_EQ(rows_.code->text(), "1234");
    // Cleared by hand, because an edit of the number reshapes only the number and would leave the
    // old code standing.
    rows_.code->clear();
    QTest::keyClicks(rows_.number, "4111");
    QTest::keyClicks(rows_.code, "12a34");
    EXPECT_EQ(rows_.code->text(), "123");
}

TEST_F(TypedInputTest, CardholderNameKeepsTheCaret) {
    QTest::keyClicks(rows_.name, "jane doe");
    EXPECT_EQ(rows_.name->text(), "JANE DOE");
    EXPECT_EQ(rows_.name->cursorPosition(), 8);

    // The second prefix is one character but two UTF-16 units, and QLineEdit counts its caret in
    // units. With it the caret starts at 2 + 4 = 6 and must end at 8, since ß becomes two letters
    // when upper-cased.
    for (const QString& prefix : {QString(), QStringLiteral("𝒜")}) {
        SCOPED_TRACE(prefix.toStdString());
        rows_.name->setText(prefix + "STRAE");
        rows_.name->setCursorPosition(static_cast<int>(prefix.size()) + 4);  // stra|e
        QTest::keyClicks(rows_.name, QStringLiteral("ß"));
        EXPECT_EQ(rows_.name->text(), prefix + "STRASSE");
        EXPECT_EQ(rows_.name->cursorPosition(), prefix.size() + 6);  // after "SS"
    }
}

TEST_F(TypedInputTest, PhoneSwitchesRegionByItsCallingCode) {
    QTest::keyClicks(rows_.phone, "+55");
    EXPECT_EQ(rows_.region, "BR");
    // Typed on after the +55 already in the line. The clear calls below empty the text but leave
    // region at BR.
    QTest::keyClicks(rows_.phone, "11987654321");
    EXPECT_EQ(rows_.phone->text(), "+55 11 98765-4321");
    rows_.phone->clear();
    QTest::keyClicks(rows_.phone, "+800 1234");
    EXPECT_EQ(rows_.region, "BR");  // a non-geographic code keeps the country
    rows_.phone->clear();
    // Input with a letter in it is not formatted but stays as typed.
    QTest::keyClicks(rows_.phone, "12a");
    EXPECT_EQ(rows_.phone->text(), "12a");
}

// The form's own writes raise no edit, so a replacement never re-enters the rule.
TEST_F(TypedInputTest, OwnWritesRaiseNoEdit) {
    // Five keys make five edits. Dropping the x rewrites the text, and a sixth count would mean
    // that this write was taken for typing.
    QTest::keyClicks(rows_.number, "4111x");
    EXPECT_EQ(rows_.edits_seen, 5);
}

}  // namespace
}  // namespace vorlamen::command::form
