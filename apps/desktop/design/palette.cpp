/*
 * Installs the design's colours as a global and hands them out to views. Registration applies the
 * kit theme from the registry, reads the theme text into a local palette, publishes that palette
 * once every key has parsed, and then asks the windows to repaint. Views fetch the result through
 * `palette()`, so registration has to succeed before a view that needs these colours is built or
 * painted.
 */
#include "design/palette.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <array>
#include <utility>

#include "design/app_assets.h"
#include "design/kit/theme_set.h"
#include "design/theme_file.h"
#include "platform/log.h"

namespace vorlamen::design::palette {

namespace {

// The fields in the order they are read, with their theme keys.
constexpr std::array<std::pair<QColor Palette::*, std::string_view>, 20> palette_keys{{
    {&Palette::card, "card"},
    {&Palette::subtle_foreground, "subtle.foreground"},
    {&Palette::disabled_foreground, "disabled.foreground"},
    {&Palette::error, "error"},
    {&Palette::key, "key"},
    {&Palette::key_hover, "key.hover"},
    {&Palette::key_active, "key.active"},
    {&Palette::key_foreground, "key.foreground"},
    {&Palette::key_mark, "key.mark"},
    {&Palette::attention_border, "attention.border"},
    {&Palette::attention_ring, "attention.ring"},
    {&Palette::frame_border, "frame.border"},
    {&Palette::tile, "tile"},
    {&Palette::kind_login, "kind.login"},
    {&Palette::kind_secure_note, "kind.secure_note"},
    {&Palette::kind_credit_card, "kind.credit_card"},
    {&Palette::kind_identity, "kind.identity"},
    {&Palette::kind_api_key, "kind.api_key"},
    {&Palette::kind_wifi, "kind.wifi"},
    {&Palette::kind_account, "kind.account"},
}};

void repaint_all() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // update() only schedules the painting, so repeated calls within one turn of the event
        // loop are merged.
        widget->update();
    }
}

}  // namespace

std::expected<QColor, DesignError> read_palette_color(
    const std::map<std::string, std::string, std::less<>>& colors, std::string_view key) {
    // The map's transparent std::less<> lets the string_view be looked up without building a
    // std::string.
    auto found = colors.find(key);
    if (found == colors.end()) {
        return std::unexpected(DesignError{"the theme has no " + std::string(key) + " color", {}});
    }
    auto color = kit::parse_theme_color(found->second);
    if (!color) {
        return std::unexpected(
            DesignError{std::string(key) + " is not a color: " + found->second, color.error()});
    }
    return *color;
}

std::expected<void, DesignError> register_app_theme(framework::AppContext& context,
                                                    std::string_view theme_text) {
    framework::AppGlobals& globals = context.globals();
    const kit::ActiveKitTheme* active = globals.find<kit::ActiveKitTheme>();
    // Both conditions count: a palette alongside a kit theme that is not dark goes through the
    // whole registration again, and so does a call after a failed first one, which left no
    // palette.
    if (globals.find<Palette>() != nullptr && active != nullptr && active->theme.dark) {
        return {};
    }
    const kit::ThemeRegistry* registry = globals.find<kit::ThemeRegistry>();
    // A missing registry is treated like a registry without the theme.
    const kit::KitTheme* theme = registry == nullptr ? nullptr : registry->find(app_theme_name);
    if (theme == nullptr) {
        return std::unexpected(
            DesignError{"the theme file names the " + std::string(app_theme_name) + " theme", {}});
    }
    // Works on a copy, so forcing `dark` on leaves the registry's entry as it was.
    kit::KitTheme applied = *theme;
    applied.dark = true;
    kit::apply_kit_theme(globals, applied);

    auto file = read_theme_file(theme_text);
    if (!file) {
        return std::unexpected(DesignError{file.error(), {}});
    }
    auto entry = std::ranges::find(file->themes, app_theme_name, &ThemeEntry::name);
    if (entry == file->themes.end()) {
        return std::unexpected(
            DesignError{"the theme file has no theme named " + std::string(app_theme_name), {}});
    }
    Palette palette;
    // Each row pairs a member pointer with its key, so "subtle.foreground" lands in
    // `subtle_foreground`. If the fifth key fails, the four colours already read are dropped with
    // the local palette. A new colour needs a field in `Palette`, a row in `palette_keys` and a
    // larger array size; without the row its field stays an invalid QColor.
    for (const auto& [field, key] : palette_keys) {
        auto color = read_palette_color(entry->colors, key);
        if (!color) {
            return std::unexpected(std::move(color.error()));
        }
        palette.*field = *color;
    }
    globals.set(std::move(palette));
    repaint_all();
    return {};
}

std::expected<void, DesignError> register_app_theme(framework::AppContext& context) {
    // Held in a local because the string_view below points into its bytes and needs them until the
    // call returns.
    const QByteArray text = builtin_theme_text();
    return register_app_theme(context, std::string_view(text.constData(), text.size()));
}

const Palette& palette(const framework::AppGlobals& globals) {
    const Palette* found = globals.find<Palette>();
    if (found == nullptr) {
        // The dereference below relies on this call not returning.
        platform::fatal("a view drew before the palette was installed",
                        "register_app_theme runs at start-up before any window");
    }
    return *found;
}

}  // namespace vorlamen::design::palette
