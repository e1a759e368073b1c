/*
 * Strips or rewrites the parts of an event that can carry personal data before it is sent.
 * `filter_crash_event` works on its own copy: it erases or empties some fields and passes selected
 * texts through `scrub_text`, which shortens the profile path and then masks URLs and e-mail
 * addresses word by word. Fields it does not name pass through unchanged, so new text added to
 * events needs its own step here.
 */
#include "base/crash/crash_filter.h"

#include <vector>

#include "base/entry/crash_reports.h"
#include "vault/base/unicode.h"

namespace vorlamen::crash {
namespace {

using nlohmann::json;

// Replaces each occurrence: with profile "/home/u", "/home/u/a.log" becomes "~/a.log".
std::string without_profile(std::string_view text, const std::optional<std::string>& profile) {
    // An empty profile would match at every position without moving `from` forward, and the loop
    // would not end.
    if (!profile || profile->empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t found = text.find(*profile, from);
        if (found == std::string_view::npos) {
            out.append(text.substr(from));
            return out;
        }
        out.append(text.substr(from, found - from));
        out += '~';
        from = found + profile->size();
    }
}

bool reads_as_email(std::string_view word) {
    const std::size_t at = word.find('@');
    if (at == std::string_view::npos || at == 0) {
        return false;
    }
    if (word.find('.', at + 1) == std::string_view::npos) {
        return false;
    }
    const std::string_view before = word.substr(0, at);
    // Steps by whole code points, so letters outside ASCII count as well.
    for (std::size_t offset = 0; offset < before.size();) {
        const vault::CodePoint point = vault::code_point_at(before, offset);
        if (vault::is_alphanumeric(point.value)) {
            return true;
        }
        offset += point.length;
    }
    return false;
}

std::string scrub_word(std::string_view word) {
    if (word.find("://") != std::string_view::npos) {
        return "[url]";
    }
    if (reads_as_email(word)) {
        return "[email]";
    }
    return std::string(word);
}

// Rewrites `object[key]` when it is a string.
void scrub_field(json& object, const char* key, const std::optional<std::string>& profile) {
    if (!object.is_object()) {
        return;
    }
    const auto found = object.find(key);
    if (found != object.end() && found->is_string()) {
        *found = scrub_text(found->get_ref<const std::string&>(), profile);
    }
}

// The items of a list held directly or, as the event protocol has it, under "values"/"images".
json* list_in(json& object, const char* key, const char* wrapped) {
    // The result points into `object`, so callers can edit the items in place; it is null when no
    // list is found in either form.
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        return nullptr;
    }
    if (found->is_array()) {
        return &*found;
    }
    if (found->is_object()) {
        const auto inner = found->find(wrapped);
        if (inner != found->end() && inner->is_array()) {
            return &*inner;
        }
    }
    return nullptr;
}

// Handles both forms the field can take, plain text or an object holding the text.
void scrub_message(json& event, const char* key, const std::optional<std::string>& profile) {
    const auto found = event.find(key);
    if (found == event.end()) {
        return;
    }
    if (found->is_string()) {
        *found = scrub_text(found->get_ref<const std::string&>(), profile);
        return;
    }
    if (found->is_object()) {
        scrub_field(*found, "message", profile);
        scrub_field(*found, "formatted", profile);
        // Parameters can hold raw values of any type, so they are emptied rather than scrubbed.
        if (found->contains("params")) {
            (*found)["params"] = json::array();
        }
    }
}

}  // namespace

std::string scrub_text(std::string_view text, const std::optional<std::string>& profile) {
    // Done on the whole text before splitting, because a profile path may itself contain spaces.
    // `rest` is a view of this string, which must outlive the loop.
    const std::string home = without_profile(text, profile);
    const std::string_view rest(home);
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t space = rest.find(' ', from);
        out += scrub_word(rest.substr(
            from, space == std::string_view::npos ? std::string_view::npos : space - from));
        // The last word has no space after it. Consecutive spaces give empty words, which pass
        // unchanged, so the spacing is kept.
        if (space == std::string_view::npos) {
            return out;
        }
        out += ' ';
        from = space + 1;
    }
}

std::optional<json> filter_crash_event(json event, const std::optional<std::string>& profile) {
    // Read once for each event, before anything else. Relaxed order is enough because no other
    // data is read on the strength of this flag.
    if (!crash_reports_allowed.load(std::memory_order_relaxed)) {
        return std::nullopt;
    }
    // Erasing by key throws on a value that is not an object, so such a value is returned as it
    // came.
    if (!event.is_object()) {
        return event;
    }
    event.erase("server_name");
    event.erase("user");
    event.erase("request");
    if (event.contains("breadcrumbs")) {
        event["breadcrumbs"] = json::array();
    }
    // Works as an allow list: a string under "detail" is kept, scrubbed, and every other entry is
    // lost. If "extra" is not an object it becomes an empty one.
    if (const auto extra = event.find("extra"); extra != event.end()) {
        json kept = json::object();
        if (extra->is_object()) {
            if (const auto detail = extra->find("detail");
                detail != extra->end() && detail->is_string()) {
                kept["detail"] = scrub_text(detail->get_ref<const std::string&>(), profile);
            }
        }
        *extra = std::move(kept);
    }
    if (const auto contexts = event.find("contexts");
        contexts != event.end() && contexts->is_object()) {
        contexts->erase("app");
        if (const auto device = contexts->find("device");
            device != contexts->end() && device->is_object()) {
            device->erase("name");
        }
    }
    scrub_message(event, "message", profile);
    scrub_message(event, "logentry", profile);
    if (json* exceptions = list_in(event, "exception", "values")) {
        for (json& exception : *exceptions) {
            // Comes before the type check because `scrub_field` itself ignores a value that is not
            // an object.
            scrub_field(exception, "value", profile);
            if (!exception.is_object()) {
                continue;
            }
            const auto trace = exception.find("stacktrace");
            if (trace == exception.end()) {
                continue;
            }
            // Accepts the frames directly as a list or nested once more under the same key.
            if (json* frames = list_in(*trace, "frames", "frames"); frames != nullptr) {
                for (json& frame : *frames) {
                    scrub_field(frame, "abs_path", profile);
                    // Local variables can hold any user data, so they are emptied, not scrubbed.
                    if (frame.is_object() && frame.contains("vars")) {
                        frame["vars"] = json::object();
                    }
                }
            }
        }
    }
    // Module paths are the event's other source of file paths; one below the profile is shortened
    // to start with "~".
    if (json* images = list_in(event, "debug_meta", "images")) {
        for (json& image : *images) {
            scrub_field(image, "code_file", profile);
        }
    }
    return event;
}

}  // namespace vorlamen::crash
