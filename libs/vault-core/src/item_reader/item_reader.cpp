/*
 * Turns JSON text or an already parsed JsonValue into typed records. Each reader creates an empty
 * local result, builds a frame that refers to it, and runs that frame over the input; the outcome
 * is either the filled result or a ReadError. Single values and enum names use a small frame
 * around a callable instead of a record frame. The match functions compare a bare name with a
 * table and run no machine at all.
 */
#include "vault/item_reader/item_reader.h"

#include <utility>

#include "machine.h"
#include "records.h"

namespace vorlamen::vault {
namespace {

using reader::Event;
using reader::EventType;
using reader::Frame;
using reader::Machine;

// `slot` must be the same object the frame was built on, since the result is taken from there and
// not from the frame. On an error the slot is ignored, so a partly filled record is never
// returned. The value is consumed in both cases.
template <typename T>
std::expected<T, ReadError> read_tree(JsonValue&& value, std::unique_ptr<Frame> frame, T& slot) {
    if (auto error = reader::run_tree(std::move(frame), std::move(value))) {
        return std::unexpected(std::move(*error));
    }
    return std::move(slot);
}

// The counterpart of read_tree for text. It passes true and no end pointer to run_text, where
// read_item_json_prefix passes false and asks for the end position.
template <typename T>
std::expected<T, ReadError> read_text(std::string_view text, std::unique_ptr<Frame> frame,
                                      T& slot) {
    if (auto error = reader::run_text(std::move(frame), text, true, nullptr)) {
        return std::unexpected(std::move(*error));
    }
    return std::move(slot);
}

// A value that is one scalar, or an enumeration's object form, read by `read`.
template <typename Read>
class ScalarFrame final : public Frame {
  public:
    explicit ScalarFrame(Read read) : read_(std::move(read)) {}

    // A string or number is complete after one event, so the frame reports done at once. For an
    // object, the start event makes read_ push another frame, and calling done here would come too
    // early. After a failure, done is left out as well.
    void on_event(Machine& machine, Event& event) override {
        read_(machine, event);
        // An object form pushed its own frame, which finishes the read.
        if (!event.is_start() && !machine.failed()) {
            machine.done();
        }
    }

  private:
    Read read_;
};

// The callables passed in here capture locals of the calling function by reference. That holds
// because the run is over, and its error known, before the caller returns.
template <typename Read>
std::optional<ReadError> run_scalar(JsonValue&& value, Read read) {
    return reader::run_tree(std::make_unique<ScalarFrame<Read>>(std::move(read)), std::move(value));
}

// Reads an enum as a position in `names`, then casts it, so the table order has to match the
// enumerator values. The index is a std::uint8_t, which limits a table to 256 names.
template <typename Enum, std::size_t N>
std::expected<Enum, ReadError> read_enum(JsonValue&& value, std::string_view what,
                                         const std::array<std::string_view, N>& names,
                                         bool empty_object_too) {
    std::uint8_t index = 0;
    auto error = run_scalar(std::move(value), [&](Machine& machine, Event& event) {
        reader::take_enum(machine, event, what, names.data(), N, empty_object_too, index);
    });
    if (error) {
        return std::unexpected(std::move(*error));
    }
    return static_cast<Enum>(index);
}

// Exact, case-sensitive comparison; the first equal entry wins. A name found at position 2 returns
// the enumerator with value 2. A name that is not listed, including an empty one when the table
// has no empty entry, gives an error built from the whole table.
template <typename Enum, std::size_t N>
std::expected<Enum, ReadError> match_name(std::string_view name, std::string_view what,
                                          const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].size() == name.size() && names[i] == name) {
            return static_cast<Enum>(i);
        }
    }
    return std::unexpected(reader::unlisted_name_error(what, names.data(), N));
}

}  // namespace

// --- items -------------------------------------------------------------------------------------

std::expected<Item, ReadError> read_item_json(std::string_view text) {
    Item item;
    return read_text(text, reader::make_item_frame(item), item);
}

// `consumed` is written only on success, so after an error the caller still has its old value. The
// position goes through the local `end` for that reason.
std::expected<Item, ReadError> read_item_json_prefix(std::string_view text, std::size_t& consumed) {
    Item item;
    std::size_t end = 0;
    if (auto error = reader::run_text(reader::make_item_frame(item), text, false, &end)) {
        return std::unexpected(std::move(*error));
    }
    consumed = end;
    return item;
}

std::expected<Item, ReadError> read_item_value(JsonValue&& value) {
    Item item;
    return read_tree(std::move(value), reader::make_item_frame(item), item);
}

// --- records -----------------------------------------------------------------------------------

std::expected<ItemContent, ReadError> read_stored_content(JsonValue&& value) {
    ItemContent content;
    return read_tree(std::move(value), reader::make_content_frame(content), content);
}

std::expected<std::vector<CustomField>, ReadError> read_custom_fields(JsonValue&& value) {
    std::vector<CustomField> fields;
    return read_tree(std::move(value), reader::make_custom_fields_frame(fields), fields);
}

std::expected<std::vector<CustomField>, ReadError> read_custom_fields_json(std::string_view text) {
    std::vector<CustomField> fields;
    return read_text(text, reader::make_custom_fields_frame(fields), fields);
}

// Three outcomes: an error, success without an icon for null, and success with an icon. The null
// test comes before the move, since afterwards the value can no longer be asked.
std::expected<std::optional<SiteIcon>, ReadError> read_site_icon(JsonValue&& value) {
    if (value.is_null()) {
        return std::optional<SiteIcon>();
    }
    SiteIcon icon;
    auto read = read_tree(std::move(value), reader::make_site_icon_frame(icon), icon);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return std::optional<SiteIcon>(std::move(*read));
}

// Has no branch for null: a text holding null goes to the icon frame like other input.
std::expected<SiteIcon, ReadError> read_site_icon_json(std::string_view text) {
    SiteIcon icon;
    return read_text(text, reader::make_site_icon_frame(icon), icon);
}

// The list has no key of its own here, so the fixed name "list" takes the place of the key that a
// record would pass.
std::expected<std::vector<SecretString>, ReadError> read_text_list(JsonValue&& value) {
    std::vector<SecretString> texts;
    return read_tree(std::move(value), reader::make_text_list_frame(texts, "list"), texts);
}

std::expected<SecretBytes, ReadError> read_byte_field(JsonValue&& value) {
    SecretBytes bytes;
    auto error = run_scalar(std::move(value), [&](Machine& machine, Event& event) {
        reader::take_bytes(machine, event, "bytes", bytes);
    });
    if (error) {
        return std::unexpected(std::move(*error));
    }
    return bytes;
}

// Uses the same frame as a login read inside a larger item, so both follow the same field rules.
// The readers below for the other kinds do likewise.
std::expected<Login, ReadError> read_login(JsonValue&& held) {
    Login login;
    return read_tree(std::move(held), reader::make_login_frame(login), login);
}

std::expected<CreditCard, ReadError> read_credit_card(JsonValue&& held) {
    CreditCard card;
    return read_tree(std::move(held), reader::make_credit_card_frame(card), card);
}

std::expected<Identity, ReadError> read_identity(JsonValue&& held) {
    Identity identity;
    return read_tree(std::move(held), reader::make_identity_frame(identity), identity);
}

std::expected<ApiKey, ReadError> read_api_key(JsonValue&& held) {
    ApiKey key;
    return read_tree(std::move(held), reader::make_api_key_frame(key), key);
}

std::expected<StoredSignIn, ReadError> read_sign_in(JsonValue&& held) {
    StoredSignIn sign_in;
    return read_tree(std::move(held), reader::make_stored_sign_in_frame(sign_in), sign_in);
}

std::expected<AccountCode, ReadError> read_account_code(JsonValue&& held) {
    AccountCode account;
    return read_tree(std::move(held), reader::make_account_code_frame(account), account);
}

std::expected<Wifi, ReadError> read_wifi(JsonValue&& held) {
    Wifi wifi;
    return read_tree(std::move(held), reader::make_wifi_frame(wifi), wifi);
}

std::expected<Address, ReadError> read_address(JsonValue&& value) {
    Address address;
    return read_tree(std::move(value), reader::make_address_frame(address), address);
}

// The avatar frame writes to an optional, so the result is wrapped twice: `*read` is the optional
// and `**read` the avatar. The second step relies on a successful run having reached
// AvatarFrame::finish, which gives the optional its value.
std::expected<Avatar, ReadError> read_avatar(JsonValue&& value) {
    std::optional<Avatar> avatar;
    auto read = read_tree(std::move(value), reader::make_avatar_frame(avatar), avatar);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return std::move(**read);
}

std::expected<CardExpiry, ReadError> read_expiry(JsonValue&& value) {
    std::optional<CardExpiry> expiry;
    auto read = read_tree(std::move(value), reader::make_expiry_frame(expiry), expiry);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return **read;
}

// The error test has to come before the double dereference: when TotpRecord::make refuses the
// parameters, the frame fails the machine and the optional is still empty.
std::expected<TotpRecord, ReadError> read_totp(JsonValue&& value) {
    std::optional<TotpRecord> totp;
    auto read = read_tree(std::move(value), reader::make_totp_frame(totp), totp);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return std::move(**read);
}

std::expected<std::vector<Passkey>, ReadError> read_passkeys(JsonValue&& value) {
    std::vector<Passkey> passkeys;
    return read_tree(std::move(value), reader::make_passkeys_frame(passkeys), passkeys);
}

std::expected<std::vector<SignIn>, ReadError> read_sign_ins(JsonValue&& value) {
    std::vector<SignIn> sign_ins;
    return read_tree(std::move(value), reader::make_sign_ins_frame(sign_ins), sign_ins);
}

std::expected<std::vector<PreviousPassword>, ReadError> read_previous_passwords(JsonValue&& value) {
    std::vector<PreviousPassword> previous;
    return read_tree(std::move(value), reader::make_previous_passwords_frame(previous), previous);
}

std::expected<PasswordRecipe, ReadError> read_password_recipe(JsonValue&& value) {
    std::optional<PasswordRecipe> recipe;
    auto read = read_tree(std::move(value), reader::make_recipe_frame(recipe), recipe);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return std::move(**read);
}

// A null reads nothing and still ends the scalar frame, giving a successful empty result. A number
// sets the result once take_signed has accepted it.
std::expected<std::optional<std::int64_t>, ReadError> read_optional_integer(JsonValue&& value) {
    std::optional<std::int64_t> result;
    auto error = run_scalar(std::move(value), [&](Machine& machine, Event& event) {
        std::int64_t number = 0;
        if (event.type != EventType::Null &&
            reader::take_signed(machine, event, "expires_at", number)) {
            result = number;
        }
    });
    if (error) {
        return std::unexpected(std::move(*error));
    }
    return result;
}

// Passes false for empty_object_too, unlike the four enum readers that follow.
std::expected<FieldKind, ReadError> read_field_kind(JsonValue&& value) {
    return read_enum<FieldKind>(std::move(value), "kind", field_kind_names, false);
}
std::expected<WifiSecurity, ReadError> read_wifi_security(JsonValue&& value) {
    return read_enum<WifiSecurity>(std::move(value), "security", wifi_security_names, true);
}
std::expected<IdentityEntity, ReadError> read_entity(JsonValue&& value) {
    return read_enum<IdentityEntity>(std::move(value), "entity", identity_entity_names, true);
}
std::expected<TotpAlgorithm, ReadError> read_totp_algorithm(JsonValue&& value) {
    return read_enum<TotpAlgorithm>(std::move(value), "algorithm", totp_algorithm_names, true);
}
std::expected<PasswordStyle, ReadError> read_password_style(JsonValue&& value) {
    return read_enum<PasswordStyle>(std::move(value), "style", password_style_names, true);
}

// For callers that already hold the bare name. It uses the same table and label as
// read_field_kind, so both give the same enumerator for a listed name.
std::expected<FieldKind, ReadError> match_field_kind(std::string_view name) {
    return match_name<FieldKind>(name, "kind", field_kind_names);
}
std::expected<WifiSecurity, ReadError> match_wifi_security(std::string_view name) {
    return match_name<WifiSecurity>(name, "security", wifi_security_names);
}
std::expected<IdentityEntity, ReadError> match_identity_entity(std::string_view name) {
    return match_name<IdentityEntity>(name, "entity", identity_entity_names);
}
std::expected<TotpAlgorithm, ReadError> match_totp_algorithm(std::string_view name) {
    return match_name<TotpAlgorithm>(name, "algorithm", totp_algorithm_names);
}
std::expected<PasswordStyle, ReadError> match_password_style(std::string_view name) {
    return match_name<PasswordStyle>(name, "style", password_style_names);
}

}  // namespace vorlamen::vault
