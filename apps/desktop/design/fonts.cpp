/*
 * Adds the built-in fonts to Qt's font database from memory, once per process after a success.
 */
#include "design/fonts.h"

#include <QFontDatabase>

#include "design/app_assets.h"

namespace vorlamen::design {

std::expected<void, std::string> load_app_fonts() {
    static bool loaded = false;
    if (loaded) {
        return {};
    }
    for (std::string_view file : font_files) {
        const QByteArray bytes = builtin_resource(file);
        if (bytes.isEmpty()) {
            return std::unexpected("the program holds no " + std::string(file));
        }
        if (QFontDatabase::addApplicationFontFromData(bytes) < 0) {
            return std::unexpected("the font database refused " + std::string(file));
        }
    }
    // Set only when every file went in, so a call after a failure starts again from the first
    // file.
    loaded = true;
    return {};
}

}  // namespace vorlamen::design
