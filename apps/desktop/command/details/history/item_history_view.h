#pragma once

// The item history on screen: the header with Back, the item's kind icon and its title, the rows of
// the current item, the server's versions and the previous passwords, the card of the selected row
// and the footer's Reveal and primary buttons. The view holds the `ItemHistory` and draws it
// again after each of its operations; keys arrive as actions in the "ItemHistory" context.

#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/details/history/item_history.h"
#include "design/fade.h"
#include "framework/app_globals.h"
#include "framework/key_dispatcher.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vorlamen::command::details {

class ItemHistoryView final : public QWidget {
  public:
    // `services` lacks `render` and `scroll_to_row`, which the view fills. `site_picture`, the
    // opener's decoded site icon, is drawn in the header's kind icon.
    ItemHistoryView(const framework::AppGlobals& globals, vault::Item current, bool can_restore,
                    bool fetching, HistoryServices services, std::optional<QImage> site_picture,
                    QWidget* parent = nullptr);

    [[nodiscard]] ItemHistory& history() noexcept { return *history_; }
    // The 72 px header, where a press moves the window.
    [[nodiscard]] QWidget* header() const noexcept { return header_; }
    // The footer laid over the bottom of the body.
    [[nodiscard]] QWidget* footer() const noexcept { return footer_; }
    // Over a see-through window the footer fades the body out beneath it; over an opaque one it
    // has no background.
    void set_opaque_backdrop(bool opaque);
    void bind_keys(framework::KeyDispatcher& keys);
    void render();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* row_widget(std::size_t index, const HistoryRow& row);
    void render_card(const HistoryRow& row);

    const framework::AppGlobals& globals_;
    std::unique_ptr<ItemHistory> history_;
    QWidget* header_;
    QLabel* subtitle_;
    QScrollArea* rows_area_;
    QVBoxLayout* rows_;
    QScrollArea* card_area_;
    QVBoxLayout* card_;
    QWidget* body_;
    QWidget* empty_;
    design::FadeArea* footer_;
    QPushButton* reveal_;
    QPushButton* primary_;
    std::vector<QWidget*> row_widgets_;
};

}  // namespace vorlamen::command::details
