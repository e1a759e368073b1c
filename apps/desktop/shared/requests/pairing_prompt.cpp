/*
 * Carries one pairing request through the globals: it is stored whole, turned into display texts
 * when the prompt is drawn, and taken out when the user answers. The answer leaves by request
 * number through the installed answerer.
 */
#include "shared/requests/pairing_prompt.h"

#include <unicode/uchar.h>

#include "base/i18n/translate.h"

namespace vorlamen::command {

namespace {

// Text without any code points never enters the loop, so an empty name counts as blank too.
bool blank(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if (u_isUWhiteSpace(static_cast<UChar32>(c)) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void set_shown_pairing_prompt(framework::AppContext& context, std::optional<PairingPrompt> prompt) {
    context.globals().set(ShownPairingPrompt{std::move(prompt)});
}

QString split_pairing_code(const std::string& code) {
    const QList<uint> points =
        QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())).toUcs4();
    // Rounding up gives the odd code point to the first half: 5 points give (5 + 1) / 2 = 3, so
    // the halves hold 3 and 2. An empty code gives 0 and 0, leaving just the space.
    const qsizetype first = (points.size() + 1) / 2;
    const auto part = [&points](qsizetype from, qsizetype count) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.data()) + from, count);
    };
    return part(0, first) + QLatin1Char(' ') + part(first, points.size() - first);
}

std::optional<PendingPairingText> pending_pairing_text(const framework::AppGlobals& globals) {
    const ShownPairingPrompt* shown = globals.find<ShownPairingPrompt>();
    if (shown == nullptr || !shown->prompt) {
        return std::nullopt;
    }
    const PairingPrompt& prompt = *shown->prompt;
    QString browser =
        QString::fromUtf8(prompt.client.data(), static_cast<qsizetype>(prompt.client.size()));
    if (blank(browser)) {
        browser = QString::fromStdString(i18n::translate("pairing.unknownBrowser"));
    }
    return PendingPairingText{split_pairing_code(prompt.code), std::move(browser)};
}

void answer_shown_pairing(framework::AppContext& context, bool accept) {
    framework::AppGlobals& globals = context.globals();
    const ShownPairingPrompt* shown = globals.find<ShownPairingPrompt>();
    const PairingAnswerer* answerer = globals.find<PairingAnswerer>();
    if (shown == nullptr || !shown->prompt || answerer == nullptr || answerer->answers == nullptr) {
        return;
    }
    const std::uint32_t request = shown->prompt->request_id;
    PairingAnswers* answers = answerer->answers;
    // The number and the answerer are read out before this, since setting the global replaces the
    // record `shown` points to. Clearing first also means that an answerer calling back into this
    // function finds no request to answer twice.
    globals.set(ShownPairingPrompt{});
    answers->answer_pairing(request, accept);
}

}  // namespace vorlamen::command
