// The chip field's gestures and its rebuilding from a new value.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "design/chip_field.h"
#include "design/inputs/chip_text.h"
#include "design_fixture.h"

namespace vorlamen::design {
namespace {

class ChipFieldTest : public testing::DesignTest {
  protected:
    // Builds a complete field value around the shared input. The callbacks only record what was
    // reported and leave the chips as they are, so a test sees the field's signals without an
    // owner reacting to them.
    ChipField value(std::vector<Chip> chips, bool disabled = false) {
        return {std::move(chips),
                "invitees",
                input_,
                [this](std::size_t i) { removed_.push_back(i); },
                [this] { ++backspaces_; },
                std::nullopt,
                false,
                disabled,
                false};
    }

    void SetUp() override {
        DesignTest::SetUp();
        auto* layout = new QVBoxLayout(&window_);
        // The layout already belongs to `window_`, so this makes the window the owner of `other_`.
        layout->addWidget(other_);
        window_.resize(420, 200);
    }

    QWidget window_;
    // Widgets are created while the fixture is constructed, before `SetUp`, so a QApplication must
    // exist by then.
    QLineEdit* other_ = new QLineEdit;
    kit::TextInput* input_ = new kit::TextInput;
    std::vector<std::size_t> removed_;
    int backspaces_ = 0;
};

TEST_F(ChipFieldTest, BackspaceInTheEmptyInputAndRemoving) {
    auto* field = new ChipFieldView(context_.globals(), value({{"a@b.c"}, {"d@e.f", true}}));
    window_.layout()->addWidget(field);
    window_.show();
    QApplication::setActiveWindow(&window_);
    // Focus starts elsewhere, so the input is hidden at first and later focus can only come from
    // the click on the field. Focus checks also need the window shown and active.
    other_->setFocus();

    EXPECT_FALSE(field->input_shown());
    ASSERT_EQ(field->chip_widgets().size(), 2U);
    EXPECT_EQ(field->chip_widgets()[1]->objectName(), QStringLiteral("invitees:1"));
    ASSERT_NE(field->remove_button(1), nullptr);
    QTest::mouseClick(field->remove_button(1), Qt::LeftButton);
    EXPECT_EQ(removed_, std::vector<std::size_t>{1});
    EXPECT_FALSE(input_->hasFocus());

    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 10, 10));
    EXPECT_TRUE(input_->hasFocus());
    EXPECT_TRUE(field->ring_shown());
    // Backspace is reported only while the input is empty: two presses give 2, and the press that
    // deletes the typed "x" leaves the count there.
    QTest::keyClick(input_, Qt::Key_Backspace);
    QTest::keyClick(input_, Qt::Key_Backspace);
    EXPECT_EQ(backspaces_, 2);
    QTest::keyClicks(input_, "x");
    QTest::keyClick(input_, Qt::Key_Backspace);
    EXPECT_EQ(backspaces_, 2);
}

TEST_F(ChipFieldTest, DisabledHasNoRemoveButtonsAndNoRing) {
    auto* field = new ChipFieldView(context_.globals(), value({{"a@b.c"}}, true));
    window_.layout()->addWidget(field);
    window_.show();
    QApplication::setActiveWindow(&window_);
    EXPECT_EQ(field->remove_button(0), nullptr);
    // The same click that focuses the input in an enabled field.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 10, 10));
    EXPECT_FALSE(input_->hasFocus());
    EXPECT_FALSE(field->ring_shown());
}

TEST_F(ChipFieldTest, ApplyKeepsTheUnchangedChips) {
    std::vector<Chip> chips;
    for (int i = 0; i < 40; ++i) {
        chips.push_back({QStringLiteral("person%1@example.com").arg(i)});
    }
    ChipFieldView field(context_.globals(), value(chips));
    // A copy of the widget pointers, so the later comparisons test identity: an equal chip must
    // keep its very widget, not get a similar new one.
    const std::vector<QWidget*> before = field.chip_widgets();
    field.apply(value(chips));
    EXPECT_EQ(field.chip_widgets(), before);
    chips.push_back({QStringLiteral("new@example.com")});
    field.apply(value(chips));
    // The size must be settled first, because `std::equal` reads 40 entries from the second list
    // without checking its end.
    ASSERT_EQ(field.chip_widgets().size(), 41U);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), field.chip_widgets().begin()));
}

TEST_F(ChipFieldTest, TypedTextMakesOneChipAndKeepsTheRest) {
    // The owner's cleaning: pieces trimmed, empty ones dropped.
    const ChipText split = split_chip_text("a@b.c, d");
    std::vector<Chip> chips;
    for (const std::string_view piece : split.finished) {
        if (!piece.empty()) {
            // A string_view need not end in a NUL, so the length is passed along.
            chips.push_back(
                {QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()))});
        }
    }
    ChipFieldView field(context_.globals(), value(chips));
    EXPECT_EQ(field.chip_widgets().size(), 1U);
    EXPECT_EQ(split.rest, "d");
}

}  // namespace
}  // namespace vorlamen::design
