#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "framework/future.h"

namespace vorlamen::window {

// The tone and icon of a prompt.
enum class AlertLevel { Information, Warning, Critical };

// The index, in the answers as given, of the button the user chose; none when the prompt went
// away without one (Escape, closing or hiding it, a newer prompt on the same window, the window
// going).
using AlertAnswer = std::optional<std::size_t>;

// Shows a window-modal prompt on `window` with `message`, the optional `detail` under it and one
// button per entry of `answers`, in that order, and returns at once; the future gets the answer.
// Every text is shown as plain text. The prompt belongs to `window`, not to whoever awaits the
// answer: dropping the future or the task reading it leaves the prompt up and loses its answer.
// A prompt still open on `window` is closed first and answers none. Main thread.
[[nodiscard]] framework::Future<AlertAnswer> show_alert(QWidget& window, AlertLevel level,
                                                        const QString& message,
                                                        const std::optional<QString>& detail,
                                                        const std::vector<QString>& answers);

}  // namespace vorlamen::window
