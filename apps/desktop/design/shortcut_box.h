#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "framework/app_globals.h"

namespace vorlamen::design {

// One key of a shown combination; `mono` draws it in the monospaced family.
struct KeyPart {
    QString text;
    bool mono = false;
};

// The framed global-shortcut box. With `recording_hint` present the box shows its recording
// look: the "ring" border with a soft 3 px glow, the prompt and the key plate in accent
// colours, the hint after the keys (once a part is shown) and a caret.
struct ShortcutBox {
    QString id;
    QString prompt;
    std::vector<KeyPart> parts;
    std::optional<QString> recording_hint;
    // The owner's controls at the right end; the view takes them over.
    std::vector<QWidget*> trailing;
};

// The glow lies outside the 48 px box: the widget keeps this margin on every side.
inline constexpr int shortcut_glow_px = 3;

class ShortcutBoxView final : public QWidget {
    Q_OBJECT

  public:
    ShortcutBoxView(const framework::AppGlobals& globals, ShortcutBox box,
                    QWidget* parent = nullptr);

    [[nodiscard]] bool recording() const noexcept { return recording_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    bool recording_;
};

}  // namespace vorlamen::design
