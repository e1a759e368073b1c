/*
 * Switches the language of the running UI in a fixed order: first the lookup locale, then Qt's own
 * translator, and last the event that makes windows fetch their texts again. The installed
 * translator lives in a function-local static, since Qt keeps only a pointer to it.
 */
#include "base/i18n/ui_language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

#include "base/i18n/locale.h"
#include "base/i18n/translate.h"

namespace vorlamen::i18n {
namespace {

// The installed Qt translation; main thread only.
std::unique_ptr<QTranslator>& qt_translator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

void apply_ui_language(std::string_view locale) {
    set_current_locale(locale);
    auto& translator = qt_translator();
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    if (locale_is_portuguese(locale)) {
        auto loaded = std::make_unique<QTranslator>();
        if (loaded->load(QStringLiteral("qtbase_pt_BR"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // Installing does not transfer ownership, so the object moves into the static and
            // outlives this call.
            QCoreApplication::installTranslator(loaded.get());
            translator = std::move(loaded);
        }
    }
    if (auto* app = QCoreApplication::instance()) {
        // The event queue takes ownership of the event and deletes it after delivery.
        QCoreApplication::postEvent(app, new QEvent(QEvent::LanguageChange));
    }
}

}  // namespace vorlamen::i18n
