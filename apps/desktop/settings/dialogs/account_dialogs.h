#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string_view>

#include "framework/app_context.h"
#include "settings/dialogs/add_phone_code.h"
#include "settings/dialogs/dialog_state.h"

// The account dialogs as the settings window draws them over its pages: a 400 px card with the
// header, the body and the buttons, built when the dialog opens or its drawn content changes,
// and returned as it is while nothing it shows changed.
namespace vorlamen::settings {

class SettingsWindow;

// The panel of the open account dialog, `current` when it still shows the same; null with no
// dialog or a space dialog.
[[nodiscard]] QWidget* render_account_dialog(SettingsWindow& window, QWidget* current);

// A copy of `dialog` to draw from; the QR code in it is shared.
[[nodiscard]] SettingsDialog clone_settings_dialog(const SettingsDialog& dialog);

// The add-phone code, painted on every paint from the shared grid (no picture of it is kept):
// a white square rounded by 12 px with the code and its quiet zone, centred in `side` px.
class QrCanvas final : public QWidget {
    Q_OBJECT

  public:
    QrCanvas(std::shared_ptr<const QrCode> code, int side = 248, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::shared_ptr<const QrCode> code_;
};

// The line of a dialog's error (Rubik 14 px, the palette's error colour).
[[nodiscard]] QWidget* dialog_error_line(const framework::AppGlobals& globals, const QString& text);
// A widget that draws nothing, where a dialog has no error to show.
[[nodiscard]] QWidget* empty_element();
// A dialog's row with one button.
[[nodiscard]] QWidget* dialog_single_button_row(QWidget* button);
// The dialog's button row: `confirm` alone, or `cancel` then `confirm`. A click on `cancel`
// closes the window's dialog unless it is busy; `owner` bounds the connection.
[[nodiscard]] QWidget* dialog_button_row(SettingsWindow& window, QObject& owner,
                                         QAbstractButton* cancel, QWidget* confirm);
// The confirm button "confirm": the label, or while busy the busy label in its loading state.
[[nodiscard]] QWidget* dialog_confirm_button(framework::AppContext& context, const QString& label,
                                             const QString& busy_label, int variant,
                                             std::optional<std::string_view> icon, bool busy);

}  // namespace vorlamen::settings
