#include "design/app_assets.h"

#include <QResource>

#include <algorithm>
#include <array>
#include <mutex>

#include "design/regions.h"

// Outside any namespace, as Qt's resource macro requires.
static void register_builtin_assets() {
    Q_INIT_RESOURCE(vorlamen_assets);
}

namespace vorlamen::design {

namespace {

constexpr std::array<std::string_view, 36> stored_paths{
    "brand/key.svg",
    "brand/logo-dark.svg",
    "brand/logo.svg",
    "illustrations/waving.svg",
    "illustrations/spare-key.svg",
    "illustrations/spare-keys.svg",
    "illustrations/welcome.svg",
    "illustrations/lost-and-found.svg",
    "illustrations/onboarding-welcome.svg",
    "illustrations/onboarding-import.svg",
    "illustrations/onboarding-extension.svg",
    "illustrations/onboarding-touch-id.svg",
    "illustrations/onboarding-shortcut.svg",
    "illustrations/onboarding-secret-key-copy.svg",
    "illustrations/onboarding-recovery-code.svg",
    "browsers/chrome.png",
    "browsers/brave.png",
    "browsers/edge.png",
    "browsers/arc.svg",
    "card-brands/visa.svg",
    "card-brands/mastercard.svg",
    "card-brands/amex.svg",
    "card-brands/elo.svg",
    "card-brands/hipercard.svg",
    "card-brands/diners.svg",
    "card-brands/discover.svg",
    "card-brands/jcb.svg",
    "card-brands/unionpay.svg",
    "card-brands/maestro.svg",
    "kinds/login.svg",
    "kinds/secure-note.svg",
    "kinds/credit-card.svg",
    "kinds/identity.svg",
    "kinds/api-key.svg",
    "kinds/wifi.svg",
    "kinds/account.svg",
};

constexpr std::array<std::string_view, 64> icon_paths{
    "icons/archive.svg",
    "icons/arrow-down-up.svg",
    "icons/arrow-up-right.svg",
    "icons/building-2.svg",
    "icons/book-open.svg",
    "icons/check.svg",
    "icons/chevron-down.svg",
    "icons/chevron-left.svg",
    "icons/chevron-right.svg",
    "icons/circle-check.svg",
    "icons/circle-question-mark.svg",
    "icons/clock.svg",
    "icons/code.svg",
    "icons/command.svg",
    "icons/credit-card.svg",
    "icons/dices.svg",
    "icons/download.svg",
    "icons/ellipsis.svg",
    "icons/ellipsis-vertical.svg",
    "icons/eye.svg",
    "icons/eye-off.svg",
    "icons/file-text.svg",
    "icons/fingerprint-pattern.svg",
    "icons/rotate-ccw-clock.svg",
    "icons/info.svg",
    "icons/key-round.svg",
    "icons/laptop.svg",
    "icons/layers.svg",
    "icons/life-buoy.svg",
    "icons/list.svg",
    "icons/loader-circle.svg",
    "icons/lock.svg",
    "icons/log-in.svg",
    "icons/mail.svg",
    "icons/message-square.svg",
    "icons/monitor.svg",
    "icons/network.svg",
    "icons/pin.svg",
    "icons/plus.svg",
    "icons/puzzle.svg",
    "icons/rectangle-ellipsis.svg",
    "icons/receipt-text.svg",
    "icons/scroll-text.svg",
    "icons/send-horizontal.svg",
    "icons/settings-2.svg",
    "icons/share.svg",
    "icons/share-2.svg",
    "icons/shield.svg",
    "icons/shield-alert.svg",
    "icons/shield-check.svg",
    "icons/shield-off.svg",
    "icons/smartphone.svg",
    "icons/space.svg",
    "icons/sparkles.svg",
    "icons/star.svg",
    "icons/tablet.svg",
    "icons/trash.svg",
    "icons/triangle-alert.svg",
    "icons/upload.svg",
    "icons/user.svg",
    "icons/user-round.svg",
    "icons/users.svg",
    "icons/wifi.svg",
    "icons/x.svg",
};

enum class Rewrite { Filled, Bold };

struct DerivedIcon {
    std::string_view path;
    std::string_view base;
    Rewrite rewrite;
};

constexpr std::array<DerivedIcon, 3> derived_icons{{
    {"icons/pin-filled.svg", "icons/pin.svg", Rewrite::Filled},
    {"icons/star-filled.svg", "icons/star.svg", Rewrite::Filled},
    {"icons/check-bold.svg", "icons/check.svg", Rewrite::Bold},
}};

// The compiled-in bytes, looked up once. rcc stores them uncompressed, so these lend the
// program's own data.
struct StoredAssets {
    std::array<QByteArray, stored_paths.size()> stored;
    std::array<QByteArray, icon_paths.size()> icons;
    std::array<QByteArray, region_codes.size()> flags;
};

const StoredAssets& stored_assets() {
    static const StoredAssets assets = [] {
        StoredAssets result;
        const auto fill = [](auto& target, const auto& paths, auto to_path) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                target[i] = builtin_resource(to_path(paths[i]));
            }
        };
        const auto same = [](std::string_view path) { return std::string(path); };
        fill(result.stored, stored_paths, same);
        fill(result.icons, icon_paths, same);
        fill(result.flags, region_codes,
             [](std::string_view code) { return "flags/" + std::string(code) + ".png"; });
        return result;
    }();
    return assets;
}

// Matches by length first: most stored paths differ in length, so few bytes are compared.
template <std::size_t N>
std::optional<std::size_t> find_path(const std::array<std::string_view, N>& paths,
                                     std::string_view path) {
    for (std::size_t i = 0; i < N; ++i) {
        if (paths[i].size() == path.size() && paths[i] == path) {
            return i;
        }
    }
    return std::nullopt;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<std::size_t> find_flag(std::string_view path) {
    constexpr std::string_view prefix = "flags/";
    constexpr std::string_view suffix = ".png";
    if (path.size() < 10 || !path.starts_with(prefix) || !path.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string_view code =
        path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    for (std::size_t i = 0; i < region_codes.size(); ++i) {
        const std::string_view row = region_codes[i];
        if (row.size() == code.size() &&
            std::ranges::equal(row, code, [](char a, char b) { return a == ascii_upper(b); })) {
            return i;
        }
    }
    return std::nullopt;
}

QByteArray as_utf8_text(const QByteArray& bytes) {
    // Decoding replaces invalid sequences with U+FFFD; valid text comes back unchanged.
    return QString::fromUtf8(bytes).toUtf8();
}

}  // namespace

AppAssets::AppAssets(std::shared_ptr<const KitAssetSource> kit)
    : kit_(kit ? std::move(kit) : std::make_shared<EmptyKitAssets>()) {}

std::expected<std::optional<QByteArray>, std::string> AppAssets::load(std::string_view path) const {
    const StoredAssets& assets = stored_assets();
    if (auto index = find_path(stored_paths, path)) {
        return assets.stored[*index];
    }
    if (auto index = find_flag(path)) {
        return assets.flags[*index];
    }
    for (const DerivedIcon& derived : derived_icons) {
        if (derived.path == path) {
            if (auto base = find_path(icon_paths, derived.base)) {
                const QByteArray& bytes = assets.icons[*base];
                return derived.rewrite == Rewrite::Filled ? filled_icon(bytes) : bold_icon(bytes);
            }
        }
    }
    if (auto index = find_path(icon_paths, path)) {
        return regular_icon(assets.icons[*index]);
    }
    return kit_->load(path);
}

std::vector<std::string> AppAssets::list(std::string_view prefix) const {
    std::vector<std::string> paths;
    const auto take = [&](std::string path) {
        if (std::string_view(path).starts_with(prefix)) {
            paths.push_back(std::move(path));
        }
    };
    for (std::string& name : kit_->names()) {
        take(std::move(name));
    }
    for (std::string_view path : icon_paths) {
        take(std::string(path));
    }
    for (const DerivedIcon& derived : derived_icons) {
        take(std::string(derived.path));
    }
    for (std::string_view code : region_codes) {
        std::string path = "flags/";
        for (char c : code) {
            path += static_cast<char>(c - 'A' + 'a');
        }
        take(path + ".png");
    }
    for (std::string_view path : stored_paths) {
        take(std::string(path));
    }
    std::ranges::sort(paths);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

const AppAssets& app_assets() {
    static const AppAssets assets;
    return assets;
}

QByteArray svg_stroke_variant(const QByteArray& bytes, std::string_view pattern,
                              std::string_view replacement) {
    if (pattern.empty()) {
        return bytes;
    }
    const QByteArrayView needle(pattern.data(), static_cast<qsizetype>(pattern.size()));
    QByteArray result;
    result.reserve(bytes.size() + 16);
    qsizetype from = 0;
    for (qsizetype at = bytes.indexOf(needle, from); at >= 0; at = bytes.indexOf(needle, from)) {
        result.append(bytes.constData() + from, at - from);
        result.append(replacement.data(), static_cast<qsizetype>(replacement.size()));
        from = at + needle.size();
    }
    result.append(bytes.constData() + from, bytes.size() - from);
    return result;
}

QByteArray regular_icon(const QByteArray& bytes) {
    return svg_stroke_variant(as_utf8_text(bytes), R"(stroke-width="2")", R"(stroke-width="2.25")");
}

QByteArray filled_icon(const QByteArray& bytes) {
    return svg_stroke_variant(regular_icon(bytes), R"(fill="none")", R"(fill="currentColor")");
}

QByteArray bold_icon(const QByteArray& bytes) {
    return svg_stroke_variant(as_utf8_text(bytes), R"(stroke-width="2")", R"(stroke-width="3")");
}

QByteArray builtin_resource(std::string_view path) {
    static std::once_flag registered;
    std::call_once(registered, register_builtin_assets);
    const QResource resource(":/vorlamen/" +
                             QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
        return {};
    }
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                   static_cast<qsizetype>(resource.size()));
}

QByteArray builtin_theme_text() {
    return builtin_resource("theme/vorlamen.json");
}

QByteArray app_icon_png() {
    return builtin_resource("app-icon.png");
}

}  // namespace vorlamen::design
