/*
 * Turns an AppMessage into compact JSON held in a SecretBytes buffer. serialize_app_message
 * creates one Writer and visits the message; the write_ helpers then descend into results, items,
 * fills and errors, all appending to that same Writer. No tree is built first, so the order of
 * calls is the order of the output, and each key must be followed by exactly one value. Strings
 * pass through append_bridge_json_string, which escapes them and replaces invalid UTF-8.
 * Enumerators and variant positions become names through lookup tables, so tables and types must
 * keep the same order.
 */
#include "bridge/app_message.h"

#include <charconv>
#include <utility>

namespace vorlamen::bridge {

namespace {

// Merges several lambdas into one callable for std::visit: the using line puts their call
// operators into one overload set, and the active alternative picks its match. The visitors below
// have no catch-all, so a new alternative that no handler accepts stops the build.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8_sequence(const unsigned char* text, std::size_t left) {
    // Needs `left` to be at least 1, because the lead byte is read before the length check. ASCII
    // bytes also end in a 0 result, so the caller has to handle bytes below 0x80 itself.
    const unsigned char lead = text[0];
    std::size_t length = 0;
    // The range allowed for the second byte: the plain continuation range, unless one of four lead
    // bytes narrows it. Later bytes are checked against the full range.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only spell code points below 0x80, which take one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            // F0 8F BF BF would spell U+FFFF, which already fits in three bytes.
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing past U+10FFFF
        }
    } else {
        return 0;
    }
    // The length test comes first so that text[1] is not read past the end. For E2 82 AC with
    // `left` 3, 82 is in range and the loop accepts AC, so the result is 3; with `left` 2 it is 0.
    if (left < length || text[1] < low || text[1] > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (text[i] < 0x80 || text[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Appends JSON to one buffer and places commas with a single flag. No stack is needed for nesting:
// once an inner object closes, the enclosing one already has a key, so the flag can simply become
// false. Nesting is not checked; callers must pair open_object with close_object.
class Writer {
  public:
    Writer() { out_.reserve(128); }

    void raw(std::string_view text) {
        // Nothing is escaped here, so the text must already be valid JSON, such as null, true or
        // digits.
        out_.append({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    // ,"key": (the comma left out before an object's first key)
    void key(std::string_view name) {
        if (!first_) {
            out_.push_back(',');
        }
        // For {"id":"a","title":"b"} the first key finds the flag true and writes no comma;
        // clearing it here makes the second key write one.
        first_ = false;
        append_bridge_json_string(out_, name);
        out_.push_back(':');
    }
    void open_object() {
        out_.push_back('{');
        first_ = true;
    }
    void close_object() {
        out_.push_back('}');
        // The next key belongs to the enclosing object, which already has a member and so needs a
        // comma, even if the inner object was empty.
        first_ = false;
    }
    void text(std::string_view value) { append_bridge_json_string(out_, value); }
    void optional_text(const std::optional<std::string>& value) {
        if (value) {
            text(*value);
        } else {
            raw("null");
        }
    }
    void flag(bool value) { raw(value ? "true" : "false"); }
    template <class Integer>
    void number(Integer value) {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars has
        // room for integers up to that width and its error code is not looked at.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        raw({digits, static_cast<std::size_t>(end - digits)});
    }
    template <class Item, class Write>
    void list(const std::vector<Item>& items, Write&& write) {
        // The commas between items are placed here, so `write` must emit exactly one value per
        // call. An empty vector gives [] without calling it.
        out_.push_back('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i != 0) {
                out_.push_back(',');
            }
            first_ = true;
            write(items[i]);
        }
        out_.push_back(']');
        // Scalar items leave the flag true from the loop, so without this line the key after ["a"]
        // would lose its comma.
        first_ = false;
    }
    void texts(const std::vector<std::string>& items) {
        list(items, [this](const std::string& item) { text(item); });
    }
    // "tag":"value" as an object's first member.
    void tag(std::string_view name, std::string_view value) {
        key(name);
        text(value);
    }

    // Moves the buffer out, so the Writer must not be used for output afterwards.
    vault::SecretBytes take() { return std::move(out_); }

  private:
    vault::SecretBytes out_;
    bool first_ = true;
};

// Adds members to the object that is already open instead of opening one, so the status sits
// beside "kind" in a status reply and beside "type" in a vault_status message.
void write_status(Writer& w, const BridgeStatus& status) {
    w.key("status");
    w.text(vault_state_name(status.status));
    w.key("shortcut");
    w.texts(status.shortcut);
    w.key("theme");
    w.text(status.theme_light ? "light" : "dark");
    w.key("submit_after_fill");
    w.flag(status.submit_after_fill);
}

void write_card_brand(Writer& w, const std::optional<vault::CardBrand>& brand) {
    // A brand value with no entry in the name table is written as null, just like no brand, so the
    // index cannot run past the table.
    if (brand && std::to_underlying(*brand) < card_brand_wire_names.size()) {
        w.text(card_brand_wire_names[std::to_underlying(*brand)]);
    } else {
        w.raw("null");
    }
}

void write_time(Writer& w, const std::optional<std::int64_t>& time) {
    if (time) {
        w.number(*time);
    } else {
        w.raw("null");
    }
}

void write_sharing(Writer& w, const std::optional<ItemSharing>& sharing) {
    if (!sharing) {
        w.raw("null");
        return;
    }
    w.open_object();
    w.key("level");
    // The enumerator's value is the index into the name table, so both must list the levels in the
    // same order. The same holds for the item kind, field, format, error and reason tables below.
    w.text(item_permission_names[std::to_underlying(sharing->level)]);
    w.key("owner");
    w.optional_text(sharing->owner);
    w.key("space");
    if (sharing->space) {
        w.open_object();
        w.key("id");
        w.text(sharing->space->id);
        w.key("name");
        w.text(sharing->space->name);
        w.close_object();
    } else {
        w.raw("null");
    }
    w.key("ownerDeleted");
    w.flag(sharing->owner_deleted);
    w.key("people");
    w.number(sharing->people);
    w.close_object();
}

// Writes the short form of an item, used in lists and for the single item of a saved or
// passkey-created result. Absent optional members become null instead of being left out, so each
// summary has the same keys.
void write_summary(Writer& w, const ItemSummary& item) {
    w.open_object();
    w.key("id");
    w.text(item.id);
    w.key("kind");
    w.text(bridge_item_kind_names[std::to_underlying(item.kind)]);
    w.key("title");
    w.text(item.title);
    w.key("subtitle");
    w.text(item.subtitle);
    w.key("account");
    w.text(item.account);
    w.key("favorite");
    w.flag(item.favorite);
    w.key("tags");
    w.texts(item.tags);
    w.key("urls");
    w.texts(item.urls);
    w.key("icon");
    w.optional_text(item.icon);
    w.key("cardBrand");
    write_card_brand(w, item.card_brand);
    w.key("updatedAt");
    w.number(item.updated_at);
    w.key("archivedAt");
    write_time(w, item.archived_at);
    w.key("sharing");
    write_sharing(w, item.sharing);
    w.close_object();
}

// Writes the whole member, key and array, so the caller needs an open object and must not write
// the key itself. An empty vector still yields the member, as in "logins":[].
void write_summaries(Writer& w, std::string_view name, const std::vector<ItemSummary>& items) {
    w.key(name);
    w.list(items, [&w](const ItemSummary& item) { write_summary(w, item); });
}

void write_field_key(Writer& w, const BridgeField& field) {
    const std::string_view name = bridge_field_names[std::to_underlying(field.kind)];
    // A kind that is not indexed is sent as a bare string; an indexed one becomes an object with
    // one member, so that a name n with index 2 gives {"n":2}. The reader has to accept both
    // shapes.
    if (!is_indexed_field(field.kind)) {
        w.text(name);
        return;
    }
    w.open_object();
    w.key(name);
    w.number(field.index);
    w.close_object();
}

void write_detail(Writer& w, const ItemDetail& item) {
    w.open_object();
    w.key("id");
    w.text(item.id);
    w.key("kind");
    w.text(bridge_item_kind_names[std::to_underlying(item.kind)]);
    w.key("title");
    w.text(item.title);
    w.key("favorite");
    w.flag(item.favorite);
    w.key("tags");
    w.texts(item.tags);
    w.key("fields");
    w.list(item.fields, [&w](const ItemField& field) {
        w.open_object();
        w.key("key");
        write_field_key(w, field.key);
        w.key("label");
        w.optional_text(field.label);
        w.key("value");
        // A field without a value gives null, which differs from the "" of an empty one. The value
        // is written whether or not `concealed` is set; that flag only travels beside it.
        if (field.value) {
            w.text(field.value->view());
        } else {
            w.raw("null");
        }
        w.key("concealed");
        w.flag(field.concealed);
        w.key("format");
        w.text(field_format_names[std::to_underlying(field.format)]);
        w.close_object();
    });
    w.key("avatar");
    w.optional_text(item.avatar);
    w.key("icon");
    w.optional_text(item.icon);
    w.key("cardBrand");
    write_card_brand(w, item.card_brand);
    w.key("notes");
    w.text(item.notes.view());
    w.key("hasTotp");
    w.flag(item.has_totp);
    w.key("passkeys");
    w.list(item.passkeys, [&w](const PasskeySummary& passkey) {
        w.open_object();
        w.key("credential");
        w.text(passkey.credential);
        w.key("rpId");
        w.text(passkey.rp_id);
        w.key("userName");
        w.text(passkey.user_name);
        w.key("createdAt");
        w.number(passkey.created_at);
        w.close_object();
    });
    w.key("previousPasswords");
    // Just the times are sent: each element is an integer, so no earlier password appears here.
    w.list(item.previous_passwords, [&w](std::int64_t time) { w.number(time); });
    w.key("createdAt");
    w.number(item.created_at);
    w.key("updatedAt");
    w.number(item.updated_at);
    w.key("archivedAt");
    write_time(w, item.archived_at);
    w.key("sharing");
    write_sharing(w, item.sharing);
    w.close_object();
}

// Each handler writes "kind" first and then its own members into the object opened here. That
// object is nested under "data", so its "kind" does not clash with the one of the reply result.
void write_fill(Writer& w, const FillData& data) {
    w.open_object();
    std::visit(Overloaded{
                   [&w](const LoginFill& login) {
                       w.tag("kind", "login");
                       w.key("username");
                       w.text(login.username.view());
                       w.key("password");
                       w.text(login.password.view());
                       // A missing sign-in leaves the whole "signIn" key out, unlike a card's
                       // missing expiry parts, which are written as null.
                       if (login.sign_in) {
                           w.key("signIn");
                           w.open_object();
                           w.key("provider");
                           w.text(login.sign_in->provider);
                           w.key("account");
                           w.text(login.sign_in->account);
                           w.close_object();
                       }
                   },
                   [&w](const CardFill& card) {
                       w.tag("kind", "credit_card");
                       w.key("cardholderName");
                       w.text(card.cardholder_name.view());
                       w.key("number");
                       w.text(card.number.view());
                       w.key("expiryMonth");
                       if (card.expiry_month) {
                           w.number(unsigned{*card.expiry_month});
                       } else {
                           w.raw("null");
                       }
                       w.key("expiryYear");
                       if (card.expiry_year) {
                           w.number(unsigned{*card.expiry_year});
                       } else {
                           w.raw("null");
                       }
                       w.key("securityCode");
                       w.text(card.security_code.view());
                   },
                   [&w](const IdentityFill& identity) {
                       w.tag("kind", "identity");
                       // Keys and values are matched by position, so identity.values needs an
                       // entry for each name in identity_fill_keys, in the same order. Empty
                       // values are sent as "" and not skipped.
                       for (std::size_t i = 0; i < identity_fill_keys.size(); ++i) {
                           w.key(identity_fill_keys[i]);
                           w.text(identity.values[i].view());
                       }
                   },
               },
               data);
    w.close_object();
}

void write_check(Writer& w, const LoginCheck& check) {
    w.open_object();
    std::visit(Overloaded{
                   [&w](const LoginKnown&) { w.tag("outcome", "known"); },
                   [&w](const LoginNew&) { w.tag("outcome", "new"); },
                   [&w](const LoginChanged& changed) {
                       w.tag("outcome", "changed");
                       write_summaries(w, "logins", changed.logins);
                   },
               },
               check);
    w.close_object();
}

void write_result(Writer& w, const ReplyResult& result) {
    w.open_object();
    // The name is looked up by the position of the active alternative, so reply_result_names must
    // follow the order of alternatives in ReplyResult; moving one without the other would label a
    // result with another's kind. The handlers below add their members to this same object.
    w.tag("kind", reply_result_names[result.index()]);
    std::visit(Overloaded{
                   [&w](const StatusResult& r) { write_status(w, r.status); },
                   [&w](const ItemsResult& r) {
                       write_summaries(w, "items", r.items);
                       w.key("truncated");
                       w.flag(r.truncated);
                   },
                   [&w](const ItemResult& r) {
                       w.key("item");
                       write_detail(w, r.item);
                   },
                   [&w](const SuggestionsResult& r) {
                       write_summaries(w, "logins", r.logins);
                       write_summaries(w, "cards", r.cards);
                       write_summaries(w, "identities", r.identities);
                       write_summaries(w, "sign_ins", r.sign_ins);
                       w.key("sign_in_with");
                       w.list(r.sign_in_with, [&w](const SignInWith& s) {
                           w.open_object();
                           w.key("item");
                           w.text(s.item);
                           w.key("provider");
                           w.text(s.provider);
                           w.key("account");
                           w.text(s.account);
                           w.close_object();
                       });
                       write_summaries(w, "codes", r.codes);
                   },
                   [&w](const FillResult& r) {
                       w.key("data");
                       write_fill(w, r.data);
                   },
                   [&w](const CodeResult& r) {
                       w.key("code");
                       w.text(r.code.view());
                   },
                   [&w](const PasswordResult& r) {
                       w.key("generated");
                       w.open_object();
                       w.key("password");
                       w.text(r.generated.password.view());
                       w.key("entropyBits");
                       w.number(r.generated.entropy_bits);
                       w.close_object();
                   },
                   [&w](const LoginCheckResult& r) {
                       w.key("check");
                       write_check(w, r.check);
                   },
                   [&w](const SignInCheckResult& r) {
                       w.key("known");
                       w.flag(r.known);
                       write_summaries(w, "logins", r.logins);
                       w.key("suggested");
                       w.optional_text(r.suggested);
                   },
                   [&w](const CodeOfferResult& r) {
                       w.key("offer");
                       w.open_object();
                       w.key("issuer");
                       w.text(r.offer.issuer);
                       w.key("account");
                       w.text(r.offer.account);
                       w.key("known");
                       w.flag(r.offer.known);
                       write_summaries(w, "logins", r.offer.logins);
                       w.key("withCode");
                       w.texts(r.offer.with_code);
                       w.key("suggested");
                       w.optional_text(r.offer.suggested);
                       w.close_object();
                   },
                   [&w](const SavedResult& r) {
                       w.key("item");
                       write_summary(w, r.item);
                   },
                   [&w](const PasskeysResult& r) {
                       w.key("rpId");
                       w.text(r.rp_id);
                       w.key("passkeys");
                       w.list(r.passkeys, [&w](const PasskeyChoice& choice) {
                           w.open_object();
                           w.key("credential");
                           w.text(choice.credential);
                           w.key("userName");
                           w.text(choice.user_name);
                           w.key("title");
                           w.text(choice.title);
                           w.close_object();
                       });
                   },
                   [&w](const PasskeyAssertionResult& r) {
                       w.key("assertion");
                       w.open_object();
                       w.key("credential");
                       w.text(r.assertion.credential);
                       w.key("clientDataJson");
                       w.text(r.assertion.client_data_json);
                       w.key("authenticatorData");
                       w.text(r.assertion.authenticator_data);
                       w.key("signature");
                       w.text(r.assertion.signature);
                       w.key("userHandle");
                       w.optional_text(r.assertion.user_handle);
                       w.close_object();
                   },
                   [&w](const PasskeyOfferResult& r) {
                       w.key("offer");
                       w.open_object();
                       w.key("rpId");
                       w.text(r.offer.rp_id);
                       w.key("excluded");
                       w.flag(r.offer.excluded);
                       write_summaries(w, "logins", r.offer.logins);
                       w.key("suggested");
                       w.optional_text(r.offer.suggested);
                       w.close_object();
                   },
                   [&w](const PasskeyCreatedResult& r) {
                       w.key("item");
                       write_summary(w, r.item);
                       w.key("registration");
                       w.open_object();
                       w.key("credential");
                       w.text(r.registration.credential);
                       w.key("clientDataJson");
                       w.text(r.registration.client_data_json);
                       w.key("authenticatorData");
                       w.text(r.registration.authenticator_data);
                       w.key("attestationObject");
                       w.text(r.registration.attestation_object);
                       w.key("publicKey");
                       w.text(r.registration.public_key);
                       w.close_object();
                   },
                   [](const DoneResult&) {},
               },
               result);
    // DoneResult adds nothing, so its object closes with "kind" as the sole member.
    w.close_object();
}

void write_error(Writer& w, const BridgeError& error) {
    w.open_object();
    w.tag("code", bridge_error_names[std::to_underlying(error.code)]);
    // The code decides which key the detail string goes under: "field", "person" or "reason".
    // TouchIdFailed also uses "reason" but fills it from a name table. Codes that reach the
    // default send "code" alone, and their detail is not passed on.
    switch (error.code) {
        case BridgeErrorCode::InvalidInput:
            w.key("field");
            w.text(error.detail);
            break;
        case BridgeErrorCode::TouchIdFailed:
            w.key("reason");
            w.text(touch_id_reason_names[std::to_underlying(error.reason)]);
            break;
        case BridgeErrorCode::KeysChanged:
            w.key("person");
            w.text(error.detail);
            break;
        case BridgeErrorCode::Server:
            w.key("reason");
            w.text(error.detail);
            break;
        default:
            break;
    }
    w.close_object();
}

}  // namespace

// Appends `text` as a quoted JSON string. Unchanged bytes are copied in stretches: `run` marks
// where the uncopied stretch starts, and flush copies it when a byte needs replacing or the text
// ends. For a"b the scan stops at index 1, flush(1) copies a, the escape \" follows, `run` becomes
// 2, and the last flush copies b, giving "a\"b". Empty text gives just the two quotes.
void append_bridge_json_string(vault::SecretBytes& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    out.push_back('"');
    std::size_t run = 0;  // start of the bytes copied as they are
    const auto flush = [&](std::size_t end) {
        // Two replaced bytes in a row leave an empty stretch between them.
        if (end > run) {
            out.append({bytes + run, end - run});
        }
    };
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = bytes[i];
        // These bytes only extend the run. 0x7F is among them, since JSON allows it unescaped.
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence(bytes + i, size - i);
            if (length != 0) {
                i += length;
                continue;
            }
            flush(i);
            // U+FFFD in UTF-8. One bad byte is replaced and the scan goes on at the next, so a
            // cut-off E2 82 at the end yields two of these, since 82 cannot start a sequence. The
            // output is therefore valid UTF-8 for any input.
            static constexpr std::uint8_t replacement[] = {0xEF, 0xBF, 0xBD};
            out.append(replacement);
            run = ++i;
            continue;
        }
        flush(i);
        char escape[6] = {'\\', 0, 0, 0, 0, 0};
        std::size_t length = 2;
        switch (c) {
            case '"':
                escape[1] = '"';
                break;
            case '\\':
                escape[1] = '\\';
                break;
            case '\b':
                escape[1] = 'b';
                break;
            case '\t':
                escape[1] = 't';
                break;
            case '\n':
                escape[1] = 'n';
                break;
            case '\f':
                escape[1] = 'f';
                break;
            case '\r':
                escape[1] = 'r';
                break;
            default:
                escape[1] = 'u';
                escape[2] = '0';
                escape[3] = '0';
                escape[4] = hex[c >> 4];
                escape[5] = hex[c & 0xF];
                length = 6;
                break;
        }
        out.append({reinterpret_cast<const std::uint8_t*>(escape), length});
        run = ++i;
    }
    flush(size);
    out.push_back('"');
}

// Produces one complete JSON object with "type" as its first member. ItemsChanged becomes
// {"type":"items_changed"}, and a Failure with id 7 starts with
// {"type":"failure","id":7,"error":{. Replies and failures carry an id; the other kinds do not.
vault::SecretBytes serialize_app_message(const AppMessage& message) {
    Writer w;
    w.open_object();
    std::visit(Overloaded{
                   [&w](const Reply& reply) {
                       w.tag("type", "reply");
                       w.key("id");
                       w.number(reply.id);
                       w.key("result");
                       write_result(w, reply.result);
                   },
                   [&w](const Failure& failure) {
                       w.tag("type", "failure");
                       w.key("id");
                       w.number(failure.id);
                       w.key("error");
                       write_error(w, failure.error);
                   },
                   [&w](const VaultStatus& status) {
                       w.tag("type", "vault_status");
                       write_status(w, status.status);
                   },
                   [&w](const OpenPopup&) { w.tag("type", "open_popup"); },
                   [&w](const ItemsChanged&) { w.tag("type", "items_changed"); },
                   [&w](const FillPage& fill) {
                       w.tag("type", "fill_page");
                       w.key("item");
                       w.text(fill.item);
                       w.key("url");
                       w.text(fill.url);
                       w.key("open");
                       w.optional_text(fill.open);
                       w.key("submit");
                       w.flag(fill.submit);
                       w.key("new_tab");
                       w.flag(fill.new_tab);
                   },
               },
               message);
    w.close_object();
    return w.take();
}

}  // namespace vorlamen::bridge
