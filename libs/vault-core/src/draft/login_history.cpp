#include <iterator>

#include "vault/item/login.h"

namespace vorlamen::vault {

void Login::set_password(SecretString new_password, std::int64_t time) {
    if (new_password.view() == password.view()) {
        new_password.clear();
        return;
    }
    SecretString old = std::move(password);
    password = std::move(new_password);
    if (old.empty()) {
        return;
    }
    previous_passwords.insert(previous_passwords.begin(), PreviousPassword{std::move(old), time});
    if (previous_passwords.size() > max_previous_passwords) {
        for (auto it = previous_passwords.begin() + max_previous_passwords;
             it != previous_passwords.end(); ++it) {
            it->zeroize();
        }
        previous_passwords.erase(previous_passwords.begin() + max_previous_passwords,
                                 previous_passwords.end());
    }
}

}  // namespace vorlamen::vault
