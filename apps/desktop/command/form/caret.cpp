/*
 * Converts caret offsets by encoding or decoding the text before the caret and measuring the
 * result.
 */
#include "command/form/caret.h"

#include <algorithm>

#include "command/form/model/typed_replacement.h"

namespace vorlamen::command::form {

std::size_t utf8_caret(const QString& text, qsizetype position) {
    qsizetype at = std::clamp<qsizetype>(position, 0, text.size());
    // With one surrogate pair as the text, position 1 falls between the halves and becomes 0.
    if (at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate()) {
        --at;
    }
    return static_cast<std::size_t>(text.first(at).toUtf8().size());
}

qsizetype utf16_caret(std::string_view utf8, std::size_t offset) {
    const std::size_t at = code_point_boundary(utf8, offset);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(at)).size();
}

}  // namespace vorlamen::command::form
