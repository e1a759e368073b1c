// The two JSON writers of an item: the full form and the shared form, both written by one template
// in two passes. The counting pass measures the exact length and checks every text for valid
// UTF-8; the writing pass fills a buffer of exactly that length and cannot fail.

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vault/base/encoding.h"
#include "vault/base/read_error.h"
#include "vault/item/item.h"

namespace vorlamen::vault {
namespace {

// What a byte costs inside a JSON string: 0 stands for itself, 1 a two-character escape
// (\" \\ \b \t \n \f \r), 5 a \u00xx escape, 9 the lead of a multi-byte UTF-8 sequence (itself,
// once validated).
constexpr std::array<std::uint8_t, 256> make_byte_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 0x20; ++c) {
        classes[c] = 5;
    }
    for (const char c : {'\b', '\t', '\n', '\f', '\r', '"', '\\'}) {
        classes[static_cast<unsigned char>(c)] = 1;
    }
    // This includes bytes that cannot start a sequence, such as 0x80 or 0xFF; the sequence check
    // refuses those. The 9 is a marker and is not added to a length.
    for (int c = 0x80; c < 0x100; ++c) {
        classes[c] = 9;
    }
    return classes;
}
// Both sinks classify bytes by this one table, which keeps the measured and the written length of
// a text in step.
constexpr std::array<std::uint8_t, 256> byte_classes = make_byte_classes();
constexpr std::uint8_t multi_byte = 9;

// The length of the UTF-8 sequence at `p` (RFC 3629: no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0 when it is not valid. `end` bounds the read.
std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) noexcept {
    const auto available = static_cast<std::size_t>(end - p);
    // Reads a byte before looking at the available count, so the caller has to pass p < end.
    const unsigned char lead = p[0];
    auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    // Leads 0xC0 and 0xC1 could only spell values below 0x80 in overlong form, so they fall
    // through to the final 0, as do stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return available >= 2 && continuation(p[1]) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (available < 3 || !continuation(p[1]) || !continuation(p[2])) {
            return 0;
        }
        // The second byte decides two cases: E0 80 80 would be an overlong form of a value below
        // U+0800, and ED A0 80 would be the surrogate U+D800.
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F)) {
            return 0;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (available < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) {
            return 0;
        }
        // Likewise F0 80 80 80 would be overlong for a value below U+10000, and F4 90 80 80 would
        // be U+110000, just past the last code point.
        if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

// Zero counts as one digit; 1234 is divided three times and gives 4.
std::size_t decimal_length(std::uint64_t value) noexcept {
    std::size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Counting pass: adds up the bytes and remembers the key of the first text that is not UTF-8.
class CountingSink {
  public:
    // Nothing is checked or escaped here, so this suits key names and literals, not text from an
    // item.
    void raw(std::string_view text) noexcept { length_ += text.size(); }
    void byte(char) noexcept { ++length_; }

    // A text that fails adds nothing to the length, so length() means something only while
    // failed() is false.
    void string(std::string_view key, std::string_view text) noexcept {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = p + text.size();
        std::size_t extra = 0;
        while (p < end) {
            const std::uint8_t cls = byte_classes[*p];
            if (cls == 0) {
                ++p;
            } else if (cls == multi_byte) {
                const std::size_t n = utf8_sequence_length(p, end);
                if (n == 0) {
                    // Later failures do not replace the first key. The walk still goes through the
                    // rest of the item, as the sink has no way to stop it.
                    if (bad_key_.empty()) {
                        bad_key_ = key;
                    }
                    return;
                }
                p += n;
            } else {
                extra += cls;
                ++p;
            }
        }
        // The last 2 is for the quotes. A text of a, a quote, b and a newline has size 4 and extra
        // 2, so it counts 4 + 2 + 2 = 8 bytes.
        length_ += text.size() + extra + 2;
    }

    void base64url(ByteView bytes) noexcept {
        length_ += base64url_encoded_length(bytes.size()) + 2;
    }
    void item_id(const ItemId&) noexcept { length_ += item_id_text_length + 2; }
    void unsigned_integer(std::uint64_t value) noexcept { length_ += decimal_length(value); }
    void signed_integer(std::int64_t value) noexcept {
        // For -42 the unsigned subtraction gives 42, so the count is 1 for the sign plus 2 digits.
        if (value < 0) {
            // Negating the minimum would overflow; the magnitude is taken in unsigned arithmetic.
            length_ += 1 + decimal_length(0 - static_cast<std::uint64_t>(value));
        } else {
            length_ += decimal_length(static_cast<std::uint64_t>(value));
        }
    }

    std::size_t length() const noexcept { return length_; }
    bool failed() const noexcept { return !bad_key_.empty(); }
    std::string_view bad_key() const noexcept { return bad_key_; }

  private:
    std::size_t length_ = 0;
    // Empty stands for no failure, so a key passed to string() must not be empty. The view does
    // not own its characters; the keys used here are literals, which outlive the sink.
    std::string_view bad_key_;
};

// Writing pass: fills memory the counting pass measured. Texts were validated there.
class WritingSink {
  public:
    // The sink neither owns the memory nor checks its bounds; it relies on a counting pass over
    // the same data having sized it.
    explicit WritingSink(char* out) noexcept : out_(out) {}

    void raw(std::string_view text) noexcept {
        std::memcpy(out_, text.data(), text.size());
        out_ += text.size();
    }
    void byte(char c) noexcept { *out_++ = c; }

    // The key is ignored, since it serves only to name a failing text in the counting pass.
    void string(std::string_view, std::string_view text) noexcept {
        static constexpr char hex[] = "0123456789abcdef";
        *out_++ = '"';
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = p + text.size();
        // Start of the bytes not yet copied. Plain stretches go out in one block when an escape or
        // the end is reached: for a, a quote and b, the a is flushed, the escape is written, and
        // the last flush copies b.
        const auto* run = p;
        while (p < end) {
            const std::uint8_t cls = byte_classes[*p];
            // Bytes of a multi-byte sequence are stepped over one at a time and copied unchanged;
            // the counting pass has already checked the sequence as a whole.
            if (cls == 0 || cls == multi_byte) {
                ++p;
                continue;
            }
            flush(run, p);
            const unsigned char c = *p++;
            // The run restarts after the escaped byte, otherwise the next flush would copy it
            // again in raw form.
            run = p;
            *out_++ = '\\';
            switch (c) {
                case '"':
                    *out_++ = '"';
                    break;
                case '\\':
                    *out_++ = '\\';
                    break;
                case '\b':
                    *out_++ = 'b';
                    break;
                case '\t':
                    *out_++ = 't';
                    break;
                case '\n':
                    *out_++ = 'n';
                    break;
                case '\f':
                    *out_++ = 'f';
                    break;
                case '\r':
                    *out_++ = 'r';
                    break;
                default:
                    *out_++ = 'u';
                    *out_++ = '0';
                    *out_++ = '0';
                    *out_++ = hex[c >> 4];
                    *out_++ = hex[c & 0x0F];
                    break;
            }
        }
        flush(run, end);
        *out_++ = '"';
    }

    // Straight into the output: a secret's text form never exists anywhere else.
    void base64url(ByteView bytes) noexcept {
        const std::size_t n = base64url_encoded_length(bytes.size());
        *out_++ = '"';
        // The span is exactly the encoded length and the position moves on by the same amount, so
        // it matches what the counting pass added between the quotes.
        encode_base64url_into(bytes, std::span<char>(out_, n));
        out_ += n;
        *out_++ = '"';
    }
    // The 36-character hyphenated lower-case form, without a temporary string.
    void item_id(const ItemId& id) noexcept {
        const auto& bytes = id.bytes();
        *out_++ = '"';
        std::size_t from = 0;
        // Each value is the byte offset where a group ends, giving 8, 4, 4, 4 and 12 hex digits.
        // With the four hyphens that is 32 + 4 = 36 characters.
        for (const std::size_t to : {4, 6, 8, 10, 16}) {
            if (from > 0) {
                *out_++ = '-';
            }
            encode_hex_into(ByteView(bytes.data() + from, to - from),
                            std::span<char>(out_, 2 * (to - from)));
            out_ += 2 * (to - from);
            from = to;
        }
        *out_++ = '"';
    }
    void unsigned_integer(std::uint64_t value) noexcept {
        // Twenty characters is the widest case for both integer writers: the largest unsigned
        // value has 20 digits, and the smallest signed one has a minus and 19 digits.
        out_ = std::to_chars(out_, out_ + 20, value).ptr;
    }
    void signed_integer(std::int64_t value) noexcept {
        out_ = std::to_chars(out_, out_ + 20, value).ptr;
    }

    char* position() const noexcept { return out_; }

  private:
    // An empty run copies nothing, which also keeps the null data pointer an empty view may have
    // away from memcpy.
    void flush(const unsigned char* from, const unsigned char* to) noexcept {
        const auto n = static_cast<std::size_t>(to - from);
        if (n > 0) {
            std::memcpy(out_, from, n);
            out_ += n;
        }
    }

    char* out_;
};

// Full carries all the members written here; Shared leaves out favorite and archived_at and orders
// the tail differently.
enum class Form : std::uint8_t { Full, Shared };

// Walks an item and sends every byte through the sink. The same code runs for counting and for
// writing, so both passes take the same branches and agree on the length. To keep that true,
// output must not bypass the sink, and a branch must not depend on which sink is in use.
template <class Sink>
class ItemWriter {
  public:
    explicit ItemWriter(Sink& sink) noexcept : s_(sink) {}

    // The members up to tags are common to both forms, so moving one of them changes the shared
    // bytes as well.
    void item(const Item& item, Form form) {
        s_.byte('{');
        key_first("id");
        id(item.id);
        text_member("title", item.title);
        key("content");
        content(item.content);
        text_member("notes", item.notes);
        key("tags");
        text_list("tags", item.tags);
        // Since favorite and archived_at appear only in this branch, changing them leaves the
        // shared form's bytes as they were.
        if (form == Form::Full) {
            key("favorite");
            boolean(item.favorite);
            key("fields");
            custom_fields(item.fields);
            key("created_at");
            s_.signed_integer(item.created_at);
            key("updated_at");
            s_.signed_integer(item.updated_at);
            // An absent archived_at or site_icon leaves out the whole key instead of writing null.
            if (item.archived_at) {
                key("archived_at");
                s_.signed_integer(*item.archived_at);
            }
            if (item.site_icon) {
                key("site_icon");
                site_icon(*item.site_icon);
            }
        } else if (item.site_icon) {
            // The shared form has exactly two fixed orders; other devices compare these bytes,
            // so neither may change.
            key("site_icon");
            site_icon(*item.site_icon);
            key("fields");
            custom_fields(item.fields);
            key("created_at");
            s_.signed_integer(item.created_at);
            key("updated_at");
            s_.signed_integer(item.updated_at);
        } else {
            // This is not the branch above minus the icon: here updated_at comes first and
            // created_at last, while there the order is fields, created_at, updated_at. The two
            // cannot be folded into one.
            key("updated_at");
            s_.signed_integer(item.updated_at);
            key("fields");
            custom_fields(item.fields);
            key("created_at");
            s_.signed_integer(item.created_at);
        }
        s_.byte('}');
    }

    // Public because an icon is also written on its own, outside an item. The optional members are
    // left out when they have no value.
    void site_icon(const SiteIcon& icon) {
        s_.byte('{');
        key_first("site");
        s_.string("site", icon.site);
        key("media_type");
        s_.string("media_type", icon.media_type);
        key("data");
        s_.base64url(icon.data);
        if (icon.name) {
            key("name");
            s_.string("name", *icon.name);
        }
        if (icon.fetched_at) {
            key("fetched_at");
            s_.signed_integer(*icon.fetched_at);
        }
        if (icon.tile) {
            key("tile");
            s_.unsigned_integer(*icon.tile);
        }
        s_.byte('}');
    }

  private:
    // `"name":` after a comma, or right after the opening brace.
    void key(std::string_view name) {
        s_.byte(',');
        key_first(name);
    }
    // The name goes out unescaped, so it has to be plain text without quotes, backslashes or
    // control characters.
    void key_first(std::string_view name) {
        s_.byte('"');
        s_.raw(name);
        s_.raw("\":");
    }
    // The key name is not written here; it tells the sink what to report if the value is not valid
    // UTF-8.
    void text(std::string_view key_name, const SecretString& value) {
        s_.string(key_name, value.view());
    }
    // A member after the first: ',"name":' and the text.
    void text_member(std::string_view name, const SecretString& value) {
        key(name);
        text(name, value);
    }
    void boolean(bool value) { s_.raw(value ? std::string_view("true") : "false"); }
    void null() { s_.raw("null"); }

    void id(const ItemId& value) { s_.item_id(value); }

    // All elements share the list's key, so a bad third tag is reported as "tags" without its
    // position.
    void text_list(std::string_view key_name, const std::vector<SecretString>& values) {
        s_.byte('[');
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                s_.byte(',');
            }
            text(key_name, values[i]);
        }
        s_.byte(']');
    }

    // The callable writes one complete value; the commas belong to this method, and an empty list
    // comes out as [].
    template <class T, class F>
    void list(const std::vector<T>& values, F&& element) {
        s_.byte('[');
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                s_.byte(',');
            }
            element(values[i]);
        }
        s_.byte(']');
    }

    void custom_fields(const std::vector<CustomField>& fields) {
        list(fields, [this](const CustomField& field) {
            s_.byte('{');
            key_first("label");
            text("label", field.label);
            text_member("value", field.value);
            key("kind");
            s_.string("kind", field_kind_name(field.kind));
            s_.byte('}');
        });
    }

    void content(const ItemContent& content) {
        s_.byte('{');
        // The kind takes the first place in the object, so the record writers below begin every
        // top-level member with a comma through key or text_member. A secure note adds no member,
        // leaving the kind alone in its object.
        key_first("kind");
        s_.string("kind", content_kind_name(content.kind()));
        switch (content.kind()) {
            case ContentKind::Login:
                login(*content.login());
                break;
            case ContentKind::SecureNote:
                break;
            case ContentKind::CreditCard:
                credit_card(*content.credit_card());
                break;
            case ContentKind::Identity:
                identity(*content.identity());
                break;
            case ContentKind::ApiKey:
                api_key(*content.api_key());
                break;
            case ContentKind::Account:
                account(*content.account());
                break;
            case ContentKind::Wifi:
                wifi(*content.wifi());
                break;
        }
        s_.byte('}');
    }

    void login(const Login& login) {
        text_member("username", login.username);
        text_member("password", login.password);
        key("urls");
        text_list("urls", login.urls);
        key("totp");
        // A missing totp is an explicit null, so its key is present in every login.
        if (login.totp) {
            totp(*login.totp);
        } else {
            null();
        }
        key("passkeys");
        list(login.passkeys, [this](const Passkey& passkey) { this->passkey(passkey); });
        // Sign-ins are left out when there are none, while urls, passkeys and previous_passwords
        // are written as [] when empty. Writing an empty list here would change the bytes of every
        // login without sign-ins.
        if (!login.sign_ins.empty()) {
            key("sign_ins");
            list(login.sign_ins, [this](const SignIn& sign_in) {
                s_.byte('{');
                key_first("provider");
                text("provider", sign_in.provider);
                text_member("account", sign_in.account);
                s_.byte('}');
            });
        }
        key("previous_passwords");
        list(login.previous_passwords, [this](const PreviousPassword& previous) {
            s_.byte('{');
            key_first("password");
            text("password", previous.password);
            key("replaced_at");
            s_.signed_integer(previous.replaced_at);
            s_.byte('}');
        });
        // Like sign_ins, the recipe has no null form: without one the key is absent.
        if (login.password_recipe) {
            key("password_recipe");
            recipe(*login.password_recipe);
        }
    }

    void totp(const TotpRecord& record) {
        s_.byte('{');
        key_first("secret");
        s_.base64url(record.secret());
        key("algorithm");
        s_.string("algorithm", totp_algorithm_name(record.algorithm()));
        key("digits");
        s_.unsigned_integer(record.digits());
        key("period");
        s_.unsigned_integer(record.period());
        s_.byte('}');
    }

    // The credential id, user handle and private key are raw bytes and go out as base64url, so
    // they cannot fail the UTF-8 check as the text members can.
    void passkey(const Passkey& passkey) {
        s_.byte('{');
        key_first("credential_id");
        s_.base64url(passkey.credential_id);
        text_member("rp_id", passkey.rp_id);
        key("user_handle");
        s_.base64url(passkey.user_handle);
        text_member("user_name", passkey.user_name);
        text_member("user_display_name", passkey.user_display_name);
        key("private_key");
        s_.base64url(passkey.private_key);
        key("sign_count");
        s_.unsigned_integer(passkey.sign_count);
        key("created_at");
        s_.signed_integer(passkey.created_at);
        s_.byte('}');
    }

    void recipe(const PasswordRecipe& recipe) {
        s_.byte('{');
        // The random style is expressed by leaving "style" out, which makes length the first
        // member and so the one without a comma. A random recipe of length 20 starts {"length":20,
        // and any other style starts with "style" and puts length second.
        if (recipe.style == PasswordStyle::Random) {
            key_first("length");
        } else {
            key_first("style");
            s_.string("style", password_style_name(recipe.style));
            key("length");
        }
        s_.unsigned_integer(recipe.length);
        key("lowercase");
        boolean(recipe.lowercase);
        key("uppercase");
        boolean(recipe.uppercase);
        key("digits");
        boolean(recipe.digits);
        key("symbols");
        boolean(recipe.symbols);
        key("avoid_ambiguous");
        boolean(recipe.avoid_ambiguous);
        // No excluded characters means no key, not an empty string.
        if (!recipe.excluded.empty()) {
            key("excluded");
            s_.string("excluded", recipe.excluded);
        }
        s_.byte('}');
    }

    void credit_card(const CreditCard& card) {
        text_member("issuer", card.issuer);
        text_member("cardholder_name", card.cardholder_name);
        text_member("number", card.number);
        key("expiry");
        // Month and year are plain numbers without padding, so March is 3 and not 03; a card
        // without an expiry gets null.
        if (card.expiry) {
            s_.byte('{');
            key_first("month");
            s_.unsigned_integer(card.expiry->month);
            key("year");
            s_.unsigned_integer(card.expiry->year);
            s_.byte('}');
        } else {
            null();
        }
        text_member("security_code", card.security_code);
        text_member("pin", card.pin);
    }

    void identity(const Identity& identity) {
        key("entity");
        s_.string("entity", identity_entity_name(identity.entity));
        text_member("first_name", identity.first_name);
        text_member("middle_name", identity.middle_name);
        text_member("last_name", identity.last_name);
        text_member("email", identity.email);
        text_member("phone", identity.phone);
        text_member("company", identity.company);
        text_member("tax_id", identity.tax_id);
        key("address");
        const Address& address = identity.address;
        s_.byte('{');
        key_first("line1");
        text("line1", address.line1);
        text_member("line2", address.line2);
        text_member("city", address.city);
        text_member("region", address.region);
        text_member("postal_code", address.postal_code);
        text_member("country", address.country);
        s_.byte('}');
        text_member("legal_name", identity.legal_name);
        text_member("trade_name", identity.trade_name);
        text_member("state_registration", identity.state_registration);
        key("avatar");
        // The address object is written even when its texts are empty, but a missing avatar
        // becomes null.
        if (identity.avatar) {
            s_.byte('{');
            key_first("media_type");
            text("media_type", identity.avatar->media_type);
            key("data");
            s_.base64url(identity.avatar->data);
            s_.byte('}');
        } else {
            null();
        }
    }

    void api_key(const ApiKey& key_record) {
        text_member("key_id", key_record.key_id);
        text_member("secret", key_record.secret);
        text_member("host", key_record.host);
        key("expires_at");
        // No expiry is an explicit null here, whereas an absent Wi-Fi security value drops its
        // key.
        if (key_record.expires_at) {
            s_.signed_integer(*key_record.expires_at);
        } else {
            null();
        }
    }

    void account(const AccountCode& account) {
        text_member("email", account.email);
        text_member("code", account.code);
    }

    void wifi(const Wifi& wifi) {
        text_member("ssid", wifi.ssid);
        text_member("password", wifi.password);
        if (wifi.security) {
            key("security");
            s_.string("security", wifi_security_name(*wifi.security));
        }
    }

    Sink& s_;
};

VaultError not_utf8(std::string_view key) {
    // The message names the key and leaves the text itself out, so a secret does not travel with
    // the error. For a bad title it reads: the text under "title" is not valid UTF-8.
    std::string message = "the text under \"";
    message.append(key);
    message.append("\" is not valid UTF-8");
    return VaultError(ReadError{ReadErrorKind::BadTextForm, std::move(message), {}, {}});
}

// The exact length of an item in `form`, or the refusal of its first text that is not UTF-8.
std::expected<std::size_t, VaultError> measure(const Item& item, Form form) {
    CountingSink counter;
    ItemWriter<CountingSink>(counter).item(item, form);
    // The check comes after the whole walk, and the length is handed out only if every text
    // passed.
    if (counter.failed()) {
        return std::unexpected(not_utf8(counter.bad_key()));
    }
    return counter.length();
}

// Writes exactly `length` bytes at `out`, as measured for the same item and form.
void write_measured(const Item& item, Form form, char* out, [[maybe_unused]] std::size_t length) {
    // The item must not change between measuring and this call, because the sink would write past
    // a length that no longer fits.
    WritingSink writer(out);
    ItemWriter<WritingSink>(writer).item(item, form);
    // Catches the two passes drifting apart. With NDEBUG the assert disappears, which leaves
    // length unused and explains its attribute.
    assert(writer.position() == out + length);
}

std::expected<SecretBytes, VaultError> write_form(const Item& item, Form form) {
    auto length = measure(item, form);
    if (!length) {
        return std::unexpected(std::move(length.error()));
    }
    // One allocation of exactly the final size; the writing pass never grows it.
    SecretBytes out(*length);
    // Both passes get the same item and form; measuring one form and writing the other would give
    // a wrong length.
    write_measured(item, form, reinterpret_cast<char*>(out.data()), *length);
    return out;
}

}  // namespace

std::expected<SecretBytes, VaultError> Item::to_json() const {
    return write_form(*this, Form::Full);
}

std::expected<SecretBytes, VaultError> Item::to_canonical_json() const {
    return write_form(*this, Form::Shared);
}

// Walks the whole item to get the length of the full form, and fails on the same texts as to_json.
std::expected<std::size_t, VaultError> Item::json_length() const {
    return measure(*this, Form::Full);
}

std::expected<void, VaultError> Item::write_json(SecretBytes& buffer) const {
    auto length = measure(*this, Form::Full);
    // Measuring comes before the resize, so an item that is refused leaves the buffer untouched.
    if (!length) {
        return std::unexpected(std::move(length.error()));
    }
    // The item is appended: with 10 bytes present and 200 measured, the buffer grows to 210 and
    // writing starts at offset 10. The offset is kept rather than a pointer, because the resize
    // may move the storage.
    const std::size_t start = buffer.size();
    buffer.resize(start + *length);
    write_measured(*this, Form::Full, reinterpret_cast<char*>(buffer.data()) + start, *length);
    return {};
}

std::expected<Bytes, VaultError> SiteIcon::to_json() const {
    CountingSink counter;
    // Runs the two passes directly on the icon, as measure and write_measured take only whole
    // items. An icon has no form, so these bytes equal the site_icon value inside an item.
    ItemWriter<CountingSink>(counter).site_icon(*this);
    if (counter.failed()) {
        return std::unexpected(not_utf8(counter.bad_key()));
    }
    Bytes out(counter.length());
    WritingSink writer(reinterpret_cast<char*>(out.data()));
    ItemWriter<WritingSink>(writer).site_icon(*this);
    return out;
}

}  // namespace vorlamen::vault
