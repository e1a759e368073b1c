#include "account/joining/sign_in.h"

namespace vorlamen::account::joining {

std::expected<vault::VaultStore, sync::AccountErrorKind> sign_in(sync::AccountService&,
                                                                 std::string_view,
                                                                 vault::SecretString,
                                                                 vault::SecretBytes) {
    return std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Internal{}));
}

}  // namespace vorlamen::account::joining
