#pragma once

// The top strip of the command window over its list: the key logo, the filter chips (the kind,
// then the tags), the search field with its placeholder and filter hint, the scope button and the
// pin button, and the picker under the search field while the last word starts with "#" or "$".
// It keeps no state: `refresh` rebuilds it from the record, and the pin follows the pinned
// setting whenever it changes.

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "command/command_window.h"
#include "command/list/list_selection.h"
#include "design/menu.h"
#include "framework/app_context.h"
#include "framework/subscription.h"

class QHBoxLayout;
class QLabel;
class QToolButton;
class QPushButton;

namespace vorlamen::command {

class CommandHeader final : public QWidget {
    Q_OBJECT

  public:
    // `search` (the window's search field) moves into the header; the picker goes in
    // `picker_layer`, over the list.
    CommandHeader(framework::AppContext& context, CommandWindow& record, ListHost& host,
                  QLineEdit& search, QWidget& picker_layer, QWidget* parent = nullptr);

    void refresh();
    // Whether the window behind gives the header its backdrop (the list fades out beneath it);
    // without one the header paints the window's background, slightly see-through.
    void set_backdrop(bool backdrop);
    // The radius of the header's top corners: square in a standard frame, smaller in a tiny
    // window.
    [[nodiscard]] double top_corner_radius() const;

    // The picker's menu while it shows, else null.
    [[nodiscard]] design::menu::MenuView* picker() const;
    // The placeholder's text, and whether the filter hint shows beside it.
    [[nodiscard]] QString placeholder_text() const;
    [[nodiscard]] bool hint_shown() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild_chips();
    void rebuild_picker();
    // The pin's icon, tooltip and background for whether the window is pinned.
    void refresh_pin();
    void place_overlay();
    void place_picker();
    QWidget* chip(const QString& id, const QString& clear_id, const QString& sigil,
                  const QString& name, const QColor& background, std::function<void()> clear);

    framework::AppContext& context_;
    CommandWindow& record_;
    ListHost& host_;
    QLineEdit& search_;
    QWidget& picker_layer_;
    QHBoxLayout* row_ = nullptr;
    QWidget* chips_ = nullptr;
    QHBoxLayout* chips_row_ = nullptr;
    QWidget* overlay_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* scope_ = nullptr;
    QToolButton* pin_ = nullptr;
    QPointer<design::menu::MenuView> picker_;
    bool backdrop_ = true;
    // Whether the scope button was last styled for an open scope menu.
    std::optional<bool> scope_open_;
    // What the pin was last drawn with, so that a refresh with the same keeps its style sheet.
    struct PinLook {
        bool pinned = false;
        QColor ink;
        QColor background;
        qreal pixel_ratio = 1;
        int width = 0;
        QString tip;

        bool operator==(const PinLook&) const = default;
    };
    std::optional<PinLook> pin_look_;
    // What the chips were built for, so that a refresh with the same ones keeps them.
    std::optional<std::uint8_t> shown_kind_;
    std::vector<QString> shown_tags_;
    bool chips_built_ = false;
    framework::Subscription pinned_;
};

// The kind chip's and type picker's colour of `kind`: the palette's kind colours, the account
// item's being the seventh and Wi-Fi's the sixth.
[[nodiscard]] QColor chip_kind_color(const framework::AppGlobals& globals, std::uint8_t kind);

}  // namespace vorlamen::command
