#pragma once

// Everything the program seals for a paired extension: the reply or failure of a call and the
// messages it sends on its own. The extension reads this exact text, so every key, its order,
// its type and each enumerated value below is protocol.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/request.h"
#include "bridge/vault_state.h"
#include "vault/base/secret.h"
#include "vault/model/card.h"

namespace vorlamen::bridge {

// Never renumber: the wire carries the names.
enum class BridgeItemKind : std::uint8_t { Login, SecureNote, CreditCard, Identity, ApiKey };
inline constexpr std::array<std::string_view, 5> bridge_item_kind_names{
    "login", "secure_note", "credit_card", "identity", "api_key"};

enum class FieldFormat : std::uint8_t { Text, Url, Email, Multiline, Date };
inline constexpr std::array<std::string_view, 5> field_format_names{"text", "url", "email",
                                                                    "multiline", "date"};

enum class ItemPermission : std::uint8_t { View, Edit, Manage };
inline constexpr std::array<std::string_view, 3> item_permission_names{"view", "edit", "manage"};

// The wire names of `vault::CardBrand`, in its order.
inline constexpr std::array<std::string_view, vault::card_brand_count> card_brand_wire_names{
    "visa",   "mastercard", "amex", "elo",       "hipercard",
    "diners", "discover",   "jcb",  "union_pay", "maestro"};

struct BridgeStatus {
    VaultState status = VaultState::Missing;
    std::vector<std::string> shortcut;
    bool theme_light = true;
    bool submit_after_fill = true;
};

struct SpaceRef {
    std::string id;
    std::string name;
    friend bool operator==(const SpaceRef&, const SpaceRef&) = default;
};

struct ItemSharing {
    ItemPermission level = ItemPermission::View;
    std::optional<std::string> owner;
    std::optional<SpaceRef> space;
    bool owner_deleted = false;
    std::uint32_t people = 0;
    friend bool operator==(const ItemSharing&, const ItemSharing&) = default;
};

struct ItemSummary {
    std::string id;
    BridgeItemKind kind = BridgeItemKind::Login;
    std::string title;
    std::string subtitle;
    std::string account;
    bool favorite = false;
    std::vector<std::string> tags;
    std::vector<std::string> urls;
    std::optional<std::string> icon;
    std::optional<vault::CardBrand> card_brand;
    std::int64_t updated_at = 0;
    std::optional<std::int64_t> archived_at;
    std::optional<ItemSharing> sharing;
};

struct ItemField {
    BridgeField key;
    std::optional<std::string> label;
    std::optional<vault::SecretString> value;
    bool concealed = false;
    FieldFormat format = FieldFormat::Text;
};

struct PasskeySummary {
    std::string credential;
    std::string rp_id;
    std::string user_name;
    std::int64_t created_at = 0;
};

struct ItemDetail {
    std::string id;
    BridgeItemKind kind = BridgeItemKind::Login;
    std::string title;
    bool favorite = false;
    std::vector<std::string> tags;
    std::vector<ItemField> fields;
    std::optional<std::string> avatar;
    std::optional<std::string> icon;
    std::optional<vault::CardBrand> card_brand;
    vault::SecretString notes;
    bool has_totp = false;
    std::vector<PasskeySummary> passkeys;
    std::vector<std::int64_t> previous_passwords;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::optional<std::int64_t> archived_at;
    std::optional<ItemSharing> sharing;
};

struct PasskeyChoice {
    std::string credential;
    std::string user_name;
    std::string title;
};

struct SignInWith {
    std::string item;
    std::string provider;
    std::string account;
};

struct GeneratedPassword {
    vault::SecretString password;
    std::uint32_t entropy_bits = 0;
};

// A login check, tagged by "outcome".
struct LoginKnown {};
struct LoginNew {};
struct LoginChanged {
    std::vector<ItemSummary> logins;
};
using LoginCheck = std::variant<LoginKnown, LoginNew, LoginChanged>;

// What to type into a page, tagged by "kind".
struct FillSignIn {
    std::string provider;
    std::string account;
};
struct LoginFill {
    vault::SecretString username;
    vault::SecretString password;
    std::optional<FillSignIn> sign_in;  // left out of the text when absent
};
struct CardFill {
    vault::SecretString cardholder_name;
    vault::SecretString number;
    std::optional<std::uint8_t> expiry_month;
    std::optional<std::uint16_t> expiry_year;
    vault::SecretString security_code;
};
struct IdentityFill {
    // "firstName" … "country", in this order.
    std::array<vault::SecretString, 15> values;
};
inline constexpr std::array<std::string_view, 15> identity_fill_keys{
    "firstName", "middleName",        "lastName", "email", "phone", "company", "tradeName",
    "taxId",     "stateRegistration", "line1",    "line2", "city",  "region",  "postalCode",
    "country"};
using FillData = std::variant<LoginFill, CardFill, IdentityFill>;

struct CodeOffer {
    std::string issuer;
    std::string account;
    bool known = false;
    std::vector<ItemSummary> logins;
    std::vector<std::string> with_code;
    std::optional<std::string> suggested;
};

struct PasskeyOffer {
    std::string rp_id;
    bool excluded = false;
    std::vector<ItemSummary> logins;
    std::optional<std::string> suggested;
};

struct PasskeyAssertion {
    std::string credential;
    std::string client_data_json;
    std::string authenticator_data;
    std::string signature;
    std::optional<std::string> user_handle;
};

struct PasskeyRegistration {
    std::string credential;
    std::string client_data_json;
    std::string authenticator_data;
    std::string attestation_object;
    std::string public_key;
};

// A request's result, tagged by "kind", in this order.
struct StatusResult {
    BridgeStatus status;
};
struct ItemsResult {
    std::vector<ItemSummary> items;
    bool truncated = false;
};
struct ItemResult {
    ItemDetail item;
};
struct SuggestionsResult {
    std::vector<ItemSummary> logins;
    std::vector<ItemSummary> cards;
    std::vector<ItemSummary> identities;
    std::vector<ItemSummary> sign_ins;
    std::vector<SignInWith> sign_in_with;
    std::vector<ItemSummary> codes;
};
struct FillResult {
    FillData data;
};
struct CodeResult {
    vault::SecretString code;
};
struct PasswordResult {
    GeneratedPassword generated;
};
struct LoginCheckResult {
    LoginCheck check;
};
struct SignInCheckResult {
    bool known = false;
    std::vector<ItemSummary> logins;
    std::optional<std::string> suggested;
};
struct CodeOfferResult {
    CodeOffer offer;
};
struct SavedResult {
    ItemSummary item;
};
struct PasskeysResult {
    std::string rp_id;
    std::vector<PasskeyChoice> passkeys;
};
struct PasskeyAssertionResult {
    PasskeyAssertion assertion;
};
struct PasskeyOfferResult {
    PasskeyOffer offer;
};
struct PasskeyCreatedResult {
    ItemSummary item;
    PasskeyRegistration registration;
};
struct DoneResult {};
using ReplyResult =
    std::variant<StatusResult, ItemsResult, ItemResult, SuggestionsResult, FillResult, CodeResult,
                 PasswordResult, LoginCheckResult, SignInCheckResult, CodeOfferResult, SavedResult,
                 PasskeysResult, PasskeyAssertionResult, PasskeyOfferResult, PasskeyCreatedResult,
                 DoneResult>;
inline constexpr std::array<std::string_view, 16> reply_result_names{"status",
                                                                     "items",
                                                                     "item",
                                                                     "suggestions",
                                                                     "fill",
                                                                     "code",
                                                                     "password",
                                                                     "login_check",
                                                                     "sign_in_check",
                                                                     "code_offer",
                                                                     "saved",
                                                                     "passkeys",
                                                                     "passkey_assertion",
                                                                     "passkey_offer",
                                                                     "passkey_created",
                                                                     "done"};

// Never renumber.
enum class BridgeErrorCode : std::uint8_t {
    NoVault = 0,
    VaultExists = 1,
    WrongPassword = 2,
    Locked = 3,
    NotFound = 4,
    InvalidInput = 5,   // `detail`: the refused request value's name
    TouchIdFailed = 6,  // `reason`
    NotAllowed = 7,
    KeysChanged = 8,  // `detail`: the person's id
    Offline = 9,
    Server = 10,  // `detail`: the error code
    Internal = 11,
};
inline constexpr std::array<std::string_view, 12> bridge_error_names{
    "no_vault",        "vault_exists", "wrong_password", "locked",  "not_found", "invalid_input",
    "touch_id_failed", "not_allowed",  "keys_changed",   "offline", "server",    "internal"};

// Why the user's confirmation was not given. Never renumber.
enum class TouchIdReason : std::uint8_t { Cancelled = 0, LockedOut = 1, Failed = 2 };
inline constexpr std::array<std::string_view, 3> touch_id_reason_names{"cancelled", "locked_out",
                                                                       "failed"};

struct BridgeError {
    BridgeErrorCode code = BridgeErrorCode::Internal;
    std::string detail;                            // "field", "person" or "reason" text
    TouchIdReason reason = TouchIdReason::Failed;  // touch_id_failed only

    [[nodiscard]] static BridgeError of(BridgeErrorCode code) { return {code, {}, {}}; }
    [[nodiscard]] static BridgeError invalid_input(std::string field) {
        return {BridgeErrorCode::InvalidInput, std::move(field), {}};
    }
    [[nodiscard]] static BridgeError touch_id_failed(TouchIdReason why) {
        return {BridgeErrorCode::TouchIdFailed, {}, why};
    }
    [[nodiscard]] static BridgeError keys_changed(std::string person) {
        return {BridgeErrorCode::KeysChanged, std::move(person), {}};
    }
    [[nodiscard]] static BridgeError server(std::string reason) {
        return {BridgeErrorCode::Server, std::move(reason), {}};
    }
};

// The messages, tagged by "type", in this order.
struct Reply {
    std::uint32_t id = 0;
    ReplyResult result;
};
struct Failure {
    std::uint32_t id = 0;
    BridgeError error;
};
struct VaultStatus {
    BridgeStatus status;
};
struct OpenPopup {};
struct ItemsChanged {};
struct FillPage {
    std::string item;
    std::string url;
    std::optional<std::string> open;
    bool submit = false;
    bool new_tab = false;
};
using AppMessage = std::variant<Reply, Failure, VaultStatus, OpenPopup, ItemsChanged, FillPage>;

// The compact JSON text of `message`, in one pass into one buffer that starts at 128 bytes.
// Texts are escaped ('"', '\', the short escapes \b \t \n \f \r, other C0 bytes as \u00xx in
// lower-case hex; "/" and other UTF-8 as they are) and invalid UTF-8 is written as U+FFFD, one
// per byte that does not begin a valid sequence, so the text is always valid UTF-8. Cannot fail;
// the caller wipes the bytes when done.
[[nodiscard]] vault::SecretBytes serialize_app_message(const AppMessage& message);

// `text` appended to `out` as a JSON string by the rule above.
void append_bridge_json_string(vault::SecretBytes& out, std::string_view text);

}  // namespace vorlamen::bridge
