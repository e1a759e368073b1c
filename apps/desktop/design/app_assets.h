#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::design {

// The component kit's own asset source, asked for every path the program does not hold.
class KitAssetSource {
  public:
    virtual ~KitAssetSource() = default;
    // The asset, no asset (not found), or the source's error.
    [[nodiscard]] virtual std::expected<std::optional<QByteArray>, std::string> load(
        std::string_view path) const = 0;
    // Every path the source holds.
    [[nodiscard]] virtual std::vector<std::string> names() const = 0;
};

// The kit's source in this program: it holds nothing, so every path it is asked for is not found.
class EmptyKitAssets final : public KitAssetSource {
  public:
    [[nodiscard]] std::expected<std::optional<QByteArray>, std::string> load(
        std::string_view) const override {
        return std::nullopt;
    }
    [[nodiscard]] std::vector<std::string> names() const override { return {}; }
};

// The program's asset source over the images compiled into it; it reads no file, and keeps only
// the program icons as they are served, rewritten once. Safe from any thread.
class AppAssets {
  public:
    // With the kit's source to hand unknown paths to (an empty one when none is given).
    explicit AppAssets(std::shared_ptr<const KitAssetSource> kit = nullptr);

    // The stored bytes of a brand, illustration, browser, card-brand or kind path (exact), of
    // "flags/<code>.png" (the code in any letter case), or a program icon served at its design
    // weight (rewritten on first use and then lent like stored bytes; the three derived icon
    // names are new copies). Any other path is the kit source's answer, unchanged. Stored bytes
    // are lent for the whole run, never copied.
    [[nodiscard]] std::expected<std::optional<QByteArray>, std::string> load(
        std::string_view path) const;

    // Every path beginning with `prefix` (byte comparison), the kit's names included, sorted by
    // bytes, each once.
    [[nodiscard]] std::vector<std::string> list(std::string_view prefix) const;

  private:
    std::shared_ptr<const KitAssetSource> kit_;
};

// The program's asset source with the empty kit source.
[[nodiscard]] const AppAssets& app_assets();

// `bytes` with every occurrence of `pattern` replaced by `replacement`, scanning left to right
// without overlaps. An empty pattern changes nothing.
[[nodiscard]] QByteArray svg_stroke_variant(const QByteArray& bytes, std::string_view pattern,
                                            std::string_view replacement);

// The icon rewrites, over the bytes decoded as UTF-8 (invalid sequences become U+FFFD):
// stroke-width="2" becomes "2.25" (`regular_icon`); that and fill="none" becoming
// fill="currentColor" (`filled_icon`); stroke-width="2" becoming "3" (`bold_icon`).
[[nodiscard]] QByteArray regular_icon(const QByteArray& bytes);
[[nodiscard]] QByteArray filled_icon(const QByteArray& bytes);
[[nodiscard]] QByteArray bold_icon(const QByteArray& bytes);

// The theme file built into the program.
[[nodiscard]] QByteArray builtin_theme_text();

// The program's icon (512 x 512 PNG); not one of `AppAssets`' paths.
[[nodiscard]] QByteArray app_icon_png();

// A stored resource of the built-in assets by its path under the asset root ("fonts/…",
// "licences/…"), lent for the whole run; empty when missing.
[[nodiscard]] QByteArray builtin_resource(std::string_view path);

}  // namespace vorlamen::design
