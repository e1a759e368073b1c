/*
 * Checks the choice between the two interface languages and the switch at run time. The first test
 * maps locale names to Portuguese or English; the second applies each language in turn and looks
 * at the lookup, Qt's own button texts and the events sent to widgets.
 */
#include "base/i18n/locale.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"

namespace vorlamen::i18n {
namespace {

TEST(Locale, LanguagePartIsPortuguese) {
    struct Row {
        std::optional<std::string_view> locale;
        bool portuguese;
    };
    // The part before "-" or "_" must be exactly "pt" in either case, so "pt-" passes while "ptb"
    // and "portuguese" do not. No locale at all falls back to English.
    const Row rows[] = {
        {"pt", true},          {"pt-BR", true},   {"pt_PT", true},       {"PT-br", true},
        {"Pt", true},          {"pt-", true},     {"portuguese", false}, {"p", false},
        {"ptb", false},        {"ptb-BR", false}, {"en", false},         {"fr", false},
        {"", false},           {"-pt", false},    {"english", false},    {std::nullopt, false},
        {"pt\xC3\xA9", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(locale_is_portuguese(row.locale), row.portuguese)
            << row.locale.value_or("(none)");
        EXPECT_EQ(ui_locale_for(row.locale), row.portuguese ? "pt-BR" : "en");
    }
}

// Counts the language-change events that reach a widget.
class LanguageWatcher : public QWidget {
  public:
    int changes = 0;

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++changes;
        }
        // The base class still needs the event for its own handling.
        QWidget::changeEvent(event);
    }
};

TEST(UiLanguage, SwitchesTheLookupAndQtsOwnTexts) {
    // Created before the switch, so the test shows that existing widgets change their texts too.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    LanguageWatcher watcher;
    apply_ui_language("pt-BR");
    // Widgets get the language change as a posted event, so the event loop has to run before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(current_locale(), "pt-BR");
    EXPECT_TRUE(current_locale_is_portuguese());
    // Qt may put "&" in a button text to mark its shortcut letter.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QChar('&')),
              QStringLiteral("Cancelar"));
    // One switch may send more than one event, so the exact count is left open.
    EXPECT_GE(watcher.changes, 1);

    const int before = watcher.changes;
    apply_ui_language("en");
    QCoreApplication::processEvents();
    EXPECT_EQ(current_locale(), "en");
    EXPECT_FALSE(current_locale_is_portuguese());
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QChar('&')),
              QStringLiteral("Cancel"));
    EXPECT_GT(watcher.changes, before);
}

}  // namespace
}  // namespace vorlamen::i18n
