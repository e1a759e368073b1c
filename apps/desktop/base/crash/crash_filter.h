#pragma once

// What a crash report may carry: every event passes through `filter_crash_event` just before it
// is sent, which enforces the user's "Error reports" switch and removes what could name the
// user or show vault content.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vorlamen::crash {

// `text` with every occurrence of `profile` (the user's home folder, exact and case-sensitive)
// replaced by "~", then each space-separated word (U+0020 only; runs of spaces are kept) that
// holds "://" replaced by "[url]" and each that reads as an e-mail address (a letter or digit
// before its first "@", which is not its first character, and a "." after it) by "[email]".
[[nodiscard]] std::string scrub_text(std::string_view text,
                                     const std::optional<std::string>& profile);

// None while `crash_reports_allowed` is off. Otherwise the event without server_name, user,
// request, breadcrumbs, the "app" context and the device's name; extra keeps only "detail",
// scrubbed; message, log entry (its params emptied), exception values, frames' abs_path (their
// vars emptied) and debug images' code_file are scrubbed. Everything else is left as it is.
// Never fails: fields that are absent or of another shape are passed over.
[[nodiscard]] std::optional<nlohmann::json> filter_crash_event(
    nlohmann::json event, const std::optional<std::string>& profile);

}  // namespace vorlamen::crash
