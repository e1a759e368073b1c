/*
 * Checks the embedded assets from the bytes a caller receives: icon rewriting, path lookup,
 * listings, licence texts and the application icon. A path goes through `load`, whose result has
 * three outcomes: bytes, a successful empty optional for an unknown path, or an error passed on
 * from a kit source. Most asset tests share the `app_assets()` instance, while one builds its own
 * `AppAssets` over a fake kit to pin down which source wins. Every listed path must also load, and
 * the served SVGs are finally written to disk for a separate Python process to judge.
 */
#include "design/app_assets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/regions.h"

namespace vorlamen::design {
namespace {

// Unwraps both layers, the error and the absent asset. ADD_FAILURE is needed because the empty
// string returned on failure would satisfy every check that expects `find` to give npos.
std::string text_of(const std::expected<std::optional<QByteArray>, std::string>& loaded) {
    if (!loaded || !*loaded) {
        ADD_FAILURE() << "no asset";
        return {};
    }
    return (*loaded)->toStdString();
}

// A kit icon set of two names, one of which the program has as well.
class FakeKitAssets final : public KitAssetSource {
  public:
    [[nodiscard]] std::expected<std::optional<QByteArray>, std::string> load(
        std::string_view path) const override {
        // The plain weight of 2 in these bytes matters: getting them back unchanged shows that kit
        // icons skip the rewrite to 2.25. An unknown path gives an error here, not an empty
        // optional.
        if (path == "icons/kit-only.svg" || path == "icons/lock.svg") {
            return QByteArray(R"(<svg stroke-width="2" data-kit="yes"/>)");
        }
        return std::unexpected(std::string("the kit has no ") + std::string(path));
    }
    [[nodiscard]] std::vector<std::string> names() const override {
        return {"icons/kit-only.svg", "icons/lock.svg"};
    }
};

TEST(IconRewrites, StrokeWeights) {
    const AppAssets& assets = app_assets();
    const std::string lock = text_of(assets.load("icons/lock.svg"));
    EXPECT_NE(lock.find(R"(stroke-width="2.25")"), std::string::npos);
    EXPECT_EQ(lock.find(R"(stroke-width="2")"), std::string::npos);

    // The bold check gets weight 3 instead of the regular 2.25, so each icon must go through
    // exactly one of the two rewrites.
    const std::string bold = text_of(assets.load("icons/check-bold.svg"));
    EXPECT_NE(bold.find(R"(stroke-width="3")"), std::string::npos);
    EXPECT_EQ(bold.find("2.25"), std::string::npos);

    const std::string star = text_of(assets.load("icons/star.svg"));
    const std::string filled = text_of(assets.load("icons/star-filled.svg"));
    EXPECT_NE(star.find(R"(fill="none")"), std::string::npos);
    EXPECT_EQ(filled.find(R"(fill="none")"), std::string::npos);
    EXPECT_NE(filled.find(R"(fill="currentColor")"), std::string::npos);
    EXPECT_NE(filled.find(R"(stroke-width="2.25")"), std::string::npos);
}

TEST(IconRewrites, PatternsAreExact) {
    struct Row {
        const char* input;
        const char* regular;
    };
    // The closing quote is part of the pattern, so 2.5 is left alone, and so would be an already
    // rewritten 2.25. Two adjacent matches are both replaced.
    for (const Row& row : {
             Row{R"(<path stroke-width="2.5"/>)", R"(<path stroke-width="2.5"/>)"},
             Row{R"(a stroke-width="2"stroke-width="2" b)",
                 R"(a stroke-width="2.25"stroke-width="2.25" b)"},
             Row{"", ""},
             Row{"no attribute", "no attribute"},
         }) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(regular_icon(QByteArray(row.input)).toStdString(), row.regular);
    }
    // Invalid UTF-8 becomes U+FFFD; the rewrite still applies.
    const QByteArray broken = QByteArray("<svg stroke-width=\"2\">\xff</svg>");
    EXPECT_EQ(regular_icon(broken).toStdString(), "<svg stroke-width=\"2.25\">\xef\xbf\xbd</svg>");
    // Matches are taken left to right without overlapping: "aaaa" holds "aa" twice, giving "bb".
    // An empty pattern returns the input unchanged instead of matching between all characters.
    EXPECT_EQ(svg_stroke_variant("aaaa", "aa", "b").toStdString(), "bb");
    EXPECT_EQ(svg_stroke_variant("abc", "", "x").toStdString(), "abc");
}

TEST(AppAssets, StoredAssetsAreLentAndFlagsIgnoreCase) {
    const AppAssets& assets = app_assets();
    auto upper = assets.load("flags/BR.png");
    auto lower = assets.load("flags/br.png");
    ASSERT_TRUE(upper && *upper && lower && *lower);
    EXPECT_EQ((*upper)->constData(), (*lower)->constData());  // the same stored bytes, no copy
    EXPECT_TRUE((*upper)->startsWith("\x89PNG"));
    auto again = assets.load("kinds/secure-note.svg");
    auto twice = assets.load("kinds/secure-note.svg");
    ASSERT_TRUE(again && *again && twice && *twice);
    EXPECT_EQ((*again)->constData(), (*twice)->constData());

    // Only the two-letter flag code ignores case; directory, extension and icon names must match
    // exactly. '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a letter range
    // that is one too wide.
    for (const char* missing : {"flags/b.png", "flags/zz.png", "kinds/secure_note.svg", "",
                                "flags/../../x.png", "FLAGS/BR.png", "icons/Lock.svg",
                                "flags/BR.PNG", "flags/BRA.png", "flags/B@.png", "flags/[R.png"}) {
        SCOPED_TRACE(missing);
        auto loaded = assets.load(missing);
        // With no kit source to ask, an unknown path is a success holding no value, not an error.
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->has_value());
    }
    EXPECT_FALSE(assets.load(std::string(10'000, 'a'))->has_value());
    // The explicit length of 12 keeps the embedded NUL and the extension in the path; without it
    // the view would end after "flags/B".
    EXPECT_FALSE(assets.load(std::string_view("flags/B\0.png", 12))->has_value());
}

TEST(AppAssets, KitSourceBehindTheProgramsOwn) {
    const AppAssets assets(std::make_shared<FakeKitAssets>());
    EXPECT_EQ(text_of(assets.load("icons/kit-only.svg")),
              R"(<svg stroke-width="2" data-kit="yes"/>)");
    // Both sources have this name, and the missing `data-kit` mark shows the program's own icon is
    // served.
    EXPECT_EQ(text_of(assets.load("icons/lock.svg")).find("data-kit"), std::string::npos);
    auto unknown = assets.load("flags/zz.png");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "the kit has no flags/zz.png");

    // A name known to both sources is listed once.
    const std::vector<std::string> lock = assets.list("icons/lock");
    EXPECT_EQ(lock, (std::vector<std::string>{"icons/lock.svg"}));
    const std::vector<std::string> kit = assets.list("icons/kit");
    EXPECT_EQ(kit, (std::vector<std::string>{"icons/kit-only.svg"}));
}

TEST(AppAssets, Listings) {
    const AppAssets& assets = app_assets();
    // The argument is a plain string prefix, not a directory. '-' sorts before '.', which puts the
    // bold icon first.
    EXPECT_EQ(assets.list("icons/check"),
              (std::vector<std::string>{"icons/check-bold.svg", "icons/check.svg"}));
    const std::vector<std::string> flags = assets.list("flags/");
    // Must stop the test on failure, since `front` and `back` on an empty vector are undefined.
    ASSERT_EQ(flags.size(), 245u);
    EXPECT_TRUE(std::ranges::is_sorted(flags));
    EXPECT_EQ(flags.front(), "flags/ac.png");
    EXPECT_EQ(flags.back(), "flags/zw.png");
    EXPECT_EQ(assets.list("icons/").size(), 67u);
    EXPECT_TRUE(assets.list("nothing/").empty());
    const std::vector<std::string> everything = assets.list("");
    EXPECT_EQ(everything.size(), 67u + 245u + 36u);
    for (const std::string& path : everything) {
        SCOPED_TRACE(path);
        auto loaded = assets.load(path);
        ASSERT_TRUE(loaded && *loaded);
        EXPECT_FALSE((*loaded)->isEmpty());
    }
}

// Every served SVG read by Python's XML parser and rendered by rsvg-convert, and the fonts read
// by fontTools: references independent of Qt and of our rewrite.
TEST(AppAssets, ServedFilesPassIndependentReaders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const AppAssets& assets = app_assets();
    int svgs = 0;
    for (const std::string& path : assets.list("")) {
        if (!path.ends_with(".svg")) {
            continue;
        }
        QString name = QString::fromStdString(path);
        // Flattening the path, as in "icons_lock.svg", avoids having to create subdirectories in
        // the temporary directory.
        name.replace('/', '_');
        // The file is closed by its destructor at the end of each pass, so all bytes are on disk
        // before Python starts.
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(**assets.load(path));
        ++svgs;
    }
    EXPECT_EQ(svgs, 67 + 36 - 3);  // the icons and every stored SVG (three browsers are PNGs)
    QProcess check;
    check.start("/usr/bin/python3",
                {VORLAMEN_CHECK_SCRIPT, dir.path(), VORLAMEN_ASSETS_OUT "/fonts"});
    // Also false when the interpreter can't be started, so the exit code is read only after a
    // finished run. The limit is in milliseconds, two minutes in all.
    ASSERT_TRUE(check.waitForFinished(120'000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString()
                                   << check.readAllStandardOutput().toStdString();
}

}  // namespace
}  // namespace vorlamen::design

#include <QImage>

#include "design/asset_licences.h"

namespace vorlamen::design {
namespace {

TEST(AssetLicences, NameEveryThirdPartyWorkWithItsVersion) {
    std::map<std::string, std::string> licences;
    for (const AssetLicence& licence : asset_licences()) {
        SCOPED_TRACE(std::string(licence.name));
        EXPECT_FALSE(licence.version.empty());
        EXPECT_FALSE(asset_licence_text(licence).isEmpty());
        licences.emplace(licence.name, licence.licence);
    }
    // `operator[]` inserts an empty string for a missing name, so an absent work fails the
    // comparison like a wrong licence does.
    EXPECT_EQ(licences["Rubik"], "OFL-1.1");
    EXPECT_EQ(licences["JetBrains Mono"], "OFL-1.1");
    EXPECT_EQ(licences["Lucide"], "ISC AND MIT");
    EXPECT_EQ(licences["Simple Icons"], "CC0-1.0");
    EXPECT_EQ(licences["Flags (iso-flags-svg)"], "public domain");
    const auto lucide =
        std::ranges::find(asset_licences(), std::string_view("Lucide"), &AssetLicence::name);
    // The iterator is compared with the end from a separate call, so `asset_licences()` must give
    // the same sequence each time.
    ASSERT_NE(lucide, asset_licences().end());
    EXPECT_TRUE(asset_licence_text(*lucide).contains("Feather"));
}

TEST(AppIcon, IsA512PixelImageWithAlpha) {
    // Data that can't be decoded gives a null image, which the size check reports.
    const QImage icon = QImage::fromData(app_icon_png());
    EXPECT_EQ(icon.size(), QSize(512, 512));
    EXPECT_TRUE(icon.hasAlphaChannel());
    // Building a QColor from a QRgb drops the alpha, so this compares colour only; the corner
    // check uses `pixelColor`, which keeps it.
    EXPECT_EQ(QColor(icon.pixel(256, 20)), QColor("#191919"));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);  // outside the rounded square
}

}  // namespace
}  // namespace vorlamen::design
