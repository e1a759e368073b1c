#pragma once

// Frames of the item's records; each writes its record into the slot it is given when complete.

#include <memory>
#include <optional>
#include <vector>

#include "machine.h"
#include "vault/item/custom_field.h"
#include "vault/item/item.h"
#include "vault/item/item_content.h"
#include "vault/item/login.h"
#include "vault/item/site_icon.h"
#include "vault/item/totp_record.h"
#include "vault/item_reader/stored_content.h"

namespace vorlamen::vault::reader {

std::unique_ptr<Frame> make_item_frame(Item& out);
std::unique_ptr<Frame> make_content_frame(ItemContent& out);
std::unique_ptr<Frame> make_custom_fields_frame(std::vector<CustomField>& out);
std::unique_ptr<Frame> make_site_icon_frame(SiteIcon& out);

// Kind records, fed with the held entries of one content.
std::unique_ptr<Frame> make_login_frame(Login& out);
std::unique_ptr<Frame> make_credit_card_frame(CreditCard& out);
std::unique_ptr<Frame> make_identity_frame(Identity& out);
std::unique_ptr<Frame> make_api_key_frame(ApiKey& out);
std::unique_ptr<Frame> make_stored_sign_in_frame(StoredSignIn& out);
std::unique_ptr<Frame> make_account_code_frame(AccountCode& out);
std::unique_ptr<Frame> make_wifi_frame(Wifi& out);

// Records inside the kinds.
std::unique_ptr<Frame> make_address_frame(Address& out);
std::unique_ptr<Frame> make_avatar_frame(std::optional<Avatar>& out);
std::unique_ptr<Frame> make_expiry_frame(std::optional<CardExpiry>& out);
std::unique_ptr<Frame> make_totp_frame(std::optional<TotpRecord>& out);
std::unique_ptr<Frame> make_passkeys_frame(std::vector<Passkey>& out);
std::unique_ptr<Frame> make_sign_ins_frame(std::vector<SignIn>& out);
std::unique_ptr<Frame> make_previous_passwords_frame(std::vector<PreviousPassword>& out);
std::unique_ptr<Frame> make_recipe_frame(std::optional<PasswordRecipe>& out);

// Reads `value` with `root` on a machine of its own (the tree source) and passes a failure on to
// `outer`. True when the record was read.
bool run_nested(Machine& outer, std::unique_ptr<Frame> root, JsonValue&& value);

// Pushes `frame` for an array or object opening, else fails as a wrong type naming `expected`.
bool push_container(Machine& machine, Event& event, std::string_view key, std::string_view expected,
                    std::unique_ptr<Frame> frame);

// The value of a scalar event as a held value (texts moved).
JsonValue scalar_value(Event& event);

}  // namespace vorlamen::vault::reader
