#pragma once

// Copies the user asked for. A sensitive copy carries the marks that keep it out of clipboard
// history and managers, and, unless `ClearClipboard` is off, is cleared 90 s later while the
// clipboard still holds it. Only the clipboard selection is written, never the primary one.

#include <chrono>
#include <expected>

#include "framework/app_context.h"
#include "vault/base/secret.h"

namespace vorlamen {

inline constexpr std::chrono::seconds clipboard_clear_delay{90};

enum class ClipboardError {
    // The clipboard did not take the copy (another program holds it, or none is reachable).
    Refused,
};

// Writes `value` to the clipboard; `value` is wiped on every path. A sensitive copy is one write
// holding the text and its marks, followed, when clearing is on, by `clear_clipboard_later`.
// Refused when the clipboard is not ours right after the write; nothing is then scheduled.
[[nodiscard]] std::expected<void, ClipboardError> copy_to_clipboard(framework::AppContext& context,
                                                                    vault::SecretString value,
                                                                    bool sensitive);

// Remembers only the length and a keyed hash of `value` (wiped at once) and, 90 s later, clears
// the clipboard when it still holds that text. A waiting clear also runs when the application
// quits. The task belongs to the context's root.
void clear_clipboard_later(framework::AppContext& context, const vault::SecretString& value);

}  // namespace vorlamen
