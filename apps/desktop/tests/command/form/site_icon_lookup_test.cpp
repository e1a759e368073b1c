// The new login's site icon: the lookup after the pause, what it takes from the vault and the
// icon cache, what it asks of the fetcher, and the pictures it makes from outside bytes.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/form/site_icon_lookup.h"
#include "icons/icon_choice.h"
#include "icons/site_icon_requests.h"
#include "platform/clock.h"
#include "tests/command/form/form_window_fixture.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "window/toast.h"

namespace vorlamen::command::form {
namespace {

using testing::FormWindowTest;
using vault::ContentKind;
using vault::FieldId;

// Milliseconds in a day, the unit fetched_at is kept in, so the tests can write an age as 10 *
// day_ms.
constexpr std::int64_t day_ms = 86'400'000;

// Encodes a one-colour square in memory, with format choosing Qt's image writer. Where Qt has no
// writer for a format, save writes nothing and the result is empty, which is why the WebP test
// asks for the writer first.
vault::Bytes image_bytes(int side, const char* format) {
    QImage image(side, side, QImage::Format_RGBA8888);
    image.fill(QColor(20, 120, 200));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return vault::Bytes(out.begin(), out.end());
}

vault::Bytes png_bytes(int side) {
    return image_bytes(side, "PNG");
}

// Builds an icon of a chosen age. The tile is fixed at 2, so a test that needs an icon without one
// has to reset it, and an empty name leaves icon.name unset instead of assigning an empty string.
vault::SiteIcon icon_of(const char* site, const char* media_type, vault::Bytes data,
                        std::int64_t age_ms, const char* name = "") {
    vault::SiteIcon icon;
    icon.site = site;
    icon.media_type = media_type;
    icon.data = std::move(data);
    if (*name != '\0') {
        icon.name = std::string(name);
    }
    // The age is taken off the current time, so it holds whenever the test runs: 91 * day_ms puts
    // the fetch 7,862,400,000 ms before now.
    icon.fetched_at = platform::now_millis() - age_ms;
    icon.tile = 2;
    return icon;
}

// The title is "Stored" for every login made here, and the save test relies on that to tell this
// item from the one the form adds.
vault::Item login_at(const char* url, std::optional<vault::SiteIcon> icon) {
    vault::Item item = vault::testing::login_item("Stored", "pw", 0);
    item.content.login()->urls = {vault::SecretString(url)};
    item.site_icon = std::move(icon);
    return item;
}

// Puts two recording callbacks where lookups find the fetcher, so what the form asks for or
// forgets can be read from requested_ and forgotten_ without any fetching.
class SiteIconLookupTest : public FormWindowTest {
  protected:
    void SetUp() override {
        FormWindowTest::SetUp();
        context_.globals().set(
            SiteIconRequests{[this](const std::string& site) { requested_.push_back(site); },
                             [this](const std::string& site) { forgotten_.push_back(site); }});
    }
    // Deletes the toast window, if there is one, while the context still exists, and only then
    // lets the base class tear down. Deleting a null pointer does nothing, so a window that has
    // already gone is fine.
    void TearDown() override {
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            delete state->window.data();
        }
        FormWindowTest::TearDown();
    }

    // The check is an EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value. After a failure the caller still gets the null pointer.
    ItemFormView* new_login() {
        ItemFormView* view = open_item_form(*view_, context_, FormTarget{ContentKind::Login});
        EXPECT_NE(view, nullptr);
        return view;
    }
    // Finds the line through the id of the form's first site input, so the form must have at least
    // one. The result is null if the widget for that key is not a QLineEdit.
    QLineEdit* website(ItemFormView* view) {
        return qobject_cast<QLineEdit*>(
            view->input_widget(InputKey::website(view->form().site_inputs.front().id)));
    }
    // Types `text` key by key into the first website.
    void type_site(ItemFormView* view, const char* text) {
        QLineEdit* line = website(view);
        ASSERT_NE(line, nullptr);
        // Qt gives a widget keyboard focus only inside the active window, so the window is
        // activated before setFocus.
        QApplication::setActiveWindow(view_.get());
        line->setFocus();
        QTest::keyClicks(line, text);
        settle();
    }
    // Moves the fake clock on by exactly the lookup's delay, then lets the events this queued run.
    // Without the second step a test could read the form too early.
    void wait_out() {
        scheduler_.advance(site_icon_lookup_delay);
        settle();
    }

    // Sites in the order they were asked for, so comparing the whole vector also catches a
    // repeated or an extra request.
    std::vector<std::string> requested_;
    std::vector<std::string> forgotten_;
};

// An icon ten days old counts as fresh: it goes into the form with its picture, and the fetcher is
// asked nothing. The icon has no name and the stored login is titled "Stored", so the saved title
// "Example" can come from neither of them.
TEST_F(SiteIconLookupTest, ANewLoginTakesTheVaultsFreshIconAndItsName) {
    const vault::SiteIcon icon = icon_of("example.com", "image/png", png_bytes(32), 10 * day_ms);
    open_with({login_at("https://example.com/sign-in", icon)});
    ItemFormView* view = new_login();
    type_site(view, "https://example.com");
    wait_out();
    ASSERT_TRUE(view->form().site_icon.icon.has_value());
    EXPECT_EQ(*view->form().site_icon.icon, icon);
    EXPECT_TRUE(view->form().site_icon.picture);
    EXPECT_FALSE(view->site_picture().isNull());
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("form-site-icon")), nullptr);
    EXPECT_TRUE(requested_.empty());

    QApplication::setActiveWindow(view_.get());
    website(view)->setFocus();
    QTest::keyClick(website(view), Qt::Key_Return, Qt::ControlModifier);
    settle();
    std::optional<vault::Item> saved;
    with_store([&](vault::VaultStore& store) {
        auto listed = vault::list_items(store, vault::ItemFilter::Live);
        ASSERT_TRUE(listed.has_value());
        ASSERT_EQ(listed->size(), 2u);
        // The order of the listing is not assumed. Of the two items, the new login is the one
        // whose title is not "Stored".
        saved = (*listed)[0]->title.view() == "Stored" ? *(*listed)[1] : *(*listed)[0];
    });
    EXPECT_EQ(saved->title.view(), "Example");
    EXPECT_EQ(saved->site_icon, icon);
}

// Typing the address passes through example.co, which could be a site of its own. The single
// request shows that keystrokes alone ask for nothing and that only the text standing when the
// pause ends is looked up. The vault is empty, so no stored icon can answer first.
TEST_F(SiteIconLookupTest, OnlyTheLastSiteIsLookedUpAndAskedFor) {
    open_with({});
    ItemFormView* view = new_login();
    type_site(view, "https://example.com");
    EXPECT_TRUE(requested_.empty());
    wait_out();
    EXPECT_EQ(requested_, std::vector<std::string>{"example.com"});
    // A save without the site's icon lets the fetcher look it up again.
    QApplication::setActiveWindow(view_.get());
    website(view)->setFocus();
    QTest::keyClick(website(view), Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(forgotten_, std::vector<std::string>{"example.com"});
}

// Ten days was fresh in the first test and 91 days is stale here, so the age limit lies between
// them. The two icons have pictures of 8 and 16 pixels, which shows which one the form took.
TEST_F(SiteIconLookupTest, AStaleVaultIconGivesWayToTheCache) {
    const vault::SiteIcon stale = icon_of("example.com", "image/png", png_bytes(8), 91 * day_ms);
    // The cache's entry is taken whatever its age and tile.
    vault::SiteIcon cached = icon_of("example.com", "image/png", png_bytes(16), 400 * day_ms);
    cached.tile.reset();
    open_with({login_at("https://example.com", stale)});
    with_store([&](vault::VaultStore& store) {
        // The cache entry is written before the form opens, so it is already there when the lookup
        // runs.
        ASSERT_TRUE(vault::write_site_icon(store, store.conn(), cached).has_value());
    });
    ItemFormView* view = new_login();
    type_site(view, "https://example.com");
    wait_out();
    ASSERT_TRUE(view->form().site_icon.icon.has_value());
    EXPECT_EQ(*view->form().site_icon.icon, cached);
    EXPECT_TRUE(requested_.empty());
}

TEST_F(SiteIconLookupTest, ClosingTheFormDuringThePauseEndsTheLookup) {
    open_with({});
    ItemFormView* view = new_login();
    type_site(view, "https://example.com");
    // The form is closed with its pause still running, so view is not used after this. The full
    // delay is then waited out, and a lookup left in the scheduler would show up as a request.
    remove_child_view(record(), ChildViewKind::ItemForm);
    wait_out();
    EXPECT_TRUE(requested_.empty());
}

TEST(SitePicture, OnlyKnownSafeDataBecomesAPicture) {
    // The entity is declared but never used, so this row is about the declaration itself and not
    // about expanding it.
    const std::string entity = R"(<!DOCTYPE svg [<!ENTITY a "b">]><svg width="4" height="4"/>)";
    const std::string external =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
        R"(<image href="https://tracker.example/p.png" width="4" height="4"/></svg>)";
    // Has the same size and namespace as the drawing with the outside link but holds only a
    // rectangle, so the two rows differ in what is drawn.
    const std::string drawn = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                              R"(<rect width="4" height="4" fill="red"/></svg>)";
    const auto bytes = [](const std::string& text) {
        return vault::Bytes(text.begin(), text.end());
    };
    // Starts as a valid 4-pixel PNG and is padded with zeros to one byte over the limit, so its
    // length is what rules it out.
    vault::Bytes huge = png_bytes(4);
    huge.resize(max_picture_bytes + 1, 0);
    struct Row {
        const char* name;
        const char* media_type;
        vault::Bytes data;
        bool picture;
    };
    // The rows for GIF and the unknown type carry valid PNG bytes, so they are refused for the
    // declared media type and not for broken data. The last two rows have an accepted type with
    // data that can't be decoded.
    const std::vector<Row> rows{
        {"png", "image/png", png_bytes(16), true},
        {"jpeg", "image/jpeg", image_bytes(16, "JPEG"), true},
        {"svg", "image/svg+xml", bytes(drawn), true},
        {"gif is kept without a picture", "image/gif", png_bytes(16), false},
        {"an unknown type", "application/octet-stream", png_bytes(16), false},
        {"svg with an entity", "image/svg+xml", bytes(entity), false},
        {"svg with an outside link", "image/svg+xml", bytes(external), false},
        {"over the size limit", "image/png", huge, false},
        {"not an image", "image/png", bytes("not a png"), false},
        {"empty", "image/jpeg", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const vault::SiteIcon icon = icon_of("a.example", row.media_type, row.data, 0);
        EXPECT_EQ(!site_picture_of(icon).isNull(), row.picture);
    }
}

TEST(SitePicture, WebpNeedsTheImageFormatsPlugin) {
    // WebP support comes from an optional Qt plugin, so the test is skipped where it is missing.
    // It asks for the writer because it has to encode its own sample.
    if (!QImageWriter::supportedImageFormats().contains("webp")) {
        GTEST_SKIP() << "no WebP plugin (qt6-image-formats-plugins)";
    }
    const vault::SiteIcon icon = icon_of("a.example", "image/webp", image_bytes(16, "WEBP"), 0);
    EXPECT_FALSE(site_picture_of(icon).isNull());
}

}  // namespace
}  // namespace vorlamen::command::form
