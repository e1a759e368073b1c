/*
 * Answers asset paths with images compiled into the program, and passes paths it does not know to
 * the kit source. The first load reads the stored, icon and flag tables into one shared, read-only
 * set of byte arrays; later loads turn a path into a row number and hand out the array in that
 * row. Row numbers come from indexes built at compile time, so each table and its arrays must keep
 * the same order. The derived icon names have no image of their own and are rewritten from a base
 * icon on each load.
 */
#include "design/app_assets.h"

#include <QResource>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <tuple>

#include "design/regions.h"
#include "vault/base/ascii.h"

// Outside any namespace, as Qt's resource macro requires.
static void register_builtin_assets() {
    // Resources linked in from a static library do not register themselves; without this call
    // their lookups would find nothing.
    Q_INIT_RESOURCE(vorlamen_assets);
}

namespace vorlamen::design {

namespace {

// The size is written out: one path too many fails to compile, while one too few leaves an empty
// entry that would match an empty path and appear in `list`. The order is free, since the index
// and the arrays follow it.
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

// Kept apart from `stored_paths` because `load` serves these with a rewritten stroke width and
// those exactly as stored.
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

// A name served by rewriting another icon. `base` must be an entry of `icon_paths`; otherwise
// `load` goes on to the later lookups and ends at the kit source.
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
    // The icons before any rewrite, kept because the derived icons start from them.
    std::array<QByteArray, icon_paths.size()> icons;
    // Each icon as `load` hands it out, rewritten once: every later load shares the bytes.
    std::array<QByteArray, icon_paths.size()> regular_icons;
    // In the order of `region_codes`, which is the row number `find_flag` returns.
    std::array<QByteArray, region_codes.size()> flags;
};

const StoredAssets& stored_assets() {
    // A function-local static is built once even when several threads arrive together, so later
    // reads need no lock. The first caller pays for reading every table.
    static const StoredAssets assets = [] {
        StoredAssets result;
        const auto fill = [](auto& target, const auto& paths, auto to_path) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                // A resource that is not found leaves an empty array in its row, so `load` answers
                // such a path with empty bytes and not with "not found".
                target[i] = builtin_resource(to_path(paths[i]));
            }
        };
        const auto same = [](std::string_view path) { return std::string(path); };
        fill(result.stored, stored_paths, same);
        fill(result.icons, icon_paths, same);
        // Must follow the fill of `icons`, whose bytes it rewrites.
        for (std::size_t i = 0; i < icon_paths.size(); ++i) {
            result.regular_icons[i] = regular_icon(result.icons[i]);
        }
        fill(result.flags, region_codes,
             [](std::string_view code) { return "flags/" + std::string(code) + ".png"; });
        return result;
    }();
    return assets;
}

// A table's rows grouped by the length of their path, so that a lookup compares the bytes of
// the few rows of the same length only.
inline constexpr std::size_t max_path_length = 64;

template <std::size_t N>
struct LengthIndex {
    std::array<std::uint8_t, N> rows{};                     // row numbers, by path length
    // The rows of length n are `rows[first[n]]` up to, not including, `rows[first[n + 1]]`. The
    // extra last element gives the greatest length an end as well. Row numbers and offsets are one
    // byte, so a table may hold at most 255 paths.
    std::array<std::uint8_t, max_path_length + 2> first{};  // where each length's rows start
};

// Collects the rows one length at a time, shortest first. In `stored_paths` the shortest path,
// "brand/key.svg", has 13 bytes, so `first[13]` is 0 and `first[14]` is 1. Two paths have 14
// bytes, "brand/logo.svg" (row 2) and "kinds/wifi.svg" (row 34), so `first[15]` is 3 and a 14-byte
// lookup compares just those two.
template <std::size_t N>
constexpr LengthIndex<N> by_length(const std::array<std::string_view, N>& paths) {
    LengthIndex<N> index;
    std::size_t at = 0;
    for (std::size_t length = 0; length <= max_path_length; ++length) {
        index.first[length] = static_cast<std::uint8_t>(at);
        for (std::size_t i = 0; i < N; ++i) {
            if (paths[i].size() == length) {
                index.rows[at++] = static_cast<std::uint8_t>(i);
            }
        }
    }
    index.first[max_path_length + 1] = static_cast<std::uint8_t>(at);
    if (at != N) {
        throw "a stored path is longer than max_path_length";  // stops the compilation
    }
    return index;
}

constexpr auto stored_by_length = by_length(stored_paths);
constexpr auto icons_by_length = by_length(icon_paths);

template <std::size_t N>
std::optional<std::size_t> find_path(const std::array<std::string_view, N>& paths,
                                     const LengthIndex<N>& index, std::string_view path) {
    // Keeps `path.size() + 1` within `first`, whose last index is `max_path_length + 1`.
    if (path.size() > max_path_length) {
        return std::nullopt;
    }
    for (std::size_t k = index.first[path.size()]; k < index.first[path.size() + 1]; ++k) {
        if (paths[index.rows[k]] == path) {
            return index.rows[k];
        }
    }
    return std::nullopt;
}

char ascii_upper(char c) {
    // Independent of the locale, unlike `toupper`. Other bytes pass through unchanged for the
    // caller to reject.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every region code is two letters: a 26 x 26 table from the letters to the row (or none).
constexpr std::array<std::int16_t, 26 * 26> region_rows = [] {
    std::array<std::int16_t, 26 * 26> rows{};
    // Row 0 is a real flag, so pairs without a region need a negative mark.
    rows.fill(-1);
    for (std::size_t i = 0; i < region_codes.size(); ++i) {
        // The first letter picks a block of 26 and the second a place in it: "BR" gives 1 * 26 +
        // 17 = 43. Codes must be upper case here, or the index would be wrong.
        rows[static_cast<std::size_t>((region_codes[i][0] - 'A') * 26 +
                                      (region_codes[i][1] - 'A'))] = static_cast<std::int16_t>(i);
    }
    return rows;
}();

std::optional<std::size_t> find_flag(std::string_view path) {
    constexpr std::string_view prefix = "flags/";
    constexpr std::string_view suffix = ".png";
    // Two letters between the prefix and the suffix; no code is longer or shorter.
    if (path.size() != prefix.size() + 2 + suffix.size() || !path.starts_with(prefix) ||
        !path.ends_with(suffix)) {
        return std::nullopt;
    }
    // The length check above makes both letter positions valid. Only the code ignores case;
    // "flags/" and ".png" must match exactly.
    const char first = ascii_upper(path[prefix.size()]);
    const char second = ascii_upper(path[prefix.size() + 1]);
    // Anything but a letter would index outside the block of its row or outside the table.
    if (first < 'A' || first > 'Z' || second < 'A' || second > 'Z') {
        return std::nullopt;
    }
    const std::int16_t row =
        region_rows[static_cast<std::size_t>((first - 'A') * 26 + (second - 'A'))];
    return row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row));
}

QByteArray as_utf8_text(const QByteArray& bytes) {
    // ASCII is valid UTF-8 as it stands; anything else is decoded, which replaces invalid
    // sequences with U+FFFD and gives valid text back unchanged.
    // Eight bytes at a time: the high bit of any byte marks non-ASCII text.
    std::uint64_t high = 0;
    const char* data = bytes.constData();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        // Copying into a word avoids an unaligned read. Byte order does not matter, since the mask
        // tests the same bit of each byte.
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        high |= word;
    }
    // The tail of fewer than eight bytes: for 19 bytes the loop above takes 0 to 15 and this one
    // 16 to 18. Each lands in the lowest byte, which the mask covers too.
    for (; i < size; ++i) {
        high |= static_cast<unsigned char>(data[i]);
    }
    if ((high & 0x8080808080808080ULL) == 0) {
        return bytes;
    }
    return QString::fromUtf8(bytes).toUtf8();
}

}  // namespace

// `kit_` is never null after this, so `load` and `list` call it unchecked.
AppAssets::AppAssets(std::shared_ptr<const KitAssetSource> kit)
    : kit_(kit ? std::move(kit) : std::make_shared<EmptyKitAssets>()) {}

std::expected<std::optional<QByteArray>, std::string> AppAssets::load(std::string_view path) const {
    const StoredAssets& assets = stored_assets();
    // No stored path begins with "flags/", so the flag rule may run first.
    if (auto index = find_flag(path)) {
        return assets.flags[*index];
    }
    if (auto index = find_path(stored_paths, stored_by_length, path)) {
        return assets.stored[*index];
    }
    for (const DerivedIcon& derived : derived_icons) {
        if (derived.path == path) {
            if (auto base = find_path(icon_paths, icons_by_length, derived.base)) {
                // Takes the unrewritten bytes: in `regular_icons` the width is already "2.25", and
                // `bold_icon` would find no "2" to replace.
                const QByteArray& bytes = assets.icons[*base];
                return derived.rewrite == Rewrite::Filled ? filled_icon(bytes) : bold_icon(bytes);
            }
        }
    }
    if (auto index = find_path(icon_paths, icons_by_length, path)) {
        return assets.regular_icons[*index];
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
        // Listed in lower case although `load` takes either, so the prefix "flags/B" lists none of
        // these.
        take("flags/" + vault::ascii_lowered(code) + ".png");
    }
    for (std::string_view path : stored_paths) {
        take(std::string(path));
    }
    std::ranges::sort(paths);
    // A kit name may equal one of the program's own paths. `unique` drops only neighbours, hence
    // the sort first.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

const AppAssets& app_assets() {
    static const AppAssets assets;
    return assets;
}

QByteArray svg_stroke_variant(const QByteArray& bytes, std::string_view pattern,
                              std::string_view replacement) {
    // An empty pattern would match at `from` without advancing it, and the loop would not end.
    if (pattern.empty()) {
        return bytes;
    }
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    QByteArray result;
    // Room for some growth without reallocating; each "2" to "2.25" adds three bytes.
    result.reserve(bytes.size() + 64);
    const char* from = begin;
    // glibc's memmem skips ahead on mismatches; a first-byte scan stops at every "s" of an SVG.
    while (const void* found = ::memmem(from, static_cast<std::size_t>(end - from), pattern.data(),
                                        pattern.size())) {
        const char* at = static_cast<const char*>(found);
        result.append(from, at - from);
        result.append(replacement.data(), static_cast<qsizetype>(replacement.size()));
        // Continues after the match in the source, so replaced text is not scanned again.
        from = at + pattern.size();
    }
    result.append(from, end - from);
    return result;
}

QByteArray regular_icon(const QByteArray& bytes) {
    // The pattern includes the closing quote, so widths such as "2.25" do not match and a second
    // pass changes nothing.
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
    // The data of a compressed resource would be its packed bytes, so one is treated like a
    // missing resource.
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
        return {};
    }
    // Copies nothing: the array points at the resource's data in the program, which outlives the
    // local `QResource`. It need not end in a zero byte, so readers must go by its size.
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
