// The space page's header in the settings window and a created space waiting for the spaces
// list, offscreen against the dev server.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/i18n/ui_language.h"
#include "design/kit/theme_set.h"
#include "design/menu.h"
#include "design/palette.h"
#include "design/tracked_text.h"
#include "settings/space/space_marks.h"
#include "settings/space/space_notices.h"
#include "settings/space/space_page.h"
#include "settings/stores/stores.h"
#include "settings/window/dialog_slot.h"
#include "settings/window/frame.h"
#include "settings/window/settings_window.h"
#include "tests/settings/space/space_page_fixture.h"

namespace vorlamen::settings::space {
namespace {

// Flattens a menu into one vector so a single comparison covers wording, order and separators.
// Whatever is not a MenuItem becomes "-", so the admin's menu reads as "Rename space…", "-",
// "Leave space…".
std::vector<QString> labels(const design::menu::Menu& menu) {
    std::vector<QString> found;
    for (const auto& entry : menu.entries) {
        const auto* item = std::get_if<design::menu::MenuItem>(&entry);
        found.push_back(item == nullptr ? QStringLiteral("-") : item->label);
    }
    return found;
}

// Null stands for a missing popup, a popup that is not a MenuView, and one that exists but is
// hidden, so callers can read null as "no menu on screen". The result points into the view itself,
// which is why the tests ask for it again after a click instead of keeping it.
const design::menu::Menu* open_popup(const SettingsWindow& window) {
    const auto* view = qobject_cast<const design::menu::MenuView*>(window.popup());
    return view != nullptr && view->isVisible() ? &view->menu() : nullptr;
}

// Clicks the middle of `widget` once the layouts have placed it.
void click(QWidget* widget) {
    // A failed ASSERT returns from this helper only. The calling test carries on, so the
    // expectations after a click still run even when the widget was not found.
    ASSERT_NE(widget, nullptr);
    // Layout requests wait in the event queue. Delivering them first gives the widget its final
    // size, so the centre computed below lies inside what is really laid out.
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

class SpaceHeaderTest : public testing::SpacePageFixture {
  protected:
    static QString label_text(SettingsWindow& window, const QString& id) {
        const auto* label = qobject_cast<const design::TextLabel*>(element(window, id));
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
};

TEST_F(SpaceHeaderTest, CrumbsAndTheSpaceNameMenuFollowTheRole) {
    struct Row {
        const char* name;
        vault::SpaceRole role;
        bool family;
        QString kind_role;
        std::vector<QString> menu;
    };
    // The owner must stay last: the steps after the loop work on the page left by the final row
    // and need its "Delete space…" entry at the end of the menu.
    const std::vector<Row> rows{
        {"member", vault::SpaceRole::Member, false, "Business · Member", {"Leave space…"}},
        {"admin",
         vault::SpaceRole::Admin,
         false,
         "Business · Admin",
         {"Rename space…", "-", "Leave space…"}},
        {"owner of a family",
         vault::SpaceRole::Owner,
         true,
         "Family · Owner",
         {"Rename space…", "-", "Leave space…", "Delete space…"}},
    };
    SettingsWindow& window = open_spaces();
    EXPECT_EQ(element(window, QStringLiteral("spaces-crumb")), nullptr);  // the list's title
    EXPECT_NE(element(window, QStringLiteral("page-title")), nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadedSpace loaded;
        // The name holds both tags and an entity, so any decoding or extra escaping on the way to
        // the header or the dialog changes the string. Decoding, for instance, would turn "&amp;"
        // into "&".
        loaded.name = "Shop <b>&amp;</b>";
        loaded.family = row.family;
        loaded.viewer_role = row.role;
        show_loaded(window, loaded);
        // The list's title and the space's crumbs replace each other: opening a space removes
        // "page-title", and going back to the list removes "spaces-crumb".
        EXPECT_EQ(element(window, QStringLiteral("page-title")), nullptr);
        EXPECT_EQ(label_text(window, QStringLiteral("space-name-text")),
                  QStringLiteral("Shop <b>&amp;</b>"));  // plain text
        EXPECT_EQ(label_text(window, QStringLiteral("space-kind-role")), row.kind_role);

        click(element(window, QStringLiteral("space-name")));
        ASSERT_NE(open_popup(window), nullptr);
        EXPECT_EQ(window.popup()->objectName(), QStringLiteral("space-name-menu"));
        EXPECT_EQ(labels(*open_popup(window)), row.menu);
        click(element(window, QStringLiteral("space-name")));  // a second click closes it
        EXPECT_EQ(open_popup(window), nullptr);
        // The popup widget and the window state each record an open menu, so both are checked; one
        // could be cleared while the other stayed behind.
        EXPECT_FALSE(window.state().open_menu);
    }

    // The owner's delete entry opens the delete dialog with the space's name.
    click(element(window, QStringLiteral("space-name")));
    ASSERT_NE(open_popup(window), nullptr);
    // This refers into the open menu and is used only for the call below, because running the
    // action closes that menu. std::get throws if the last entry is a separator.
    const auto& entries = open_popup(window)->entries;
    (*std::get<design::menu::MenuItem>(entries.back()).action)();
    EXPECT_FALSE(window.state().open_menu);
    ASSERT_TRUE(window.dialog_fields().dialog);
    const auto* dialog = std::get_if<SpaceDialog>(&*window.dialog_fields().dialog);
    ASSERT_NE(dialog, nullptr);
    // Comparing whole variants checks the kind of dialog and the name it carries in one step.
    EXPECT_EQ(*dialog, SpaceDialog(DeleteSpace{.space_name = "Shop <b>&amp;</b>"}));
    close_settings_dialog(window);

    // "Spaces" goes back to the list with no menu open.
    click(element(window, QStringLiteral("space-name")));
    // The menu has to be open before the crumb is clicked, otherwise the check that leaving the
    // page closes it would prove nothing.
    ASSERT_TRUE(window.state().open_menu);
    click(element(window, QStringLiteral("spaces-crumb")));
    EXPECT_EQ(window.state().open_space, nullptr);
    EXPECT_FALSE(window.state().open_menu);
    EXPECT_EQ(element(window, QStringLiteral("spaces-crumb")), nullptr);
    EXPECT_EQ(label_text(window, QStringLiteral("page-title")), page_label(SettingsPage::Spaces));
}

TEST_F(SpaceHeaderTest, CrumbsInPortuguese) {
    SettingsWindow& window = open_spaces();
    // The language is set before the space is shown, so the header is built with the Portuguese
    // texts.
    i18n::apply_ui_language("pt-BR");
    LoadedSpace loaded;
    loaded.name = "Casa";
    loaded.family = true;
    loaded.viewer_role = vault::SpaceRole::Owner;
    show_loaded(window, loaded);
    // The crumb's text sits in a child label, and findChild looks at descendants only, so
    // label_text, which casts the element itself, is not used here.
    const QString crumb = [&] {
        const auto* label =
            element(window, QStringLiteral("spaces-crumb"))->findChild<const design::TextLabel*>();
        return label != nullptr ? label->text() : QString();
    }();
    const QString kind_role = label_text(window, QStringLiteral("space-kind-role"));
    // Both texts are already copied into strings, so English can be restored before the
    // comparisons. Other tests here compare English wording.
    i18n::apply_ui_language("en");
    EXPECT_EQ(crumb, QStringLiteral("Espaços"));
    EXPECT_EQ(kind_role, QStringLiteral("Família · Proprietário"));
}

// A created space is shown only once the spaces list holds it, with the notice it was left.
TEST_F(SpaceHeaderTest, APendingSpaceOpensOnceListedWithItsNotice) {
    SettingsWindow& window = open_spaces();
    const vault::IdBytes space = make_space("Shop", false);  // not in the loaded list yet
    window.update_state([&](SettingsWindowState& state) {
        state.pending_space =
            PendingSpace{.space = space, .notice = CreatedFailed{.emails = {"late@example.test"}}};
    });
    // Putting an equal copy of the store back counts as a store change whose list still lacks the
    // space. The pending space must survive it.
    SpacesStore unchanged = *context_->globals().find<SpacesStore>();
    context_->globals().set(std::move(unchanged));
    // Queued reactions to the store change get their chance to run here. Without this the checks
    // below could pass merely because nothing had happened yet.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.state().open_space, nullptr);
    ASSERT_TRUE(window.state().pending_space);

    refresh_spaces_store(*context_);
    // Opening and loading finish later, so the test waits for both. The null check comes first
    // because no space is open until the list holds the new one.
    run_until([&] {
        return window.state().open_space != nullptr && window.state().open_space->details_loaded();
    });
    EXPECT_FALSE(window.state().pending_space);
    EXPECT_TRUE(open_space_page(window.state())->shows(space));
    QWidget* notice = element(window, QStringLiteral("space-notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(shows_text(
        notice, QStringLiteral("The space was created, but 1 invitation didn't go out.")));

    // "Try again" drops the notice and opens the invite dialog with the failed address.
    click(element(window, QStringLiteral("space-notice-link")));
    EXPECT_FALSE(open_space_page(window.state())->state().notice);
    ASSERT_TRUE(window.dialog_fields().dialog);
    // The dialog value itself carries no address. The failed one goes into the page's state as an
    // invite chip, one chip for the one address in the notice.
    EXPECT_EQ(*std::get_if<SpaceDialog>(&*window.dialog_fields().dialog), SpaceDialog(Invite{}));
    EXPECT_EQ(open_space_page(window.state())->state().invite_chips.size(), 1u);
    close_settings_dialog(window);
    // The page state has already dropped the notice; the widget's removal is waited for
    // separately.
    run_until([&] { return element(window, QStringLiteral("space-notice")) == nullptr; });

    // A stored "created" notice shows on every tab, and a page opened again starts without it.
    window.update_state([&](SettingsWindowState& state) {
        state.pending_space =
            PendingSpace{.space = space, .notice = Created{.invitations_sent = 0}};
    });
    refresh_spaces_store(*context_);
    // The space is already open from the first half, so a non-null open_space would say nothing.
    // The cleared pending_space shows that the second notice was taken over.
    run_until([&] {
        return !window.state().pending_space && window.state().open_space->details_loaded();
    });
    {
        // The icon is drawn in the theme's success colour (a missing theme entry drew nothing).
        QWidget* shown = element(window, QStringLiteral("space-notice"));
        ASSERT_NE(shown, nullptr);
        shown->resize(600, shown->sizeHint().height());
        const QImage drawn = shown->grab().toImage();
        const QColor success = design::kit::kit_color(context_->globals(), "success.background");
        // The pixel test compares red, green and blue only. A translucent colour would blend with
        // the background and no longer match, so full opacity is required first.
        ASSERT_EQ(success.alpha(), 255);
        int tinted = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            // Only the leftmost 64 columns of the image are searched, which keeps the count to the
            // icon's end of the notice.
            for (int x = 0; x < std::min(drawn.width(), 64); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                // Each match adds 1. All three channels must differ by less than 24, which
                // tolerates smoothed edges: a channel of 100 accepts 77 to 123.
                tinted += std::abs(pixel.red() - success.red()) < 24 &&
                          std::abs(pixel.green() - success.green()) < 24 &&
                          std::abs(pixel.blue() - success.blue()) < 24;
            }
        }
        EXPECT_GT(tinted, 10);
    }
    for (const SpaceTab tab : {SpaceTab::People, SpaceTab::Groups, SpaceTab::Rules}) {
        select_tab(window, tab);
        QWidget* shown = element(window, QStringLiteral("space-notice"));
        ASSERT_NE(shown, nullptr) << static_cast<int>(tab);
        EXPECT_TRUE(
            shows_text(shown, QStringLiteral("Shop is ready. Invite people whenever you like.")));
    }
    // No pending space is set this time, so the page opens with no notice to take over.
    show_space_page(window, space);
    run_until([&] { return window.state().open_space->details_loaded(); });
    EXPECT_EQ(element(window, QStringLiteral("space-notice")), nullptr);
}

TEST_F(SpaceHeaderTest, MarksBadgesAndLoadingBlocks) {
    const auto& globals = context_->globals();
    const QColor key_mark = design::palette::palette(globals).key_mark;
    const QColor border = design::kit::kit_color(globals, "border");
    // If the two colours were equal, the ring checks below could not tell a selected mark from an
    // unselected one.
    ASSERT_NE(key_mark, border);
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        // The factories get no parent widget, so the test owns what they return and unique_ptr
        // deletes it.
        std::unique_ptr<RadioMark> mark(radio_mark(globals, selected));
        EXPECT_EQ(mark->size(), QSize(18, 18));
        EXPECT_EQ(mark->ring_color(), selected ? key_mark : border);
        // Flipping the same mark shows that the ring follows later changes, not just the value
        // given at construction.
        mark->set_selected(!selected);
        EXPECT_EQ(mark->ring_color(), selected ? border : key_mark);
    }

    std::unique_ptr<QWidget> badge(number_badge(globals, QStringLiteral("<b>3</b>")));
    EXPECT_EQ(badge->size(), QSize(20, 20));
    const auto* number = badge->findChild<const design::TextLabel*>();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text(), QStringLiteral("<b>3</b>"));  // plain text
    EXPECT_EQ(number->style().color, design::palette::palette(globals).subtle_foreground);

    struct Row {
        const char* name;
        std::optional<QString> title;
        int layout;
        std::size_t rows;
    };
    for (const Row& row : {Row{"placeholder title", std::nullopt, 3, 4},
                           Row{"named title", QStringLiteral("Members"), 5, 3}}) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> block(
            space_loading_block(globals, row.title, row.layout, row.rows));
        QWidget* title = block->findChild<QWidget*>(QStringLiteral("space-loading-title"));
        ASSERT_NE(title, nullptr);
        // Both kinds of title share one object name, so the cast tells them apart: a real title is
        // a TextLabel, a placeholder is a plain 96 by 10 block.
        const auto* label = qobject_cast<const design::TextLabel*>(title);
        if (row.title) {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), *row.title);
        } else {
            EXPECT_EQ(label, nullptr);
            EXPECT_EQ(title->size(), QSize(96, 10));
        }
        QWidget* card = block->findChild<QWidget*>(QStringLiteral("space-loading-card"));
        ASSERT_NE(card, nullptr);
        // A layout's count includes spacers and stretches as well as widgets, so the card may hold
        // nothing but its rows: 4 in the first case, 3 in the second.
        EXPECT_EQ(card->layout()->count(), static_cast<int>(row.rows));
    }
}

}  // namespace
}  // namespace vorlamen::settings::space
