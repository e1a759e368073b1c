#pragma once

// One call of a paired extension: the opened frame's JSON object, "id" beside "method" and that
// method's keys. The reader is the only judge of this outside text; whatever it returns is well
// formed, and a failure leaves nothing behind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::bridge {

// The methods, by position; the position is accepted in place of the name. Never renumber.
inline constexpr std::size_t bridge_method_count = 22;
inline constexpr std::array<std::string_view, bridge_method_count> bridge_method_names{
    "status",        "search",        "get_item",          "copy_field",
    "copy_totp",     "show_app",      "show_page",         "suggest",
    "fill",          "fill_code",     "generate_password", "check_login",
    "save_login",    "update_login",  "check_sign_in",     "check_code",
    "save_code",     "save_sign_in",  "passkey_find",      "passkey_sign_in",
    "passkey_offer", "passkey_create"};

// The copyable fields of an item, by position. Never renumber.
enum class BridgeFieldKind : std::uint8_t {
    Username = 0,
    Password = 1,
    PreviousPassword = 2,
    Url = 3,
    CardIssuer = 4,
    CardholderName = 5,
    CardNumber = 6,
    CardExpiry = 7,
    SecurityCode = 8,
    Pin = 9,
    FullName = 10,
    Email = 11,
    Phone = 12,
    Company = 13,
    TaxId = 14,
    Address = 15,
    LegalName = 16,
    TradeName = 17,
    CompanyId = 18,
    StateRegistration = 19,
    ContactName = 20,
    KeyId = 21,
    ApiSecret = 22,
    Host = 23,
    ExpiresOn = 24,
    Custom = 25,
};
inline constexpr std::size_t bridge_field_count = 26;
inline constexpr std::array<std::string_view, bridge_field_count> bridge_field_names{
    "username",
    "password",
    "previousPassword",
    "url",
    "cardIssuer",
    "cardholderName",
    "cardNumber",
    "cardExpiry",
    "securityCode",
    "pin",
    "fullName",
    "email",
    "phone",
    "company",
    "taxId",
    "address",
    "legalName",
    "tradeName",
    "companyId",
    "stateRegistration",
    "contactName",
    "keyId",
    "apiSecret",
    "host",
    "expiresOn",
    "custom"};

// The three kinds that name one entry of a list of the item.
[[nodiscard]] constexpr bool is_indexed_field(BridgeFieldKind kind) noexcept {
    return kind == BridgeFieldKind::PreviousPassword || kind == BridgeFieldKind::Url ||
           kind == BridgeFieldKind::Custom;
}

struct BridgeField {
    BridgeFieldKind kind = BridgeFieldKind::Username;
    std::uint32_t index = 0;  // 0 for the plain kinds
    friend bool operator==(const BridgeField&, const BridgeField&) = default;
};

struct GeneratorOptions {
    std::uint32_t length = 0;
    bool lowercase = false;
    bool uppercase = false;
    bool digits = false;
    bool symbols = false;
    bool avoid_ambiguous = false;
    friend bool operator==(const GeneratorOptions&, const GeneratorOptions&) = default;
};

// One record per method, in the methods' order, with the wire keys as members. "password" and
// "link" are wiped when the request goes; the other texts are plain.
struct StatusRequest {
    friend bool operator==(const StatusRequest&, const StatusRequest&) = default;
};
struct SearchRequest {
    std::string query;
    friend bool operator==(const SearchRequest&, const SearchRequest&) = default;
};
struct GetItemRequest {
    std::string item;
    friend bool operator==(const GetItemRequest&, const GetItemRequest&) = default;
};
struct CopyFieldRequest {
    std::string item;
    BridgeField field;
    friend bool operator==(const CopyFieldRequest&, const CopyFieldRequest&) = default;
};
struct CopyTotpRequest {
    std::string item;
    friend bool operator==(const CopyTotpRequest&, const CopyTotpRequest&) = default;
};
struct ShowAppRequest {
    friend bool operator==(const ShowAppRequest&, const ShowAppRequest&) = default;
};
struct ShowPageRequest {
    std::string url;
    friend bool operator==(const ShowPageRequest&, const ShowPageRequest&) = default;
};
struct SuggestRequest {
    std::string url;
    friend bool operator==(const SuggestRequest&, const SuggestRequest&) = default;
};
struct FillRequest {
    std::string item;
    std::string url;
    friend bool operator==(const FillRequest&, const FillRequest&) = default;
};
struct FillCodeRequest {
    std::string item;
    std::string url;
    friend bool operator==(const FillCodeRequest&, const FillCodeRequest&) = default;
};
struct GeneratePasswordRequest {
    GeneratorOptions options;
    friend bool operator==(const GeneratePasswordRequest&,
                           const GeneratePasswordRequest&) = default;
};
struct CheckLoginRequest {
    std::string url;
    std::string username;
    vault::SecretString password;
    friend bool operator==(const CheckLoginRequest&, const CheckLoginRequest&) = default;
};
struct SaveLoginRequest {
    std::string url;
    std::string username;
    vault::SecretString password;
    friend bool operator==(const SaveLoginRequest&, const SaveLoginRequest&) = default;
};
struct UpdateLoginRequest {
    std::string item;
    std::string url;
    std::string username;
    vault::SecretString password;
    friend bool operator==(const UpdateLoginRequest&, const UpdateLoginRequest&) = default;
};
struct CheckSignInRequest {
    std::string url;
    std::string provider;
    std::string account;
    friend bool operator==(const CheckSignInRequest&, const CheckSignInRequest&) = default;
};
struct CheckCodeRequest {
    std::string url;
    vault::SecretString link;
    friend bool operator==(const CheckCodeRequest&, const CheckCodeRequest&) = default;
};
struct SaveCodeRequest {
    std::string url;
    vault::SecretString link;
    std::optional<std::string> item;
    bool replace = false;
    friend bool operator==(const SaveCodeRequest&, const SaveCodeRequest&) = default;
};
struct SaveSignInRequest {
    std::string url;
    std::string provider;
    std::string account;
    std::optional<std::string> item;
    friend bool operator==(const SaveSignInRequest&, const SaveSignInRequest&) = default;
};
struct PasskeyFindRequest {
    std::string url;
    std::optional<std::string> rp_id;
    std::vector<std::string> allow;
    friend bool operator==(const PasskeyFindRequest&, const PasskeyFindRequest&) = default;
};
struct PasskeySignInRequest {
    std::string url;
    std::optional<std::string> rp_id;
    std::string credential;
    std::string challenge;
    friend bool operator==(const PasskeySignInRequest&, const PasskeySignInRequest&) = default;
};
struct PasskeyOfferRequest {
    std::string url;
    std::optional<std::string> rp_id;
    std::vector<std::string> exclude;
    std::string user_name;
    friend bool operator==(const PasskeyOfferRequest&, const PasskeyOfferRequest&) = default;
};
struct PasskeyCreateRequest {
    std::string url;
    std::optional<std::string> rp_id;
    std::string user_id;
    std::string user_name;
    std::string user_display_name;
    std::string challenge;
    std::optional<std::string> item;
    friend bool operator==(const PasskeyCreateRequest&, const PasskeyCreateRequest&) = default;
};

using BridgeRequest =
    std::variant<StatusRequest, SearchRequest, GetItemRequest, CopyFieldRequest, CopyTotpRequest,
                 ShowAppRequest, ShowPageRequest, SuggestRequest, FillRequest, FillCodeRequest,
                 GeneratePasswordRequest, CheckLoginRequest, SaveLoginRequest, UpdateLoginRequest,
                 CheckSignInRequest, CheckCodeRequest, SaveCodeRequest, SaveSignInRequest,
                 PasskeyFindRequest, PasskeySignInRequest, PasskeyOfferRequest,
                 PasskeyCreateRequest>;
static_assert(std::variant_size_v<BridgeRequest> == bridge_method_count);

struct BridgeCall {
    std::uint32_t id = 0;
    BridgeRequest request;
    friend bool operator==(const BridgeCall&, const BridgeCall&) = default;
};

// Why a call was refused: for tests and the fuzz target only; never sent or logged.
struct RequestReadError {
    std::string message;
};

// One key of a request record: its wire name and its member.
template <class Request, class Member>
struct RequestKey {
    std::string_view name;
    Member Request::*member;
};
template <class Request, class Member>
RequestKey(std::string_view, Member Request::*) -> RequestKey<Request, Member>;

// Each method's keys in declaration order, for the reader and for writers of test calls.
template <class Request>
inline constexpr auto request_keys = std::tuple{};
template <>
inline constexpr auto request_keys<SearchRequest> =
    std::tuple{RequestKey{"query", &SearchRequest::query}};
template <>
inline constexpr auto request_keys<GetItemRequest> =
    std::tuple{RequestKey{"item", &GetItemRequest::item}};
template <>
inline constexpr auto request_keys<CopyFieldRequest> = std::tuple{
    RequestKey{"item", &CopyFieldRequest::item}, RequestKey{"field", &CopyFieldRequest::field}};
template <>
inline constexpr auto request_keys<CopyTotpRequest> =
    std::tuple{RequestKey{"item", &CopyTotpRequest::item}};
template <>
inline constexpr auto request_keys<ShowPageRequest> =
    std::tuple{RequestKey{"url", &ShowPageRequest::url}};
template <>
inline constexpr auto request_keys<SuggestRequest> =
    std::tuple{RequestKey{"url", &SuggestRequest::url}};
template <>
inline constexpr auto request_keys<FillRequest> =
    std::tuple{RequestKey{"item", &FillRequest::item}, RequestKey{"url", &FillRequest::url}};
template <>
inline constexpr auto request_keys<FillCodeRequest> = std::tuple{
    RequestKey{"item", &FillCodeRequest::item}, RequestKey{"url", &FillCodeRequest::url}};
template <>
inline constexpr auto request_keys<GeneratePasswordRequest> =
    std::tuple{RequestKey{"options", &GeneratePasswordRequest::options}};
template <>
inline constexpr auto request_keys<CheckLoginRequest> =
    std::tuple{RequestKey{"url", &CheckLoginRequest::url},
               RequestKey{"username", &CheckLoginRequest::username},
               RequestKey{"password", &CheckLoginRequest::password}};
template <>
inline constexpr auto request_keys<SaveLoginRequest> = std::tuple{
    RequestKey{"url", &SaveLoginRequest::url}, RequestKey{"username", &SaveLoginRequest::username},
    RequestKey{"password", &SaveLoginRequest::password}};
template <>
inline constexpr auto request_keys<UpdateLoginRequest> = std::tuple{
    RequestKey{"item", &UpdateLoginRequest::item}, RequestKey{"url", &UpdateLoginRequest::url},
    RequestKey{"username", &UpdateLoginRequest::username},
    RequestKey{"password", &UpdateLoginRequest::password}};
template <>
inline constexpr auto request_keys<CheckSignInRequest> =
    std::tuple{RequestKey{"url", &CheckSignInRequest::url},
               RequestKey{"provider", &CheckSignInRequest::provider},
               RequestKey{"account", &CheckSignInRequest::account}};
template <>
inline constexpr auto request_keys<CheckCodeRequest> = std::tuple{
    RequestKey{"url", &CheckCodeRequest::url}, RequestKey{"link", &CheckCodeRequest::link}};
template <>
inline constexpr auto request_keys<SaveCodeRequest> = std::tuple{
    RequestKey{"url", &SaveCodeRequest::url}, RequestKey{"link", &SaveCodeRequest::link},
    RequestKey{"item", &SaveCodeRequest::item}, RequestKey{"replace", &SaveCodeRequest::replace}};
template <>
inline constexpr auto request_keys<SaveSignInRequest> =
    std::tuple{RequestKey{"url", &SaveSignInRequest::url},
               RequestKey{"provider", &SaveSignInRequest::provider},
               RequestKey{"account", &SaveSignInRequest::account},
               RequestKey{"item", &SaveSignInRequest::item}};
template <>
inline constexpr auto request_keys<PasskeyFindRequest> = std::tuple{
    RequestKey{"url", &PasskeyFindRequest::url}, RequestKey{"rpId", &PasskeyFindRequest::rp_id},
    RequestKey{"allow", &PasskeyFindRequest::allow}};
template <>
inline constexpr auto request_keys<PasskeySignInRequest> = std::tuple{
    RequestKey{"url", &PasskeySignInRequest::url}, RequestKey{"rpId", &PasskeySignInRequest::rp_id},
    RequestKey{"credential", &PasskeySignInRequest::credential},
    RequestKey{"challenge", &PasskeySignInRequest::challenge}};
template <>
inline constexpr auto request_keys<PasskeyOfferRequest> = std::tuple{
    RequestKey{"url", &PasskeyOfferRequest::url}, RequestKey{"rpId", &PasskeyOfferRequest::rp_id},
    RequestKey{"exclude", &PasskeyOfferRequest::exclude},
    RequestKey{"userName", &PasskeyOfferRequest::user_name}};
template <>
inline constexpr auto request_keys<PasskeyCreateRequest> =
    std::tuple{RequestKey{"url", &PasskeyCreateRequest::url},
               RequestKey{"rpId", &PasskeyCreateRequest::rp_id},
               RequestKey{"userId", &PasskeyCreateRequest::user_id},
               RequestKey{"userName", &PasskeyCreateRequest::user_name},
               RequestKey{"userDisplayName", &PasskeyCreateRequest::user_display_name},
               RequestKey{"challenge", &PasskeyCreateRequest::challenge},
               RequestKey{"item", &PasskeyCreateRequest::item}};

// The position of a method's name (exact, case-sensitive); the failure lists the names.
[[nodiscard]] std::expected<std::size_t, RequestReadError> method_by_name(std::string_view name);
// The position of a field's name; the failure lists the names.
[[nodiscard]] std::expected<std::size_t, RequestReadError> bridge_field_by_name(
    std::string_view name);

// The call in `text`, read in one pass: "id" at once as an unsigned 32-bit integer, the method's
// keys by their types, keys the method does not have skipped in constant space. Fails on text
// that is not one JSON object (white space around it allowed), a missing, repeated or
// out-of-range "id", a missing or repeated "method", a name outside the table or a position of
// 22 or more, a missing or repeated key of the method, or a value of the wrong type. Nesting
// deeper than the JSON reader's limit fails, even inside a skipped value.
[[nodiscard]] std::expected<BridgeCall, RequestReadError> read_bridge_call(std::string_view text);

}  // namespace vorlamen::bridge
