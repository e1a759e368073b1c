/*
 * Gives a client error two texts: a sentence for messages and a compact form for debugging. Both
 * visit the stored alternative, so an alternative added to the variant needs a lambda in each. The
 * debug form escapes texts that came from outside, while the message inserts them as they are.
 */
#include "sync/client/client_error.h"

#include <cstdio>

#include "sync/client/debug_text.h"
#include "vault/base/item_id.h"
#include "vault/base/overloaded.h"

namespace vorlamen::sync {
namespace {

std::string id_text(const vault::IdBytes& id) {
    return vault::ItemId(id).to_string();
}

}  // namespace

// Makes a text fit on one line with visible limits: the three characters a, line feed, b become
// "a\nb", with the quotes included and the line feed written as a backslash and n.
std::string quoted_debug_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the cast, bytes of multi-byte characters would be negative where char is
                // signed and would be escaped as if they were control characters.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escape[8];
                    // Only values below 0x20 or equal to 0x7f get here, so at most two hex digits
                    // are written and the buffer holds them with the terminator.
                    std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// An Api error with status 404 and code not_found reads "the server answered 404: not_found". A
// vault error supplies its own sentence without a prefix.
std::string ClientError::message() const {
    return std::visit(
        vault::Overloaded{
            [](const Api& e) {
                return "the server answered " + std::to_string(e.status) + ": " + e.code;
            },
            [](const Network& e) { return "could not reach the server: " + e.description; },
            [](const InvalidResponse&) -> std::string {
                return "the server sent an invalid answer";
            },
            [](const WeakKdf&) -> std::string {
                return "the server's key derivation parameters are too weak";
            },
            [](const KeysChanged& e) { return "the keys of " + id_text(e.person) + " changed"; },
            [](const Unverified& e) {
                return "the safety code of " + id_text(e.person) + " wasn't compared";
            },
            [](const Closed&) -> std::string { return "the vault was closed"; },
            [](const vault::VaultError& e) { return e.message(); },
        },
        value_);
}

// The same Api error reads Api { status: 404, code: "not_found" } here. A vault error is wrapped
// in Vault(...), so its origin stays visible, and persons appear by id only.
std::string ClientError::debug() const {
    return std::visit(
        vault::Overloaded{
            [](const Api& e) {
                return "Api { status: " + std::to_string(e.status) +
                       ", code: " + quoted_debug_text(e.code) + " }";
            },
            [](const Network& e) { return "Network(" + quoted_debug_text(e.description) + ")"; },
            [](const InvalidResponse&) -> std::string { return "InvalidResponse"; },
            [](const WeakKdf&) -> std::string { return "WeakKdf"; },
            [](const KeysChanged& e) { return "KeysChanged(" + id_text(e.person) + ")"; },
            [](const Unverified& e) { return "Unverified(" + id_text(e.person) + ")"; },
            [](const Closed&) -> std::string { return "Closed"; },
            [](const vault::VaultError& e) { return "Vault(" + e.debug() + ")"; },
        },
        value_);
}

}  // namespace vorlamen::sync
