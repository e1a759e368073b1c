/*
 * Opens the item form in the command window, either for a new item of some kind or for a stored
 * one, and gives tests a way to find, click and read its widgets by object name. Both ways of
 * opening settle the window before they return the view, so tests look at a form that is already
 * laid out.
 */
#pragma once

// The command window with the item form open in it, and what its tests read off the form's
// widgets.

#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command/form/form_rows_view.h"
#include "tests/command/form/form_window_fixture.h"

namespace vorlamen::command::form::testing {

class FormViewTest : public FormWindowTest {
  protected:
    ItemFormView* open_new(vault::ContentKind kind) {
        ItemFormView* view = open_item_form(*view_, context_, FormTarget{kind});
        EXPECT_NE(view, nullptr);
        settle();
        return view;
    }
    ItemFormView* open_stored(const vault::Item& item) {
        // Only the id is passed on, so the item must already be in the vault the window was opened
        // with.
        ItemFormView* view = open_item_form(*view_, context_, FormTarget{item.id});
        EXPECT_NE(view, nullptr);
        settle();
        return view;
    }
    // The names of the body's shown rows, top to bottom.
    static std::vector<std::string> rows(ItemFormView* view) {
        // Applies any pending layout first, as the rows are ordered by their position below.
        view->rows_view()->layout()->activate();
        std::vector<QWidget*> shown;
        for (QWidget* child :
             view->rows_view()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // `isVisibleTo` asks about the rows' view only, so a row counts even when a parent
            // further up is hidden. A widget without the "form-input" property reads as false and
            // is kept.
            if (child->isVisibleTo(view->rows_view()) && !child->objectName().isEmpty() &&
                !child->property("form-input").toBool()) {
                shown.push_back(child);
            }
        }
        std::ranges::sort(shown, {}, [](QWidget* w) { return w->y(); });
        std::vector<std::string> names;
        for (QWidget* widget : shown) {
            names.push_back(widget->objectName().toStdString());
        }
        return names;
    }
    template <class W = QWidget>
    static W* find(ItemFormView* view, const QString& name) {
        return view->findChild<W*>(name);
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    static QString label_text(ItemFormView* view, const QString& name) {
        auto* label = find<QLabel>(view, name);
        // Keeps a missing label apart from one whose text is empty.
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
};

}  // namespace vorlamen::command::form::testing
