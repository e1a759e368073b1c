#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "settings/core/menu_keys.h"

namespace vorlamen::settings {

class SettingsWindow;

// A row's 32 px "more" button: the vertical ellipsis, filled with the muted background while
// its menu (`key`) is open; a click opens or closes it. `set` shows the popup `menu_id` of
// `choices` `offset` px below it while its menu is open.
class RowMoreButton final : public QWidget {
    Q_OBJECT

  public:
    RowMoreButton(SettingsWindow& window, const QString& id, OpenMenu key, int side = 32);

    void set(const QString& menu_id, std::vector<MenuChoice> choices, int offset);
    [[nodiscard]] const OpenMenu& key() const noexcept { return key_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    SettingsWindow& window_;
    OpenMenu key_;
    std::vector<MenuChoice> choices_;
};

}  // namespace vorlamen::settings
