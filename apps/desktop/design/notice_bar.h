#pragma once

#include <QColor>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "framework/app_globals.h"

namespace vorlamen::design {

// A text action of a notice bar; `on_click` gets the click event.
struct NoticeAction {
    QString id;
    QString label;
    std::shared_ptr<std::function<void(QMouseEvent*)>> on_click;
};

// A rounded strip: an 18 px icon in `icon_color`, the message, and the actions at the right
// end. `disabled` greys the actions out and they ignore clicks.
struct NoticeBar {
    std::vector<NoticeAction> actions;
    QString id;
    QString text;
    QString icon;
    QColor icon_color;
    bool disabled = false;
};

class NoticeBarView final : public QWidget {
    Q_OBJECT

  public:
    NoticeBarView(const framework::AppGlobals& globals, NoticeBar bar, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
};

}  // namespace vorlamen::design
