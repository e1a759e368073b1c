/*
 * Turns read errors into text in two forms: a plain sentence and a struct-like dump that also
 * names the kind. Both add the position only when line and column are both set, so an error
 * without a full position still gives well-formed text.
 */
#include "vault/base/read_error.h"

namespace vorlamen::vault {

const char* read_error_kind_name(ReadErrorKind kind) noexcept {
    switch (kind) {
        case ReadErrorKind::MissingField:
            return "MissingField";
        case ReadErrorKind::DuplicateField:
            return "DuplicateField";
        case ReadErrorKind::WrongType:
            return "WrongType";
        case ReadErrorKind::OutOfRange:
            return "OutOfRange";
        case ReadErrorKind::WrongLength:
            return "WrongLength";
        case ReadErrorKind::UnlistedName:
            return "UnlistedName";
        case ReadErrorKind::WrongShape:
            return "WrongShape";
        case ReadErrorKind::BadTextForm:
            return "BadTextForm";
        case ReadErrorKind::ValueCheck:
            return "ValueCheck";
        case ReadErrorKind::SyntaxError:
            return "SyntaxError";
        case ReadErrorKind::TrailingText:
            return "TrailingText";
        case ReadErrorKind::TooDeep:
            return "TooDeep";
    }
    // Reached only by a value outside the cases above; with no default label, compilers can warn
    // when a new kind is not handled.
    return "ReadError";
}

std::string ReadError::text() const {
    std::string out = message;
    if (line && column) {
        out += " at line " + std::to_string(*line) + " column " + std::to_string(*column);
    }
    return out;
}

std::string ReadError::debug() const {
    std::string out = "ReadError { kind: ";
    out += read_error_kind_name(kind);
    out += ", message: \"" + message + "\"";
    if (line && column) {
        out += ", line: " + std::to_string(*line) + ", column: " + std::to_string(*column);
    }
    out += " }";
    return out;
}

}  // namespace vorlamen::vault
