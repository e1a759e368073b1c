/*
 * Writes a `BridgeCall` as JSON text and builds requests with every key filled in. Both directions
 * walk `request_keys<Request>`, which pairs each key's name with a member pointer, so a new key of
 * a known type needs no change here. A key of a new type needs a `write_value` overload and a
 * branch in `sample_request`.
 */
#pragma once

// Calls written back as text, for tests and the fuzz target: a call read and written again must
// read back equal. Header-only so the fuzz build can use it without the test targets.

#include <string>
#include <utility>

#include "bridge/app_message.h"
#include "bridge/request.h"

namespace vorlamen::bridge::testing {

namespace detail {

// Quotes and escapes come from `append_bridge_json_string`, so callers add neither.
inline void write_text(std::string& out, std::string_view text) {
    vault::SecretBytes bytes;
    append_bridge_json_string(bytes, text);
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline void write_value(std::string& out, const std::string& value) {
    write_text(out, value);
}
inline void write_value(std::string& out, const vault::SecretString& value) {
    write_text(out, value.view());
}
inline void write_value(std::string& out, const std::optional<std::string>& value) {
    if (value) {
        // A missing value is written as null; the key itself is never left out.
        write_text(out, *value);
    } else {
        out += "null";
    }
}
// A string literal passed to `write_value` would convert to bool and land here, so fixed names go
// through `write_text` instead.
inline void write_value(std::string& out, bool value) {
    out += value ? "true" : "false";
}
inline void write_value(std::string& out, const std::vector<std::string>& value) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        write_text(out, value[i]);
    }
    out += ']';
}
// These keys are spelled out by hand and not taken from `request_keys`, so a new option has to be
// added here as well.
inline void write_value(std::string& out, const GeneratorOptions& value) {
    out += "{\"length\":" + std::to_string(value.length);
    out += ",\"lowercase\":";
    write_value(out, value.lowercase);
    out += ",\"uppercase\":";
    write_value(out, value.uppercase);
    out += ",\"digits\":";
    write_value(out, value.digits);
    out += ",\"symbols\":";
    write_value(out, value.symbols);
    out += ",\"avoidAmbiguous\":";
    write_value(out, value.avoid_ambiguous);
    out += '}';
}
inline void write_value(std::string& out, const BridgeField& value) {
    // The kind's numeric value selects its name, so the enum and `bridge_field_names` must keep
    // the same order. An indexed field becomes an object such as {"name":2}, any other a plain
    // string.
    const std::string_view name = bridge_field_names[static_cast<std::size_t>(value.kind)];
    if (is_indexed_field(value.kind)) {
        out += '{';
        write_text(out, name);
        out += ':' + std::to_string(value.index) + '}';
    } else {
        write_text(out, name);
    }
}

}  // namespace detail

// `call` as one JSON object; `positional` writes the method's position instead of its name.
inline std::string write_bridge_call(const BridgeCall& call, bool positional = false) {
    std::string out = "{\"id\":" + std::to_string(call.id) + ",\"method\":";
    const std::size_t method = call.request.index();
    if (positional) {
        out += std::to_string(method);
    } else {
        detail::write_text(out, bridge_method_names[method]);
    }
    std::visit(
        [&out](const auto& request) {
            using Request = std::remove_cvref_t<decltype(request)>;
            // Each key starts with its own comma, which works because "id" and "method" always
            // come before. The fold runs left to right, so keys appear in table order; a request
            // without keys adds nothing, as in {"id":7,"method":0}.
            std::apply(
                [&](const auto&... key) {
                    ((out += ',', detail::write_text(out, key.name), out += ':',
                      detail::write_value(out, request.*(key.member))),
                     ...);
                },
                request_keys<Request>);
        },
        call.request);
    out += '}';
    return out;
}

// A request of method `position` with a value in every key (texts that need escaping, a
// password, an indexed field).
inline BridgeRequest sample_request(std::size_t position) {
    BridgeRequest request;
    const auto make = [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((I == position ? (void)(request = BridgeRequest{std::in_place_index<I>}) : (void)0), ...);
    };
    make(std::make_index_sequence<bridge_method_count>{});
    std::visit(
        [](auto& value) {
            using Request = std::remove_cvref_t<decltype(value)>;
            std::apply(
                [&](const auto&... key) {
                    // A request without keys never calls `fill`, which would otherwise draw an
                    // unused warning.
                    [[maybe_unused]] const auto fill = [&](const auto& one) {
                        auto& member = value.*(one.member);
                        using Member = std::remove_cvref_t<decltype(member)>;
                        // For a key named "url" this is url "é" and a newline: a quote, a
                        // non-ASCII letter and a control character in one text.
                        const std::string text = std::string(one.name) + " \"é\"\n";
                        if constexpr (std::is_same_v<Member, std::string>) {
                            member = text;
                        } else if constexpr (std::is_same_v<Member, vault::SecretString>) {
                            member = vault::SecretString(text);
                        } else if constexpr (std::is_same_v<Member, std::optional<std::string>>) {
                            member = text;
                        } else if constexpr (std::is_same_v<Member, bool>) {
                            member = true;
                        } else if constexpr (std::is_same_v<Member, std::vector<std::string>>) {
                            member = {"a", text};
                        } else if constexpr (std::is_same_v<Member, GeneratorOptions>) {
                            // Neighbouring flags differ, so a mix-up of two adjacent ones changes
                            // the value read back.
                            member = {20, true, false, true, false, true};
                        } else {
                            member = BridgeField{BridgeFieldKind::PreviousPassword, 2};
                        }
                    };
                    (fill(key), ...);
                },
                request_keys<Request>);
        },
        request);
    return request;
}

}  // namespace vorlamen::bridge::testing
