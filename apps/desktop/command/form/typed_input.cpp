/*
 * Runs one user edit through `typed_replacement` and writes any result back, translating the caret
 * from UTF-16 units to UTF-8 bytes and back: after "é" it is 1 in the input and 2 for the rule.
 */
#include "command/form/typed_input.h"

#include "command/form/caret.h"
#include "command/form/model/typed_replacement.h"
#include "vault/base/secret.h"

namespace vorlamen::command::form {

std::optional<std::string> reshape_typed_input(QLineEdit& input, vault::FieldId field,
                                               std::string_view phone_region,
                                               std::string_view card_number) {
    const QString shown = input.text();
    const std::size_t caret = utf8_caret(shown, input.cursorPosition());
    QByteArray typed = shown.toUtf8();
    auto replacement = typed_replacement(field, {typed.constData(), std::size_t(typed.size())},
                                         caret, phone_region, card_number);
    // Must follow the call above, which reads this buffer through a view.
    typed.fill('\0');
    if (replacement.text) {
        const auto text = replacement.text->view();
        input.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        if (replacement.caret) {
            // After `setText`, which moves the cursor to the end.
            input.setCursorPosition(static_cast<int>(utf16_caret(text, *replacement.caret)));
        }
    }
    return std::move(replacement.region);
}

}  // namespace vorlamen::command::form
