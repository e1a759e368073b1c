#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/item/record_keys.h"
#include "vault/item/totp_record.h"

namespace vorlamen::vault {

// A WebAuthn credential kept with a login.
struct Passkey {
    SecretBytes credential_id;
    SecretString rp_id;
    SecretBytes user_handle;
    SecretString user_name;
    SecretString user_display_name;
    SecretBytes private_key;  // PKCS#8 DER of the P-256 key
    std::uint32_t sign_count = 0;
    std::int64_t created_at = 0;

    static constexpr std::array<std::string_view, 8> field_keys{
        "credential_id",     "rp_id",       "user_handle", "user_name",
        "user_display_name", "private_key", "sign_count",  "created_at"};
    static constexpr std::size_t field_count = field_keys.size();
    [[nodiscard]] static constexpr std::size_t field_index(std::string_view key) noexcept {
        return field_index_in(field_keys, key);
    }
    [[nodiscard]] static std::size_t field_index(ByteView key) noexcept {
        return field_index_in(field_keys, key);
    }

    // Wipes the six buffers and sets sign_count to 0; created_at stays.
    void zeroize() noexcept;

    friend bool operator==(const Passkey&, const Passkey&) = default;
};

// A record of signing in to the site through another identity provider.
struct SignIn {
    SecretString provider;
    SecretString account;

    static constexpr std::array<std::string_view, 2> field_keys{"provider", "account"};

    void zeroize() noexcept;
    friend bool operator==(const SignIn&, const SignIn&) = default;
};

// One entry of a login's password history.
struct PreviousPassword {
    SecretString password;
    std::int64_t replaced_at = 0;

    static constexpr std::array<std::string_view, 2> field_keys{"password", "replaced_at"};

    void zeroize() noexcept;
    friend bool operator==(const PreviousPassword&, const PreviousPassword&) = default;
};

// Never renumber.
enum class PasswordStyle : std::uint8_t { Random = 0, EasyToType = 1 };
inline constexpr std::array<std::string_view, 2> password_style_names{"random", "easy_to_type"};
static_assert(password_style_names.size() == std::size_t(PasswordStyle::EasyToType) + 1);
[[nodiscard]] constexpr std::string_view password_style_name(PasswordStyle style) noexcept {
    return password_style_names[std::to_underlying(style)];
}

// The password generator settings kept with a login. Nothing of it is secret. The defaults are
// those a stored recipe takes for absent keys.
struct PasswordRecipe {
    PasswordStyle style = PasswordStyle::Random;
    std::uint64_t length = 20;
    bool lowercase = true;
    bool uppercase = true;
    bool digits = true;
    bool symbols = true;
    bool avoid_ambiguous = false;
    std::string excluded;

    static constexpr std::array<std::string_view, 8> field_keys{
        "style",  "length",  "lowercase",       "uppercase",
        "digits", "symbols", "avoid_ambiguous", "excluded"};
    static constexpr std::size_t field_count = field_keys.size();
    [[nodiscard]] static constexpr std::size_t field_index(std::string_view key) noexcept {
        return field_index_in(field_keys, key);
    }
    [[nodiscard]] static std::size_t field_index(ByteView key) noexcept {
        return field_index_in(field_keys, key);
    }

    friend bool operator==(const PasswordRecipe&, const PasswordRecipe&) = default;
};

// Content kind "login".
struct Login {
    SecretString username;
    SecretString password;
    std::vector<SecretString> urls;
    std::optional<TotpRecord> totp;
    std::vector<Passkey> passkeys;
    std::vector<SignIn> sign_ins;
    std::vector<PreviousPassword> previous_passwords;
    std::optional<PasswordRecipe> password_recipe;

    static constexpr std::array<std::string_view, 8> field_keys{
        "username", "password",           "urls",           "totp", "passkeys",
        "sign_ins", "previous_passwords", "password_recipe"};
    static constexpr std::size_t field_count = field_keys.size();
    [[nodiscard]] static constexpr std::size_t field_index(std::string_view key) noexcept {
        return field_index_in(field_keys, key);
    }
    [[nodiscard]] static std::size_t field_index(ByteView key) noexcept {
        return field_index_in(field_keys, key);
    }

    // Wipes every text, URL, passkey, sign-in and previous password, empties the lists and makes
    // totp absent; the recipe stays.
    void zeroize() noexcept;

    friend bool operator==(const Login&, const Login&) = default;
};

}  // namespace vorlamen::vault
