#pragma once

// Copies the user asked for. A sensitive copy carries the marks that keep it out of clipboard
// history and managers, and, unless `ClearClipboard` is off, is cleared 90 s later while the
// clipboard still holds it. Only the clipboard selection is written, never the primary one.

#include <QByteArray>
#include <QMimeData>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include "framework/app_context.h"
#include "vault/base/secret.h"

namespace vorlamen {

inline constexpr std::chrono::seconds clipboard_clear_delay{90};

enum class ClipboardError {
    // The clipboard did not take the copy (another program took it, or none is reachable).
    Refused,
};

// What a copy needs of the desktop's clipboard (its clipboard selection only).
class ClipboardPort {
  public:
    virtual ~ClipboardPort() = default;
    // Replaces the clipboard's contents by `data` in one write.
    virtual void write(std::unique_ptr<QMimeData> data) = 0;
    // Whether the clipboard is still ours; none where the platform cannot tell.
    [[nodiscard]] virtual std::optional<bool> owned() const = 0;
    // The clipboard's text as UTF-8, or none when it holds no text.
    [[nodiscard]] virtual std::optional<QByteArray> text() const = 0;
    // Empties the clipboard.
    virtual void clear() = 0;
};

// The application's clipboard through Qt (`QClipboard::Clipboard`); ownership is known on X11.
[[nodiscard]] ClipboardPort& qt_clipboard();

// Writes `value` to `port`; `value` is wiped on every path. A sensitive copy is one write holding
// the text ("text/plain" and "text/plain;charset=utf-8", as UTF-8), "x-kde-passwordManagerHint"
// = "secret" and three names of 4 zero bytes each that keep it out of history and cloud
// clipboards; when clearing is on, `clear_clipboard_later` follows. Refused when the clipboard is
// not ours right after the write; nothing is then scheduled and the caller shows its failure.
// `port` must outlive the context.
[[nodiscard]] std::expected<void, ClipboardError> copy_to_clipboard(framework::AppContext& context,
                                                                    ClipboardPort& port,
                                                                    vault::SecretString value,
                                                                    bool sensitive);
// As above, on `qt_clipboard()`.
[[nodiscard]] std::expected<void, ClipboardError> copy_to_clipboard(framework::AppContext& context,
                                                                    vault::SecretString value,
                                                                    bool sensitive);

// Remembers only the length and a keyed hash of `value` and, 90 s later or when the application
// is about to quit, whichever comes first, clears `port` when it still holds that text. A
// clipboard known to be no longer ours is not read. The task belongs to the context's root.
void clear_clipboard_later(framework::AppContext& context, ClipboardPort& port,
                           const vault::SecretString& value);

}  // namespace vorlamen
