/*
 * Checks the picture decoder, the locale sent for device lists, and the life cycle of the settings
 * stores. The picture cases go through one table, where a row without a size stands for a refusal.
 * The store tests share a context whose globals start without stores, then reload, refresh and
 * reset them in the order an opened and closed window would. The spaces revision serves as the
 * visible trace of whether a refresh did any work.
 */
#include "settings/stores/stores.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>
#include <string>

#include "base/i18n/translate.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::settings {
namespace {

// A file that can't be opened fails the expectation but not the call: the caller gets empty bytes
// and the failure names the file.
vault::Bytes file_bytes(const char* name) {
    QFile file(QString(VORLAMEN_SETTINGS_STORES_DATA) + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray data = file.readAll();
    return vault::Bytes(data.begin(), data.end());
}

struct PictureRow {
    const char* name;
    vault::Bytes bytes;
    std::optional<QSize> size;  // of the decoded picture, none when refused
};

// The files were made by ImageMagick's convert ("convert -size 300x200 xc:#00ff00
// green_300x200.jpg" and so on), an encoder independent of Qt's.
TEST(AvatarImage, DecodesBoundedPngAndJpegOnly) {
    vault::Bytes png = file_bytes("red_3x2.png");
    // The signature takes 8 bytes and the whole IHDR chunk 25, so 30 bytes end one byte into that
    // chunk's checksum.
    vault::Bytes png_cut(png.begin(), png.begin() + 30);
    vault::Bytes gif = file_bytes("black_8x8.gif");
    // A GIF made to start like a JPEG: the signature lets it in, the decoder refuses it.
    vault::Bytes gif_as_jpeg = gif;
    gif_as_jpeg[0] = 0xff;
    gif_as_jpeg[1] = 0xd8;
    // Fitting to 256 keeps the proportions and drops fractions: 300x200 gives 200 * 256 / 300 =
    // 170, and 16x4096 gives 16 * 256 / 4096 = 1.
    const PictureRow rows[] = {
        {"png", png, QSize(3, 2)},
        {"jpeg scaled to fit 256", file_bytes("green_300x200.jpg"), QSize(256, 170)},
        {"jpeg 4096 high, at the bound", file_bytes("tall_16x4096.jpg"), QSize(1, 256)},
        {"png 4097 wide, past the bound", file_bytes("wide_4097x8.png"), std::nullopt},
        {"gif", gif, std::nullopt},
        {"gif behind a jpeg signature", gif_as_jpeg, std::nullopt},
        {"png cut short", png_cut, std::nullopt},
        {"signature alone", vault::Bytes{0x89, 'P', 'N', 'G'}, std::nullopt},
        {"three bytes of png", vault::Bytes{0x89, 'P', 'N'}, std::nullopt},
        {"empty", vault::Bytes{}, std::nullopt},
    };
    for (const PictureRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QImage> image = avatar_image(row.bytes);
        // Stops the test on a mismatch, so `*row.size` below is read only when the row has a size.
        ASSERT_EQ(image.has_value(), row.size.has_value());
        if (image) {
            EXPECT_EQ(image->size(), *row.size);
        }
    }
    const std::optional<QImage> red = avatar_image(png);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->pixelColor(0, 0), QColor(255, 0, 0));
}

TEST(DevicesLocale, PortugueseOrEnglish) {
    EXPECT_EQ(devices_locale(), "en");
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(devices_locale(), "pt-BR");
    // The locale outlives the test, so it goes back to the value that the first expectation here
    // starts from.
    i18n::set_current_locale("en");
}

class StoresTest : public ::testing::Test {
  protected:
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};

    // Gives 0 both when no revision was ever stored and when the stored one is 0.
    std::uint64_t revision() {
        const auto* revision = context_.globals().find<SpacesRevision>();
        return revision != nullptr ? revision->value : 0;
    }
};

TEST_F(StoresTest, NoWindowNoWork) {
    // Even with every change flagged, a refresh must not create the stores; reading a missing
    // store then counts as loading.
    refresh_settings_stores(context_, {.items_applied = true,
                                       .devices_changed = true,
                                       .account_changed = true,
                                       .circles_changed = true});
    EXPECT_EQ(context_.globals().find<PersonStore>(), nullptr);
    EXPECT_EQ(context_.globals().find<DevicesStore>(), nullptr);
    EXPECT_EQ(context_.globals().find<SpacesStore>(), nullptr);
    EXPECT_EQ(revision(), 0U);
    EXPECT_TRUE(
        std::holds_alternative<StoreLoading>(store_value<std::vector<Device>>(context_.globals())));
}

TEST_F(StoresTest, OpeningActivatesClosingResets) {
    reload_settings_stores(context_);
    for (const bool active : {context_.globals().find<PersonStore>()->active,
                              context_.globals().find<DevicesStore>()->active,
                              context_.globals().find<SpacesStore>()->active}) {
        EXPECT_TRUE(active);
    }
    // Without an account service nothing loads.
    EXPECT_FALSE(context_.globals().find<DevicesStore>()->loading);

    refresh_settings_stores(context_, {.items_applied = true});
    // Either flag alone moves the revision by one while the stores are active: 0 to 1 for items, 1
    // to 2 for circles.
    EXPECT_EQ(revision(), 1U);
    refresh_settings_stores(context_, {.circles_changed = true});
    EXPECT_EQ(revision(), 2U);

    reset_settings_stores(context_);
    const SpacesStore& spaces = *context_.globals().find<SpacesStore>();
    EXPECT_FALSE(spaces.active);
    // A reset leaves the stores in the globals, inactive and with their generation raised from 0
    // to 1.
    EXPECT_EQ(spaces.generation, 1U);
    EXPECT_EQ(context_.globals().find<PersonStore>()->generation, 1U);
    refresh_settings_stores(context_, {.items_applied = true});
    // The revision keeps its 2 over the reset, and a refresh of the inactive stores no longer
    // raises it.
    EXPECT_EQ(revision(), 2U);
}

}  // namespace
}  // namespace vorlamen::settings
