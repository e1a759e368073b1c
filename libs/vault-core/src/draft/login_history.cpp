/*
 * Replaces a login's password and keeps the old one at the front of a bounded history, newest
 * first. An unchanged password or an empty old one adds no entry.
 */
#include "vault/draft/login_history.h"

#include <iterator>

namespace vorlamen::vault {

void replace_password(Login& login, SecretString new_password, std::int64_t time) {
    if (new_password.view() == login.password.view()) {
        new_password.clear();
        return;
    }
    SecretString old = std::move(login.password);
    login.password = std::move(new_password);
    if (old.empty()) {
        return;
    }
    auto& previous = login.previous_passwords;
    previous.insert(previous.begin(), PreviousPassword{std::move(old), time});
    if (previous.size() > max_previous_passwords) {
        // Surplus entries are wiped explicitly before erase, so the wipe does not hang on their
        // destructors.
        for (auto it = previous.begin() + max_previous_passwords; it != previous.end(); ++it) {
            it->zeroize();
        }
        previous.erase(previous.begin() + max_previous_passwords, previous.end());
    }
}

}  // namespace vorlamen::vault
