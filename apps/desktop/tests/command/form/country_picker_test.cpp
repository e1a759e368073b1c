/*
 * Drives the phone country picker with Qt mouse and key events and checks the listed countries,
 * the highlight, the region and the phone text. PhoneRow implements PhoneCountryForm and passes
 * itself to the picker functions, which reach the state, the region and the widgets through its
 * overrides. The picker state and the panel widget are held separately, and a refresh needs both.
 * The fixture shows and activates the row first, because the tests wait for keyboard focus, which
 * needs an active window. A test then opens the picker by a click, types into its search input and
 * reads the panel's rows back.
 */
#include "command/form/country_picker.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "base/i18n/translate.h"
#include "command/form/model/typed_replacement.h"
#include "design/element_id.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::command::form {
namespace {

// A phone row as the form draws it: the input, the country button (which takes no focus, so a
// click on it closes an open picker instead of reopening it) and the picker under them.
class PhoneRow final : public QWidget, public PhoneCountryForm {
  public:
    explicit PhoneRow(framework::AppContext& context) : context_(context) {
        auto* layout = new QVBoxLayout(this);
        button_->setObjectName("phone-country");
        button_->setFocusPolicy(Qt::NoFocus);
        phone_->setObjectName("phone");
        other_->setObjectName("other");
        layout->addWidget(button_);
        layout->addWidget(phone_);
        layout->addWidget(other_);
        QObject::connect(button_, &QPushButton::clicked, [this] { toggle_country_picker(*this); });
        // textEdited fires for edits by the user but not for setText, so this handler can write
        // the laid-out text back through set_phone_text without calling itself again.
        QObject::connect(phone_, &QLineEdit::textEdited, [this](const QString& text) {
            const QByteArray typed = text.toUtf8();
            auto r = typed_replacement(vault::FieldId::Phone, typed.toStdString(), 0, region_, "");
            // Region and text are separate optionals: typing may change one, both or neither, and
            // a missing one leaves the current value as it is.
            if (r.region) {
                region_ = *r.region;
            }
            if (r.text) {
                set_phone_text(r.text->view());
            }
        });
        resize(360, 420);
    }
    // The destructor body runs before the members go and before QWidget deletes the child widgets,
    // so the overrides still find live objects while the picker is discarded.
    ~PhoneRow() override { discard_country_picker(*this); }

    std::optional<CountryPicker>& country_picker() override { return picker_; }
    std::string& phone_region() override { return region_; }
    // The input exists as long as the row does, so the optional is always filled; an empty input
    // gives an empty string, not nullopt.
    std::optional<vault::SecretString> phone_text() const override {
        return vault::SecretString(phone_->text().toStdString());
    }
    void set_phone_text(std::string_view text) override {
        phone_->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    void focus_phone() override { phone_->setFocus(Qt::OtherFocusReason); }
    QLineEdit* show_picker_panel() override {
        panel_ = new CountryPickerPanel(context_, this);
        QObject::connect(panel_, &CountryPickerPanel::row_clicked,
                         [this](std::size_t index) { choose_phone_country(*this, index); });
        // Index 2 puts the panel after the button (0) and the phone input (1), and so above the
        // other input.
        static_cast<QVBoxLayout*>(layout())->insertWidget(2, panel_);
        panel_->show();
        ++panels_made_;
        return panel_->search();
    }
    // deleteLater keeps the panel alive until control is back in the event loop, so this may run
    // while the panel is still delivering its own row_clicked signal. The pointer is cleared at
    // once, which makes a second call or a later render pass over the dying panel.
    void hide_picker_panel() override {
        if (panel_) {
            panel_->hide();
            panel_->deleteLater();
            panel_ = nullptr;
        }
    }
    void render() override {
        ++renders_;
        if (picker_ && panel_) {
            panel_->refresh(picker_rows(*picker_), picker_->highlighted, region_);
        }
    }

    // Returns the country names from the row labels in list order, including rows outside the
    // visible band. The panel is used unchecked, so call this only while the picker is open.
    std::vector<std::string> shown_codes() const {
        std::vector<std::string> codes;
        for (auto* row : panel_->shown_rows()) {
            codes.push_back(row->name_label()->text().toStdString());
        }
        return codes;
    }
    // Empty when no row is highlighted, for example when the search matches nothing. Needs an open
    // panel too.
    std::string highlighted_name() const {
        for (auto* row : panel_->shown_rows()) {
            if (row->highlighted()) {
                return row->name_label()->text().toStdString();
            }
        }
        return {};
    }

    framework::AppContext& context_;
    QPushButton* button_ = new QPushButton("+55", this);
    QLineEdit* phone_ = new QLineEdit(this);
    QLineEdit* other_ = new QLineEdit(this);
    // Null while no panel is shown. The panel belongs to its Qt parent, so this pointer does not
    // own it.
    CountryPickerPanel* panel_ = nullptr;
    std::optional<CountryPicker> picker_;
    // Matches the "+55" on the button. The tests that expect Brazil to be highlighted or drawn in
    // medium weight depend on it.
    std::string region_ = "BR";
    int renders_ = 0;
    // Goes up only in show_picker_panel, so a count of 1 after several searches proves that one
    // panel served them all.
    int panels_made_ = 0;
};

class CountryPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The row's own widgets already exist here as fixture members, but nothing has been shown
        // and no panel has been made yet.
        design::start_design(context_);
        row_.show();
        row_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&row_));
    }
    // The locale outlives the fixture, so a test that switched it would otherwise pass Portuguese
    // texts on to the next one.
    void TearDown() override { i18n::set_current_locale("en"); }

    // The click toggles, so call this only with the picker closed. It waits for the search input
    // to have the focus, because losing that focus is what closes the picker.
    void open() {
        QTest::mouseClick(row_.button_, Qt::LeftButton);
        ASSERT_TRUE(row_.picker_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return row_.panel_->search()->hasFocus(); }));
    }
    // Replaces the text by key events, as a user would. Backspace on the selection does the
    // clearing, so an empty text really empties the search instead of leaving the last one.
    void search(const QString& text) {
        auto* input = row_.panel_->search();
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
    }

    // Declaration order matters: the context is built from the scheduler and the row from the
    // context, and destruction runs the other way round.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    PhoneRow row_{context_};
};

TEST_F(CountryPickerTest, OpensAlphabeticalOnTheCurrentCountry) {
    open();
    const auto shown = row_.panel_->shown_rows();
    ASSERT_EQ(shown.size(), country_count);
    // Only the rows in the band are shown; the others wait hidden.
    const auto in_view = std::ranges::count_if(shown, [](auto* row) { return row->isVisible(); });
    EXPECT_GT(in_view, 0);
    EXPECT_LT(in_view, 10);
    // The highlight starts on the row for region_, not on the first row, which is Afghanistan.
    EXPECT_EQ(row_.highlighted_name(), "Brazil");
    EXPECT_EQ(row_.shown_codes().front(), "Afghanistan");
    EXPECT_LE(row_.panel_->list()->height(), country_list_max_height);
    EXPECT_TRUE(row_.panel_->list()->isVisible());
    EXPECT_FALSE(row_.panel_->no_country()->isVisible());
    // The current country is drawn in medium weight while another row is highlighted.
    QTest::keyClick(row_.panel_->search(), Qt::Key_Down);
    for (auto* option : row_.panel_->shown_rows()) {
        if (option->name_label()->text() == "Brazil") {
            EXPECT_FALSE(option->highlighted());
            EXPECT_EQ(option->name_label()->font().weight(), QFont::Medium);
        }
    }
    EXPECT_EQ(row_.panel_->search()->placeholderText(), "Search country or code");
}

TEST_F(CountryPickerTest, TypingFiltersAndKeysWrap) {
    open();
    search("55");
    EXPECT_EQ(row_.shown_codes(), std::vector<std::string>{"Brazil"});
    // A plus sign may lead a code search: "+1" lists 25 rows, and the highlight goes to the first
    // of them.
    search("+1");
    EXPECT_EQ(row_.shown_codes().size(), 25u);
    EXPECT_EQ(row_.highlighted_name(), row_.shown_codes().front());
    search("br");
    EXPECT_EQ(row_.shown_codes().front(), "Brazil");
    // A lone plus matches no country, so the list gives way to the message, and the Down key below
    // must cope with an empty list.
    search("+");
    EXPECT_TRUE(row_.panel_->shown_rows().empty());
    EXPECT_TRUE(row_.panel_->no_country()->isVisible());
    EXPECT_EQ(row_.panel_->no_country()->text(), "No country found");
    QTest::keyClick(row_.panel_->search(), Qt::Key_Down);  // nothing to move

    search("sao");
    const auto rows = row_.shown_codes();
    ASSERT_FALSE(rows.empty());
    // The highlight starts on the first row, so one press fewer than there are rows reaches the
    // last one; the next Down wraps to the front.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        QTest::keyClick(row_.panel_->search(), Qt::Key_Down);
    }
    EXPECT_EQ(row_.highlighted_name(), rows.back());
    QTest::keyClick(row_.panel_->search(), Qt::Key_Down);
    EXPECT_EQ(row_.highlighted_name(), rows.front());
    // Down with Shift held does not move the highlight, so the plain Up after it starts from the
    // first row and wraps to the last.
    QTest::keyClick(row_.panel_->search(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(row_.highlighted_name(), rows.front());
    QTest::keyClick(row_.panel_->search(), Qt::Key_Up);
    EXPECT_EQ(row_.highlighted_name(), rows.back());
    EXPECT_EQ(row_.panels_made_, 1);  // refreshed, never rebuilt
}

// Each search re-orders rows kept from the last one: every listed row must carry its new index
// and be drawn in medium weight exactly when it is highlighted or the current country.
TEST_F(CountryPickerTest, ReorderedRowsTakeTheirIndexAndWeight) {
    open();
    struct Step {
        const char* search;
        int downs;
    };
    // The searches narrow and widen the list in turn, and the empty one brings all countries back,
    // so rows are reused at other positions. With "55", for instance, Brazil is the only row and
    // must be named with index 0, although it sat further down in the full list.
    const Step steps[] = {{"br", 0}, {"bra", 1}, {"5", 2}, {"", 0}, {"br", 3}, {"55", 0}};
    for (const Step& step : steps) {
        search(step.search);
        for (int i = 0; i < step.downs; ++i) {
            QTest::keyClick(row_.panel_->search(), Qt::Key_Down);
        }
        const auto shown = row_.panel_->shown_rows();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const CountryOptionRow* option = shown[i];
            EXPECT_EQ(option->objectName(), design::element_id("phone-country-option", i))
                << step.search;
            const bool medium = option->highlighted() || option->name_label()->text() == "Brazil";
            EXPECT_EQ(option->name_label()->font().weight(), medium ? QFont::Medium : QFont::Normal)
                << step.search << " " << option->name_label()->text().toStdString();
        }
    }
}

TEST_F(CountryPickerTest, AClickPicksAndLaysOutTheNumber) {
    QTest::keyClicks(row_.phone_, "912345678");
    EXPECT_EQ(row_.phone_->text(), "(91) 2345-678");  // read as typed in Brazil
    open();
    search("portugal");
    ASSERT_EQ(row_.shown_codes(), std::vector<std::string>{"Portugal"});
    // One click closes the picker, sets the region and lays the same nine digits out anew: "(91)
    // 2345-678" becomes "912 345 678".
    QTest::mouseClick(row_.panel_->shown_rows().front(), Qt::LeftButton);
    EXPECT_FALSE(row_.picker_);
    EXPECT_EQ(row_.region_, "PT");
    EXPECT_EQ(row_.phone_->text(), "912 345 678");
    EXPECT_TRUE(QTest::qWaitFor([&] { return row_.phone_->hasFocus(); }));

    // A "+" number keeps its text.
    row_.phone_->setText("+55 11 98765-4321");
    open();
    search("germany");
    QTest::mouseClick(row_.panel_->shown_rows().front(), Qt::LeftButton);
    EXPECT_EQ(row_.region_, "DE");
    EXPECT_EQ(row_.phone_->text(), "+55 11 98765-4321");
}

TEST_F(CountryPickerTest, LeavingTheSearchClosesWithoutMovingTheFocus) {
    open();
    // The user has chosen another input here, so closing must not pull the focus back to the phone
    // input. Closing by the button, further down, does send it there.
    row_.other_->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(row_.picker_);
    EXPECT_TRUE(row_.other_->hasFocus());

    // The button toggles an open picker closed.
    open();
    QTest::mouseClick(row_.button_, Qt::LeftButton);
    EXPECT_FALSE(row_.picker_);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row_.phone_->hasFocus(); }));
}

TEST_F(CountryPickerTest, PortugueseNamesAndTexts) {
    // Set before opening, since the panel is made on opening and should get the Portuguese texts
    // then.
    i18n::set_current_locale("pt-BR");
    open();
    EXPECT_EQ(row_.panel_->search()->placeholderText(), "Buscar país ou código");
    EXPECT_EQ(row_.highlighted_name(), "Brasil");
    // The search ignores case and accents and also matches inside a word: "SAO" finds both "São
    // Tomé" and the end of "Ascensão".
    search("SAO");
    const auto rows = row_.shown_codes();
    EXPECT_NE(std::ranges::find(rows, "Ilha de Ascensão"), rows.end());
    EXPECT_NE(std::ranges::find(rows, "São Tomé e Príncipe"), rows.end());
    search("+");
    EXPECT_EQ(row_.panel_->no_country()->text(), "Nenhum país encontrado");
}

}  // namespace
}  // namespace vorlamen::command::form
