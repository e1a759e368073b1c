/*
 * Drives the move view with real key presses inside a host widget that stands in for the command
 * window, and reads back its labels, its pixels and the events it sends. The fixture builds a
 * state by hand, `open` puts a view on it, and `press` sends a key and lets the queued work finish
 * before anything is read. Besides the walk through choosing and confirming, the tests cover
 * layout in two languages, the digit keys and people counts on the rows, scrolling, the page shown
 * without a space, and how names and icons from outside are drawn.
 */
#include "command/details/move_to/move_to_space_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/i18n/translate.h"
#include "design/element_id.h"
#include "framework/key_context.h"
#include "tests/layout/layout_expect.h"

namespace vorlamen::command::details::move_to {
namespace {

vault::IdBytes space(std::uint8_t n) {
    vault::IdBytes id{};
    id[0] = n;
    return id;
}

// Holds one view at a time and records its events without acting on them, so the view stays in
// whatever stage it was in after a commit.
class MoveToSpaceViewTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        i18n::set_current_locale("en");
        // The pressed keys are turned into actions by these bindings. A failed install stops the
        // test here instead of surfacing later as keys that do nothing.
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()));
    }
    // The host owns the view, and the view was given `context_`, so both go before the base
    // fixture is taken down.
    void TearDown() override { host_.reset(); }

    // One personal item with `spaces` named targets after "My items".
    MoveToSpace state(std::vector<std::string> spaces, bool with_vault = true) {
        MoveToSpace s;
        s.item_ids = {vault::new_item_id()};
        s.title = "Home Wi-Fi";
        if (with_vault) {
            s.targets.push_back({std::nullopt, "My items", std::nullopt});
        }
        // Ids start at 1, so with "My items" on row 0, row n holds `space(n)`. The people counts
        // test relies on this.
        for (std::size_t i = 0; i < spaces.size(); ++i) {
            s.targets.push_back({std::nullopt, QString::fromStdString(spaces[i]),
                                 space(static_cast<std::uint8_t>(i + 1))});
        }
        // The item sits in a space in each state built here, which is why a commit carries
        // `from_space` true. A test that needs no present place has to reset it.
        s.current = MoveTarget{std::nullopt, "Family", space(1)};
        return s;
    }
    // May be called repeatedly in one test: assigning `host_` destroys the earlier host together
    // with its child view, and `view_` then points to the new one. `events_` is not cleared.
    void open(MoveToSpace s, PeopleLoader people = {}) {
        // The window's own keys (Up, Down, Escape) reach the view inside the command window.
        host_ = std::make_unique<QWidget>();
        framework::set_key_context(host_.get(), "CommandWindow");
        view_ = new MoveToSpaceView(
            context_, MoveToSpaceController(std::move(s), {}),
            [this](const MoveEvent& event) { events_.push_back(event); }, std::move(people),
            host_.get());
        // The host has no layout, so the view doesn't follow its size and both have to be resized.
        view_->resize(560, 520);
        host_->resize(560, 520);
        host_->show();
        view_->setFocus();
        QCoreApplication::processEvents();
    }
    // Runs the queued events after the key, so that what is read next already shows its effect.
    void press(Qt::Key key) {
        QTest::keyClick(view_, key);
        QCoreApplication::processEvents();
    }
    // A missing label gives a text no label is expected to have, so the comparison fails with a
    // readable message instead of a crash.
    std::string text_of(const QString& name) {
        auto* label = view_->findChild<QLabel*>(name);
        return label != nullptr ? label->text().toStdString() : "<none>";
    }
    // Empty stands for "not confirming", whether the confirmation is absent or just hidden. Tests
    // use it to tell the two stages apart.
    std::string confirm_title() {
        QWidget* shown = view_->confirmation();
        if (shown == nullptr || !shown->isVisible()) {
            return "";
        }
        return shown->findChild<QLabel*>("move-confirm-title")->text().toStdString();
    }

    std::unique_ptr<QWidget> host_;
    MoveToSpaceView* view_ = nullptr;
    std::vector<MoveEvent> events_;
};

TEST_F(MoveToSpaceViewTest, KeysWalkTheTargetsAndTheConfirmation) {
    // The rows are My items, Family and Work, at indexes 0 to 2. That makes 4 the first digit
    // without a target, and Up from row 0 wraps to Work.
    open(state({"Family", "Work"}));
    EXPECT_EQ(text_of("move-title"), "Home Wi-Fi");
    EXPECT_EQ(text_of("move-present-name"), "Family");
    EXPECT_EQ(text_of("move-present-tag"), "It's here");

    press(Qt::Key_4);
    EXPECT_EQ(confirm_title(), "") << "no fourth target";
    press(Qt::Key_Up);
    EXPECT_EQ(view_->controller().state().selected, 2u);
    EXPECT_EQ(text_of("move-description"),
              "Everyone in Work will see this item, and people only in Family lose access. The "
              "item's key changes.");
    press(Qt::Key_Return);
    EXPECT_EQ(confirm_title(), "Move to Work?");
    press(Qt::Key_1);
    EXPECT_EQ(confirm_title(), "Move to Work?") << "digits do nothing while confirming";
    press(Qt::Key_Left);
    EXPECT_EQ(confirm_title(), "");
    // Works again now that Left has closed the confirmation: 1 selects My items and opens its
    // confirmation in one press.
    press(Qt::Key_1);
    EXPECT_EQ(confirm_title(), "Move to My items?");
    EXPECT_EQ(
        view_->confirmation()->findChild<QLabel*>("move-confirm-description")->text().toStdString(),
        "People in Family lose access. Only you and the people you invited directly keep "
        "seeing it.");
    press(Qt::Key_Return);
    ASSERT_EQ(events_.size(), 1u);
    const auto* one = std::get_if<MoveEvent::MoveOne>(&events_[0].value);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->request.target.name.toStdString(), "My items");
    EXPECT_TRUE(one->request.from_space);

    // Escape steps back like Left: out of the confirmation first, then out of the view.
    press(Qt::Key_Escape);
    // The commit left the confirmation open, since the recorder does nothing with the event. The
    // first Escape just closes it and adds no event; the second one cancels.
    EXPECT_EQ(events_.size(), 1u);
    press(Qt::Key_Escape);
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<MoveEvent::Cancel>(events_[1].value));
}

// The chooser and its confirmation fit the command window's page in both languages: the Enter
// key cap is inside the Move button and the confirmation sits on its card.
TEST_F(MoveToSpaceViewTest, TheChooserAndTheConfirmationFit) {
    for (const char* language : {"en", "pt-BR"}) {
        // Set before `open`, so that the view is built in this language.
        i18n::set_current_locale(language);
        open(state({"Family", "Work"}));
        auto* primary = view_->findChild<QAbstractButton*>("move-primary");
        auto* enter = view_->findChild<QWidget*>("move-primary-keys");
        ASSERT_NE(primary, nullptr);
        EXPECT_TRUE(enter != nullptr && primary->isAncestorOf(enter));
        layout_testing::expect_layout_fits(*host_, std::string(language) + ", choosing");
        // Row 0 is selected from the start, so Enter confirms a move to My items.
        press(Qt::Key_Return);
        ASSERT_NE(confirm_title(), "");
        layout_testing::expect_layout_fits(*host_, std::string(language) + ", confirming");
    }
    // The locale outlives the view, so it is put back for whatever runs next.
    i18n::set_current_locale("en");
}

// More states of the chooser at the command window's size, in both languages: long names, more
// targets than digits, several items, and the confirmation of each way.
TEST_F(MoveToSpaceViewTest, EveryStateFitsTheWindow) {
    struct Case {
        const char* name;
        std::vector<std::string> spaces;
        std::size_t items;
        // Pressed in order once the view is open. Up wraps from row 0 to the last target, so Up
        // and Return confirm a move to the last space; a lone 1 confirms My items.
        std::vector<Qt::Key> keys;
    };
    const std::vector<Case> cases = {
        {"long names", {"Family of a rather long name that goes on and on", "Work"}, 1, {}},
        {"long names, confirming",
         {"Family of a rather long name that goes on and on", "Work of a long name as well"},
         1,
         {Qt::Key_Up, Qt::Key_Return}},
        {"ten spaces",
         {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"},
         1,
         {}},
        {"several items", {"Family", "Work"}, 3, {}},
        {"several items, confirming", {"Family", "Work"}, 3, {Qt::Key_Up, Qt::Key_Return}},
        {"to my items, confirming", {"Family", "Work"}, 1, {Qt::Key_1}},
    };
    for (const char* language : {"en", "pt-BR"}) {
        i18n::set_current_locale(language);
        for (const Case& c : cases) {
            MoveToSpace chosen = state(c.spaces);
            chosen.title = "The bank of a rather long name with its branch office downtown";
            // `state` gives one item; more ids are added until the case's count is reached.
            while (chosen.item_ids.size() < c.items) {
                chosen.item_ids.push_back(vault::new_item_id());
            }
            open(std::move(chosen));
            // Replaces the size `open` gave, for the view and its host alike.
            view_->resize(800, 540);
            host_->resize(800, 540);
            for (const Qt::Key key : c.keys) {
                press(key);
            }
            layout_testing::expect_layout_fits(*host_, std::string(language) + ", " + c.name);
        }
    }
    i18n::set_current_locale("en");
}

TEST_F(MoveToSpaceViewTest, OnlyTheFirstNineRowsCarryDigitsAndCountsArrive) {
    auto [promise, future] =
        framework::make_promise<backup::AccountResult<std::vector<sync::Space>>>();
    // A future can be moved but not copied, so it sits behind a shared pointer and the lambda
    // capturing it stays copyable. The loader gives the future away, so it can serve a single
    // call.
    auto shared = std::make_shared<decltype(future)>(std::move(future));
    std::vector<std::string> names;
    // Nine spaces after My items make ten rows, 0 to 9. Digits 1 to 9 reach rows 0 to 8, which
    // leaves row 9 as the one without a key.
    for (int i = 0; i < 9; ++i) {
        names.push_back("Space " + std::to_string(i));
    }
    open(state(names), [shared] { return std::move(*shared); });
    const auto rows = view_->findChildren<QWidget*>(QRegularExpression("^move-space:"));
    ASSERT_EQ(rows.size(), 10);
    // The row's right end, where its digit key is drawn; row 0 is selected and so left out.
    const auto right_end = [&](int i) {
        QWidget* row = view_->findChild<QWidget*>(design::element_id("move-space", i));
        return row->grab(QRect(row->width() - 48, 0, 48, row->height())).toImage();
    };
    // Row 9 is first shown to be one flat colour at its right end, and then serves as the
    // reference: a row that differs from it there has something drawn.
    const QImage blank = right_end(9);
    for (int y = 0; y < blank.height(); ++y) {
        for (int x = 0; x < blank.width(); ++x) {
            ASSERT_EQ(blank.pixel(x, y), blank.pixel(0, 0)) << "a key drawn on row 9";
        }
    }
    for (int i = 1; i < 9; ++i) {
        EXPECT_NE(right_end(i), blank) << "no key drawn on row " << i;
    }

    // The list names `space(1)` and `space(2)`, which are rows 1 and 2. The counts 1 and 4 cover
    // the singular and the plural text.
    std::vector<sync::Space> list(2);
    list[0].id = space(1);
    list[0].members = 1;
    list[1].id = space(2);
    list[1].members = 4;
    promise.set_value(std::move(list));
    // The result reaches the view through queued events, so they have to run before the rows are
    // read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    auto people = [&](int row) {
        return view_->findChild<QWidget*>(design::element_id("move-space", row))
            ->accessibleDescription()
            .toStdString();
    };
    EXPECT_EQ(people(0), "");
    EXPECT_EQ(people(1), "1 person");
    EXPECT_EQ(people(2), "4 people");
    EXPECT_EQ(people(3), "") << "a space the list lacks";
}

TEST_F(MoveToSpaceViewTest, WalkingPastTheRowsInViewScrollsJustEnoughToShowTheRow) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        names.push_back("Space " + std::to_string(i));
    }
    open(state(names));
    auto* area = view_->findChild<QScrollArea*>("move-targets");
    ASSERT_NE(area, nullptr);
    QWidget* port = area->viewport();
    QScrollBar* bar = area->verticalScrollBar();
    // Gives the row's rectangle in the viewport's coordinates, so scrolling moves it and "in view"
    // means that the viewport's rectangle contains it.
    auto placed = [&](std::size_t index) {
        QWidget* row = view_->findChild<QWidget*>(design::element_id("move-space", index));
        return QRect(row->mapTo(port, QPoint(0, 0)), row->size());
    };
    ASSERT_GT(bar->maximum(), 0) << "the targets must overflow the view";
    // Down through every target and back round to the first, then Up round to the last.
    int scrolls = 0;
    // There are 21 rows: My items and 20 spaces. Step n lands on row n, and step 21 on 21 % 21 =
    // 0, the wrap back to the first row.
    for (std::size_t step = 1; step <= 21; ++step) {
        // Taken before the key, because the expected scrolling depends on whether the next row was
        // already fully visible.
        const bool was_in_view = port->rect().contains(placed(step % 21));
        const int before = bar->value();
        press(Qt::Key_Down);
        const std::size_t selected = view_->controller().state().selected;
        ASSERT_EQ(selected, step % 21);
        const QRect row = placed(selected);
        EXPECT_TRUE(port->rect().contains(row)) << "row " << selected;
        if (was_in_view) {
            EXPECT_EQ(bar->value(), before) << "row " << selected << " was in view";
        } else if (selected != 0) {
            ++scrolls;
            // Scrolling just enough on the way down puts the new row's bottom edge on the
            // viewport's bottom edge.
            EXPECT_EQ(row.bottom(), port->rect().bottom()) << "row " << selected;
        } else {
            EXPECT_EQ(row.top(), 0) << "round to the first row";
        }
    }
    // Guards the loop itself: without one real scroll the bottom-edge check would have passed by
    // not running.
    EXPECT_GT(scrolls, 0);
    press(Qt::Key_Up);
    EXPECT_EQ(view_->controller().state().selected, 20u);
    EXPECT_EQ(placed(20).bottom(), port->rect().bottom());
    EXPECT_EQ(bar->value(), bar->maximum());
    const int at_end = bar->value();
    press(Qt::Key_Up);
    EXPECT_EQ(bar->value(), at_end) << "the row above was in view";
}

TEST_F(MoveToSpaceViewTest, WithoutASpaceEnterOpensTheSpacesPage) {
    // `state` sets a present place even without targets, so it is cleared to get an item that has
    // neither.
    MoveToSpace s = state({}, false);
    s.current.reset();
    open(std::move(s));
    EXPECT_EQ(text_of("move-no-space-title"), "You don't have a space yet");
    EXPECT_EQ(view_->findChild<QAbstractButton*>("move-primary"), nullptr);
    press(Qt::Key_Return);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<MoveEvent::OpenSpaces>(events_[0].value));
}

TEST_F(MoveToSpaceViewTest, NamesFromOthersArePlainLines) {
    open(state({"<b>x</b>\nline\ttwo"}));
    QWidget* row = view_->findChild<QWidget*>(design::element_id("move-space", 1));
    // The tags stay as literal text, and the line break and the tab each become a space, so a name
    // can't add markup or lines to the row.
    EXPECT_EQ(row->accessibleName().toStdString(), "<b>x</b> line two");
}

// A PNG of `size` in `color`, as an entry's site icon holds it.
std::shared_ptr<const IconImage> png_icon(const QColor& color, QSize size) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::make_shared<const IconImage>(
        IconImage{IconImage::Format::Png, vault::Bytes(png.begin(), png.end())});
}

TEST_F(MoveToSpaceViewTest, TheItemsIconIsItsSiteIconWithinTheDecodersBounds) {
    const QColor red(220, 20, 30);
    // The second image is 4000 pixels wide but just 4 high; the view has to refuse it and draw
    // something else in its place.
    const struct {
        const char* name;
        QSize size;
        bool drawn;
    } cases[] = {{"a tile", QSize(32, 32), true}, {"past the bounds", QSize(4000, 4), false}};
    for (const auto& c : cases) {
        MoveToSpace s = state({"Family"});
        s.icon = png_icon(red, c.size);
        open(std::move(s));
        auto* kind = view_->findChild<QWidget*>("move-item-icon");
        ASSERT_NE(kind, nullptr) << c.name;
        const QImage image = kind->grab().toImage();
        // The centre pixel is red when the site icon was drawn. For the refused image it must be
        // some other colour, so the comparison is expected to be false.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb() == red.rgb(),
                  c.drawn)
            << c.name;
    }
}

}  // namespace
}  // namespace vorlamen::command::details::move_to
