/*
 * Wipes the record types an item can hold, and gives ItemContent its deep copy, identity access,
 * wiping and equality over a variant. Identity is the one alternative held through a unique_ptr,
 * so each of these operations treats it apart from the records held by value and allows for a null
 * pointer.
 */
#include "vault/item/item_content.h"

#include <memory>
#include <variant>

namespace vorlamen::vault {

void Passkey::zeroize() noexcept {
    credential_id.clear();
    rp_id.clear();
    user_handle.clear();
    user_name.clear();
    user_display_name.clear();
    private_key.clear();
    sign_count = 0;
}

void SignIn::zeroize() noexcept {
    provider.clear();
    account.clear();
}

void PreviousPassword::zeroize() noexcept {
    password.clear();
}

void Login::zeroize() noexcept {
    username.clear();
    password.clear();
    // Element destructors wipe their buffers; the explicit wipes first cover any element a
    // caller still reaches through a moved-out list.
    for (auto& url : urls) {
        url.clear();
    }
    urls.clear();
    totp.reset();
    for (auto& passkey : passkeys) {
        passkey.zeroize();
    }
    passkeys.clear();
    for (auto& sign_in : sign_ins) {
        sign_in.zeroize();
    }
    sign_ins.clear();
    for (auto& previous : previous_passwords) {
        previous.zeroize();
    }
    previous_passwords.clear();
}

void CreditCard::zeroize() noexcept {
    issuer.clear();
    cardholder_name.clear();
    number.clear();
    expiry.reset();
    security_code.clear();
    pin.clear();
}

void Address::zeroize() noexcept {
    line1.clear();
    line2.clear();
    city.clear();
    region.clear();
    postal_code.clear();
    country.clear();
}

void Identity::zeroize() noexcept {
    first_name.clear();
    middle_name.clear();
    last_name.clear();
    email.clear();
    phone.clear();
    company.clear();
    tax_id.clear();
    address.zeroize();
    legal_name.clear();
    trade_name.clear();
    state_registration.clear();
    avatar.reset();
}

void ApiKey::zeroize() noexcept {
    key_id.clear();
    secret.clear();
    host.clear();
}

void AccountCode::zeroize() noexcept {
    email.clear();
    code.clear();
}

void Wifi::zeroize() noexcept {
    ssid.clear();
    password.clear();
}

namespace {

using ContentVariant = std::variant<Login, SecureNote, CreditCard, std::unique_ptr<Identity>,
                                    ApiKey, AccountCode, Wifi>;

// The variant itself is not copyable because of its unique_ptr, so the held alternative is copied
// by hand. A null identity stays null but keeps its index, and with it the content's kind.
ContentVariant deep_copy(const ContentVariant& value) {
    if (const auto* identity = std::get_if<std::unique_ptr<Identity>>(&value)) {
        // Index 3 is the place of the Identity pointer in ContentVariant, counting Login as 0;
        // reordering the alternatives means changing it here too.
        return ContentVariant(std::in_place_index<3>,
                              *identity ? std::make_unique<Identity>(**identity) : nullptr);
    }
    return std::visit(
        [](const auto& record) -> ContentVariant {
            using T = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<T, std::unique_ptr<Identity>>) {
                // The visitor is compiled for every alternative, so this branch has to exist
                // although the return above keeps it from running.
                return ContentVariant();  // handled above
            } else {
                return ContentVariant(record);
            }
        },
        value);
}

}  // namespace

ItemContent::ItemContent(const ItemContent& other) : value_(deep_copy(other.value_)) {}

ItemContent& ItemContent::operator=(const ItemContent& other) {
    if (this != &other) {
        // The copy is complete before value_ is replaced, so an allocation that throws leaves the
        // old content in place.
        value_ = deep_copy(other.value_);
    }
    return *this;
}

// Null has two meanings here: another kind is held, or the identity pointer itself is empty.
Identity* ItemContent::identity() noexcept {
    auto* held = std::get_if<std::unique_ptr<Identity>>(&value_);
    return held ? held->get() : nullptr;
}

const Identity* ItemContent::identity() const noexcept {
    const auto* held = std::get_if<std::unique_ptr<Identity>>(&value_);
    return held ? held->get() : nullptr;
}

void ItemContent::zeroize() noexcept {
    std::visit(
        [](auto& record) {
            using T = std::decay_t<decltype(record)>;
            // The alternative stays in place, so the kind is the same after wiping. A secure note
            // is skipped as it has no wipe of its own.
            if constexpr (std::is_same_v<T, std::unique_ptr<Identity>>) {
                if (record) {
                    record->zeroize();
                }
            } else if constexpr (!std::is_same_v<T, SecureNote>) {
                record.zeroize();
            }
        },
        value_);
}

bool operator==(const ItemContent& a, const ItemContent& b) noexcept {
    if (a.value_.index() != b.value_.index()) {
        return false;
    }
    // The variant's own comparison would compare the unique_ptr addresses, making two equal
    // identities at different addresses unequal. Two null pointers are equal; null and non-null
    // are not.
    if (a.kind() == ContentKind::Identity) {
        const Identity* x = a.identity();
        const Identity* y = b.identity();
        return x == y || (x != nullptr && y != nullptr && *x == *y);
    }
    return a.value_ == b.value_;
}

}  // namespace vorlamen::vault
