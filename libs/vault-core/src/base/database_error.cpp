/*
 * Renders a database error as text in two forms, both switching on `kind`: a plain message, and a
 * debug form that names the case and shows the code for SQLite failures only.
 */
#include "vault/base/database_error.h"

namespace vorlamen::vault {

std::string DatabaseError::text() const {
    switch (kind) {
        case Kind::Sqlite:
            return message;
        case Kind::MissingRow:
            return "query returned no rows";
        case Kind::WrongColumnType:
            return "invalid column type for " + message;
        case Kind::IntegerOutOfRange:
            return "integer out of range in " + message;
    }
    // Reached only when `kind` holds none of the values listed above, since each case returns.
    return message;
}

std::string DatabaseError::debug() const {
    switch (kind) {
        case Kind::Sqlite:
            return "SqliteFailure { code: " + std::to_string(code) + ", message: \"" + message +
                   "\" }";
        case Kind::MissingRow:
            return "QueryReturnedNoRows";
        case Kind::WrongColumnType:
            return "InvalidColumnType(\"" + message + "\")";
        case Kind::IntegerOutOfRange:
            return "IntegralValueOutOfRange(\"" + message + "\")";
    }
    return "DatabaseError";
}

}  // namespace vorlamen::vault
