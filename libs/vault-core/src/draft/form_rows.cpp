/*
 * Lists the form rows for each kind of item, in a fixed order, with identities having separate
 * lists for companies and people.
 */
#include "vault/draft/form_rows.h"

#include <initializer_list>

namespace vorlamen::vault {

namespace {

// The numbers are cast to FormRow unchecked, so they must follow that enum: renumbering it changes
// the forms without a compile error.
std::vector<FormRow> rows(std::initializer_list<std::uint8_t> numbers) {
    std::vector<FormRow> list;
    list.reserve(numbers.size());
    for (const std::uint8_t n : numbers) {
        list.push_back(static_cast<FormRow>(n));
    }
    return list;
}

}  // namespace

std::vector<FormRow> rows_of_kind(ContentKind kind, IdentityEntity entity) {
    switch (kind) {
        case ContentKind::Login:
            return rows({0, 1, 2, 34, 35, 36, 37});
        case ContentKind::CreditCard:
            return rows({4, 5, 6, 7, 8, 9, 37});
        case ContentKind::Identity:
            if (entity == IdentityEntity::Company) {
                return rows({32, 23, 24, 16, 25, 31, 13, 14, 17, 18, 19, 20, 21, 22, 37});
            }
            return rows({32, 31, 13, 14, 16, 15, 17, 18, 19, 20, 21, 22, 37});
        case ContentKind::ApiKey:
            return rows({26, 27, 28, 29, 37});
        case ContentKind::Wifi:
            return rows({30, 1, 33, 37});
        case ContentKind::SecureNote:
        case ContentKind::Account:
            break;
    }
    // Secure notes, accounts and unknown kinds get just the row that ends every other list.
    return rows({37});
}

}  // namespace vorlamen::vault
