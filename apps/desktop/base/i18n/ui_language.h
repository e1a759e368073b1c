#pragma once

#include <string_view>

namespace vorlamen::i18n {

// Switches the UI to `locale` ("pt-BR" or "en"): sets the current locale of the lookup, installs
// Qt's own "qtbase" translation for Portuguese (or removes it for English; a missing translation
// file leaves Qt's texts in English), and posts `QEvent::LanguageChange` to the application so
// that every window renders its texts again. Main thread, with the application created.
void apply_ui_language(std::string_view locale);

}  // namespace vorlamen::i18n
