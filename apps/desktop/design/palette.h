#pragma once

#include <QColor>

#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "design/design_error.h"
#include "framework/app_context.h"

namespace vorlamen::design::palette {

// The name of the built-in theme, in the kit's registry and in the theme file.
inline constexpr std::string_view app_theme_name = "Vorlamen";

// The design's own colours, which the kit's theme has no slot for. A global, installed by
// `register_app_theme` from the theme file's keys of the same names ("card", "subtle.foreground",
// …, "kind.account").
struct Palette {
    QColor card;
    QColor subtle_foreground;
    QColor disabled_foreground;
    QColor error;
    QColor key;
    QColor key_hover;
    QColor key_active;
    QColor key_foreground;
    QColor key_mark;
    QColor attention_border;
    QColor attention_ring;
    QColor frame_border;
    QColor tile;
    QColor kind_login;
    QColor kind_secure_note;
    QColor kind_credit_card;
    QColor kind_identity;
    QColor kind_api_key;
    QColor kind_wifi;
    QColor kind_account;
};

// The colour of `key` in `colors`. Fails with "the theme has no <key> color" when missing and
// "<key> is not a color: <text>" (the parser's reason as cause) when it does not parse.
[[nodiscard]] std::expected<QColor, DesignError> read_palette_color(
    const std::map<std::string, std::string, std::less<>>& colors, std::string_view key);

// Applies the kit theme named "Vorlamen" from the kit's registry and installs the `Palette`
// read from `theme_text` (the theme file). Main thread. When a `Palette` exists and the kit
// theme is dark it succeeds at once and changes nothing. Fails with "the theme file names the
// Vorlamen theme" when the registry has no such theme (nothing changes), with the reader's
// error, with "the theme file has no theme named Vorlamen", or with `read_palette_color`'s
// first error; after a failure past the registry lookup the kit theme stays applied and no
// `Palette` is installed.
[[nodiscard]] std::expected<void, DesignError> register_app_theme(framework::AppContext& context,
                                                                  std::string_view theme_text);

// As above with the theme file built into the program.
[[nodiscard]] std::expected<void, DesignError> register_app_theme(framework::AppContext& context);

// The installed `Palette`. Drawing before one exists is a programming error: stops the program.
[[nodiscard]] const Palette& palette(const framework::AppGlobals& globals);

}  // namespace vorlamen::design::palette
