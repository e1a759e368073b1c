#include "design/start_up.h"

#include "design/app_assets.h"
#include "design/fonts.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "platform/log.h"

namespace vorlamen::design {

void start_design(framework::AppContext& context, std::string_view theme_text) {
    if (auto fonts = load_app_fonts(); !fonts) {
        platform::fatal(fonts_failure, fonts.error());
    }
    auto themes = kit::read_theme_set(theme_text);
    if (!themes) {
        platform::fatal(theme_failure, themes.error());
    }
    kit::ThemeRegistry registry;
    if (const kit::ThemeRegistry* existing = context.globals().find<kit::ThemeRegistry>()) {
        registry = *existing;
    }
    for (kit::KitTheme& theme : *themes) {
        registry.add(std::move(theme));
    }
    context.globals().set(std::move(registry));
    if (auto registered = palette::register_app_theme(context, theme_text); !registered) {
        platform::fatal(theme_failure, describe(registered.error()));
    }
}

void start_design(framework::AppContext& context) {
    const QByteArray text = builtin_theme_text();
    start_design(context,
                 std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

}  // namespace vorlamen::design
