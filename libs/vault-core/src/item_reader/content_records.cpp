// The records of the content kinds and the records inside them. They always read held entries,
// fed by the tree source, so surplus array values are a wrong length here.

#include <utility>

#include "records.h"
#include "vault/item_reader/item_reader.h"

namespace vorlamen::vault::reader {
namespace {

// Turns field indexes into the bit mask handed to RecordFrame: {0, 1} gives 1 + 2 = 3, and {0, 1,
// 2, 5, 7} gives 1 + 2 + 4 + 32 + 128 = 167. A repeated index changes nothing, since the bits are
// ORed. With a 32-bit unsigned, an index must stay below 32, as a larger shift is undefined.
constexpr std::uint32_t bits(std::initializer_list<std::size_t> fields) {
    std::uint32_t mask = 0;
    for (const std::size_t field : fields) {
        mask |= 1U << field;
    }
    return mask;
}

// Deduces N from the name table, so the length given to take_enum cannot drift from the array. The
// result is a position in that table, which the frames later cast to an enum; the table order
// therefore has to follow the enumerator values. The `true` is the argument that read_enum calls
// empty_object_too.
template <std::size_t N>
bool take_name(Machine& machine, Event& event, std::string_view what,
               const std::array<std::string_view, N>& names, std::uint8_t& out) {
    return take_enum(machine, event, what, names.data(), N, true, out);
}

// --- kinds -------------------------------------------------------------------------------------

class LoginFrame final : public RecordFrame {
  public:
    // The frame keeps a reference to the caller's Login, which must outlive it. The mask is 0
    // here, so no field is marked.
    explicit LoginFrame(Login& out) noexcept
        : RecordFrame("a login", Login::field_keys.data(), Login::field_count, 0), out_(out) {}

  private:
    // The index is a position in Login::field_keys, so reordering those keys without reordering
    // these cases would send values to the wrong members. key(field) passes the key's own name on
    // to the helpers.
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_text(machine, event, key(field), login_.username);
                return;
            case 1:
                take_text(machine, event, key(field), login_.password);
                return;
            case 2:
                // The child frame receives a reference to a member of login_, and fills it after
                // this call has returned. That is why login_ is a member of the frame and is not
                // moved from before finish.
                push_container(machine, event, key(field), "a list",
                               make_text_list_frame(login_.urls, key(field)));
                return;
            case 3:
                // A null pushes no frame and leaves the optional as it was, which is empty unless
                // something filled it before. The list fields have no such test, so there a null
                // goes on to push_container.
                if (event.type != EventType::Null) {
                    push_container(machine, event, key(field), "a one-time code record",
                                   make_totp_frame(login_.totp));
                }
                return;
            case 4:
                push_container(machine, event, key(field), "a list",
                               make_passkeys_frame(login_.passkeys));
                return;
            case 5:
                push_container(machine, event, key(field), "a list",
                               make_sign_ins_frame(login_.sign_ins));
                return;
            case 6:
                push_container(machine, event, key(field), "a list",
                               make_previous_passwords_frame(login_.previous_passwords));
                return;
            default:
                // Index 7, the recipe, lands here and treats null as the one-time code does. A new
                // key added after it would also land here until it gets its own case.
                if (event.type != EventType::Null) {
                    push_container(machine, event, key(field), "a password recipe",
                                   make_recipe_frame(login_.password_recipe));
                }
                return;
        }
    }
    // The caller's object is first written here, in one move, so it never shows a half-read login.
    void finish(Machine&) override { out_ = std::move(login_); }

    Login& out_;
    Login login_;
};

// Collects into card_ and hands it over in finish, as LoginFrame does. The expiry is the one
// nested record; the other five fields are texts.
class CreditCardFrame final : public RecordFrame {
  public:
    explicit CreditCardFrame(CreditCard& out) noexcept
        : RecordFrame("a credit card", CreditCard::field_keys.data(), CreditCard::field_count, 0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_text(machine, event, key(field), card_.issuer);
                return;
            case 1:
                take_text(machine, event, key(field), card_.cardholder_name);
                return;
            case 2:
                take_text(machine, event, key(field), card_.number);
                return;
            case 3:
                // A null expiry leaves card_.expiry without a value. Otherwise an ExpiryFrame
                // fills that optional, and it does so while card_ is still held by this frame.
                if (event.type != EventType::Null) {
                    push_container(machine, event, key(field), "a card expiry",
                                   make_expiry_frame(card_.expiry));
                }
                return;
            case 4:
                take_text(machine, event, key(field), card_.security_code);
                return;
            // Index 5, the PIN, is the default case, so a key appended to CreditCard::field_keys
            // would be stored as the PIN unless a case is added for it.
            default:
                take_text(machine, event, key(field), card_.pin);
                return;
        }
    }
    void finish(Machine&) override { out_ = std::move(card_); }

    CreditCard& out_;
    CreditCard card_;
};

// Reads thirteen fields, ten of them plain texts that go through a pointer table instead of
// separate cases. The entity name is kept as an index until finish.
class IdentityFrame final : public RecordFrame {
  public:
    explicit IdentityFrame(Identity& out) noexcept
        : RecordFrame("an identity", Identity::field_keys.data(), Identity::field_count, 0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        // The table is indexed by field, and the null entries at 0, 8 and 12 hold the places of
        // the fields handled by their own cases. Field 9, for example, gives legal_name. Without
        // the null at 8, each later text would be stored one member too early.
        SecretString* texts[] = {nullptr,
                                 &identity_.first_name,
                                 &identity_.middle_name,
                                 &identity_.last_name,
                                 &identity_.email,
                                 &identity_.phone,
                                 &identity_.company,
                                 &identity_.tax_id,
                                 nullptr,
                                 &identity_.legal_name,
                                 &identity_.trade_name,
                                 &identity_.state_registration,
                                 nullptr};
        switch (field) {
            case 0:
                take_name(machine, event, key(field), identity_entity_names, entity_);
                return;
            case 8:
                push_container(machine, event, key(field), "an address",
                               make_address_frame(identity_.address));
                return;
            case 12:
                if (event.type != EventType::Null) {
                    push_container(machine, event, key(field), "an avatar",
                                   make_avatar_frame(identity_.avatar));
                }
                return;
            default:
                // Dereferences the table entry, so an index whose entry is null must have a case
                // above, and an index past 12 would run off the table.
                take_text(machine, event, key(field), *texts[field]);
                return;
        }
    }
    // The cast waits until now because an entity given in object form is read by a frame of its
    // own, after read_field has returned. With no entity read, entity_ is still 0 and the
    // enumerator with value 0 is stored.
    void finish(Machine&) override {
        identity_.entity = static_cast<IdentityEntity>(entity_);
        out_ = std::move(identity_);
    }

    Identity& out_;
    Identity identity_;
    std::uint8_t entity_ = 0;
};

// Three texts and an optional integer. The local copy key_ is a different thing from key(field),
// which gives the field's name.
class ApiKeyFrame final : public RecordFrame {
  public:
    explicit ApiKeyFrame(ApiKey& out) noexcept
        : RecordFrame("an API key", ApiKey::field_keys.data(), ApiKey::field_keys.size(), 0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_text(machine, event, key(field), key_.key_id);
                return;
            case 1:
                take_text(machine, event, key(field), key_.secret);
                return;
            case 2:
                take_text(machine, event, key(field), key_.host);
                return;
            default: {
                // Null clears the expiry, while a number replaces it only if take_signed reports
                // success. The local `at` keeps a refused value out of key_.
                std::int64_t at = 0;
                if (event.type == EventType::Null) {
                    key_.expires_at.reset();
                } else if (take_signed(machine, event, key(field), at)) {
                    key_.expires_at = at;
                }
                return;
            }
        }
    }
    void finish(Machine&) override { out_ = std::move(key_); }

    ApiKey& out_;
    ApiKey key_;
};

// Reads one sign-in that stands as content of its own, with a list of URLs, into a single object.
// SignInFrame below differs: its records have no URLs and are appended to a vector.
class StoredSignInFrame final : public RecordFrame {
  public:
    explicit StoredSignInFrame(StoredSignIn& out) noexcept
        : RecordFrame("a sign-in", StoredSignIn::field_keys.data(), StoredSignIn::field_keys.size(),
                      0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_text(machine, event, key(field), sign_in_.provider);
                return;
            case 1:
                take_text(machine, event, key(field), sign_in_.account);
                return;
            default:
                // The list frame writes straight into sign_in_.urls, so sign_in_ has to stay in
                // place until that list has ended.
                push_container(machine, event, key(field), "a list",
                               make_text_list_frame(sign_in_.urls, key(field)));
                return;
        }
    }
    void finish(Machine&) override { out_ = std::move(sign_in_); }

    StoredSignIn& out_;
    StoredSignIn sign_in_;
};

// With two texts, one test on the index is enough: 0 is the email and anything else is the code. A
// third key would overwrite the code unless this test is widened.
class AccountCodeFrame final : public RecordFrame {
  public:
    explicit AccountCodeFrame(AccountCode& out) noexcept
        : RecordFrame("an account code", AccountCode::field_keys.data(),
                      AccountCode::field_keys.size(), 0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        take_text(machine, event, key(field), field == 0 ? account_.email : account_.code);
    }
    void finish(Machine&) override { out_ = std::move(account_); }

    AccountCode& out_;
    AccountCode account_;
};

// Differs from the other frames in telling an absent security value from one that was read,
// through has_security_.
class WifiFrame final : public RecordFrame {
  public:
    explicit WifiFrame(Wifi& out) noexcept
        : RecordFrame("a Wi-Fi network", Wifi::field_keys.data(), Wifi::field_keys.size(), 0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_text(machine, event, key(field), wifi_.ssid);
                return;
            case 1:
                take_text(machine, event, key(field), wifi_.password);
                return;
            default:
                // Set again on each event for this field, so a null after a name withdraws the
                // name. The flag is needed because security_ starts at 0, which is also a valid
                // table position.
                has_security_ = event.type != EventType::Null;
                if (has_security_) {
                    take_name(machine, event, key(field), wifi_security_names, security_);
                }
                return;
        }
    }
    // Without a security name, wifi_.security keeps the value that Wifi itself starts with. With
    // one, the table position is cast: position 2 becomes the enumerator with value 2. As with the
    // identity's entity, an object form may supply the index only after read_field has returned.
    void finish(Machine&) override {
        if (has_security_) {
            wifi_.security = static_cast<WifiSecurity>(security_);
        }
        out_ = std::move(wifi_);
    }

    Wifi& out_;
    Wifi wifi_;
    bool has_security_ = false;
    std::uint8_t security_ = 0;
};

// --- records inside the kinds ------------------------------------------------------------------

class AddressFrame final : public RecordFrame {
  public:
    explicit AddressFrame(Address& out) noexcept
        : RecordFrame("an address", Address::field_keys.data(), Address::field_count, 0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        // One entry per key, in key order, so field 4 is postal_code. There is no default to catch
        // an extra key: Address::field_count must stay at 6 or the table must grow with it.
        SecretString* texts[] = {&address_.line1,  &address_.line2,       &address_.city,
                                 &address_.region, &address_.postal_code, &address_.country};
        take_text(machine, event, key(field), *texts[field]);
    }
    void finish(Machine&) override { out_ = std::move(address_); }

    Address& out_;
    Address address_;
};

// Fills an optional, which gets a value in finish and not before. An avatar that stops halfway
// thus leaves the owner's optional as it was. Both fields, the media type and the data, are set in
// the mask.
class AvatarFrame final : public RecordFrame {
  public:
    explicit AvatarFrame(std::optional<Avatar>& out) noexcept
        : RecordFrame("an avatar", Avatar::field_keys.data(), Avatar::field_keys.size(),
                      bits({0, 1})),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        if (field == 0) {
            take_text(machine, event, key(field), avatar_.media_type);
        } else {
            // The image content goes through take_bytes, not take_text, because its target is a
            // byte buffer.
            take_bytes(machine, event, key(field), avatar_.data);
        }
    }
    void finish(Machine&) override { out_ = std::move(avatar_); }

    std::optional<Avatar>& out_;
    Avatar avatar_;
};

// Reads month and year as unsigned numbers and marks both in the mask. As with the avatar, the
// optional receives a value only in finish.
class ExpiryFrame final : public RecordFrame {
  public:
    explicit ExpiryFrame(std::optional<CardExpiry>& out) noexcept
        : RecordFrame("a card expiry", CardExpiry::field_keys.data(), CardExpiry::field_keys.size(),
                      bits({0, 1})),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        if (field == 0) {
            take_unsigned(machine, event, key(field), expiry_.month);
        } else {
            take_unsigned(machine, event, key(field), expiry_.year);
        }
    }
    // A plain copy is enough here, where the other frames move their record.
    void finish(Machine&) override { out_ = expiry_; }

    std::optional<CardExpiry>& out_;
    CardExpiry expiry_;
};

// Gathers the four parameters separately, because a TotpRecord comes out of TotpRecord::make
// already checked and is not filled in member by member.
class TotpFrame final : public RecordFrame {
  public:
    explicit TotpFrame(std::optional<TotpRecord>& out) noexcept
        : RecordFrame("a one-time code record", TotpRecord::field_keys.data(),
                      TotpRecord::field_keys.size(), bits({0})),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_bytes(machine, event, key(field), secret_);
                return;
            case 1:
                // Stores a table position, not the enum itself; the cast is made in finish, once
                // an object form has been read as well.
                take_name(machine, event, key(field), totp_algorithm_names, algorithm_);
                return;
            case 2:
                take_unsigned(machine, event, key(field), digits_);
                return;
            default:
                take_unsigned(machine, event, key(field), period_);
                return;
        }
    }
    // Range checks sit in make, so they run once, after the whole record is in. A record with 9
    // digits comes back as BadDigits, the machine fails with the matching error, and out_ gets no
    // value. The secret is moved into make either way, so secret_ must not be used afterwards.
    void finish(Machine& machine) override {
        auto record = TotpRecord::make(std::move(secret_), static_cast<TotpAlgorithm>(algorithm_),
                                       digits_, period_);
        if (!record) {
            machine.fail(totp_parameter_error(record.error()));
            return;
        }
        out_ = std::move(*record);
    }

    std::optional<TotpRecord>& out_;
    SecretBytes secret_;
    // These starting values stand when the record omits the keys: the algorithm at position 0, 6
    // digits and a period of 30 seconds. A record holding just a secret therefore still yields a
    // complete one. The secret has no such fallback and is the one field set in the mask.
    std::uint8_t algorithm_ = 0;
    std::uint8_t digits_ = 6;
    std::uint32_t period_ = 30;
};

// Reads one element of the passkey list. It holds a reference to the vector, not to an element, so
// growth of the vector during reading cannot leave it dangling.
class PasskeyFrame final : public RecordFrame {
  public:
    // The marked fields are credential_id, rp_id, user_handle, private_key and created_at. Left
    // out are the two user names and sign_count, which keep Passkey's own starting values when
    // they are not read.
    explicit PasskeyFrame(std::vector<Passkey>& out) noexcept
        : RecordFrame("a passkey", Passkey::field_keys.data(), Passkey::field_count,
                      bits({0, 1, 2, 5, 7})),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        switch (field) {
            case 0:
                take_bytes(machine, event, key(field), passkey_.credential_id);
                return;
            case 1:
                take_text(machine, event, key(field), passkey_.rp_id);
                return;
            case 2:
                take_bytes(machine, event, key(field), passkey_.user_handle);
                return;
            case 3:
                take_text(machine, event, key(field), passkey_.user_name);
                return;
            case 4:
                take_text(machine, event, key(field), passkey_.user_display_name);
                return;
            case 5:
                take_bytes(machine, event, key(field), passkey_.private_key);
                return;
            case 6:
                take_unsigned(machine, event, key(field), passkey_.sign_count);
                return;
            default:
                take_signed(machine, event, key(field), passkey_.created_at);
                return;
        }
    }
    // Appending at the end of the record keeps the list in input order and keeps unfinished
    // passkeys out of it.
    void finish(Machine&) override { out_.push_back(std::move(passkey_)); }

    std::vector<Passkey>& out_;
    Passkey passkey_;
};

// An element of a login's sign-in list: provider at index 0, account otherwise. No field is
// marked, so the mask does not ask for either one.
class SignInFrame final : public RecordFrame {
  public:
    explicit SignInFrame(std::vector<SignIn>& out) noexcept
        : RecordFrame("a sign-in record", SignIn::field_keys.data(), SignIn::field_keys.size(), 0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        take_text(machine, event, key(field), field == 0 ? sign_in_.provider : sign_in_.account);
    }
    void finish(Machine&) override { out_.push_back(std::move(sign_in_)); }

    std::vector<SignIn>& out_;
    SignIn sign_in_;
};

// An element of the password history. Both the password and the time it was replaced are set in
// the mask.
class PreviousPasswordFrame final : public RecordFrame {
  public:
    explicit PreviousPasswordFrame(std::vector<PreviousPassword>& out) noexcept
        : RecordFrame("a previous password", PreviousPassword::field_keys.data(),
                      PreviousPassword::field_keys.size(), bits({0, 1})),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        if (field == 0) {
            take_text(machine, event, key(field), previous_.password);
        } else {
            // Read as a signed number, so the target's type has to allow negative values.
            take_signed(machine, event, key(field), previous_.replaced_at);
        }
    }
    void finish(Machine&) override { out_.push_back(std::move(previous_)); }

    std::vector<PreviousPassword>& out_;
    PreviousPassword previous_;
};

// Reads the style as a name, the length as a number, five switches and the excluded characters.
// Keys that do not appear leave recipe_ with the values PasswordRecipe starts with.
class RecipeFrame final : public RecordFrame {
  public:
    explicit RecipeFrame(std::optional<PasswordRecipe>& out) noexcept
        : RecordFrame("a password recipe", PasswordRecipe::field_keys.data(),
                      PasswordRecipe::field_count, 0),
          out_(out) {}

  private:
    void read_field(Machine& machine, std::size_t field, Event& event) override {
        // Indexed by field like the identity's text table, with nulls for 0 and 1. It ends at
        // index 6, so field 7 must keep its own case below; falling through to the default would
        // read past the end.
        bool* flags[] = {
            nullptr,         nullptr,          &recipe_.lowercase,      &recipe_.uppercase,
            &recipe_.digits, &recipe_.symbols, &recipe_.avoid_ambiguous};
        switch (field) {
            case 0:
                take_name(machine, event, key(field), password_style_names, style_);
                return;
            case 1:
                take_unsigned(machine, event, key(field), recipe_.length);
                return;
            case 7:
                // The one text in these frames read with take_plain_text; the others use
                // take_text.
                take_plain_text(machine, event, key(field), recipe_.excluded);
                return;
            default:
                take_bool(machine, event, key(field), *flags[field]);
                return;
        }
    }
    // style_ overwrites recipe_.style even when no style was read, and then gives the enumerator
    // with value 0.
    void finish(Machine&) override {
        recipe_.style = static_cast<PasswordStyle>(style_);
        out_ = std::move(recipe_);
    }

    std::optional<PasswordRecipe>& out_;
    PasswordRecipe recipe_;
    std::uint8_t style_ = 0;
};

}  // namespace

// The frame classes are local to their namespace, so these functions are how other code obtains
// them. Each returned frame keeps a reference to `out`, which has to live until the frame is
// finished.
std::unique_ptr<Frame> make_login_frame(Login& out) {
    return std::make_unique<LoginFrame>(out);
}
std::unique_ptr<Frame> make_credit_card_frame(CreditCard& out) {
    return std::make_unique<CreditCardFrame>(out);
}
std::unique_ptr<Frame> make_identity_frame(Identity& out) {
    return std::make_unique<IdentityFrame>(out);
}
std::unique_ptr<Frame> make_api_key_frame(ApiKey& out) {
    return std::make_unique<ApiKeyFrame>(out);
}
std::unique_ptr<Frame> make_stored_sign_in_frame(StoredSignIn& out) {
    return std::make_unique<StoredSignInFrame>(out);
}
std::unique_ptr<Frame> make_account_code_frame(AccountCode& out) {
    return std::make_unique<AccountCodeFrame>(out);
}
std::unique_ptr<Frame> make_wifi_frame(Wifi& out) {
    return std::make_unique<WifiFrame>(out);
}
std::unique_ptr<Frame> make_address_frame(Address& out) {
    return std::make_unique<AddressFrame>(out);
}
// Takes the optional itself, so the frame can leave it empty until the avatar is complete.
std::unique_ptr<Frame> make_avatar_frame(std::optional<Avatar>& out) {
    return std::make_unique<AvatarFrame>(out);
}
std::unique_ptr<Frame> make_expiry_frame(std::optional<CardExpiry>& out) {
    return std::make_unique<ExpiryFrame>(out);
}
std::unique_ptr<Frame> make_totp_frame(std::optional<TotpRecord>& out) {
    return std::make_unique<TotpFrame>(out);
}
// The list frame is given the element frame as a type, and each PasskeyFrame appends its own
// result to `out`. The two texts name the list and one element. The next two lists work the same
// way.
std::unique_ptr<Frame> make_passkeys_frame(std::vector<Passkey>& out) {
    return std::make_unique<ListFrame<Passkey, PasskeyFrame>>(out, "passkeys", "a passkey");
}
std::unique_ptr<Frame> make_sign_ins_frame(std::vector<SignIn>& out) {
    return std::make_unique<ListFrame<SignIn, SignInFrame>>(out, "sign_ins", "a sign-in record");
}
std::unique_ptr<Frame> make_previous_passwords_frame(std::vector<PreviousPassword>& out) {
    return std::make_unique<ListFrame<PreviousPassword, PreviousPasswordFrame>>(
        out, "previous_passwords", "a previous password");
}
std::unique_ptr<Frame> make_recipe_frame(std::optional<PasswordRecipe>& out) {
    return std::make_unique<RecipeFrame>(out);
}

}  // namespace vorlamen::vault::reader
