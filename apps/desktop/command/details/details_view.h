#pragma once

// The details page on screen: the header slot (title over subtitle until the header lands), the
// notices, the "fields" list of rows with the tags and dates, and the footer of the selected
// row's buttons. It holds the controller by value, updates its widgets in place when the state
// changes (rows are added or removed only when their number does) and repaints only the code row
// on the ticker.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "command/details/details.h"
#include "command/details/field_row_widget.h"
#include "command/details/keepers_port.h"
#include "framework/app_globals.h"
#include "framework/foreground_task.h"
#include "framework/key_dispatcher.h"
#include "framework/keymap.h"
#include "framework/scheduler.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vorlamen::command::details {

class DetailsFooter;

// The places later parts of the page fill, in the page's child order: the header row (title over
// subtitle until it is filled), then, over everything, the sheets, the actions menu with the
// confirmations, and the keep dialog. The layers start hidden; whoever fills one shows it.
enum class DetailsSlot : std::uint8_t { Header, Sheets, Menu, KeepDialog };

class DetailsView final : public QWidget {
    Q_OBJECT
  public:
    DetailsView(const framework::AppGlobals& globals, framework::Scheduler& scheduler,
                DetailsSource source, DetailsHooks hooks, DetailsController::Emit send,
                FooterKeys keys = {}, QWidget* parent = nullptr);
    ~DetailsView() override;

    // Opens `id`; false (nothing shown) when it could not be read.
    [[nodiscard]] bool open_item(const vault::ItemId& id);
    // Rebuilds after a vault change; false when the item went.
    [[nodiscard]] bool refresh_item();
    // Brings the widgets in line with the state.
    void render();
    using QWidget::render;
    // Wipes revealed values and the code, as when the vault locks.
    void forget_secrets();
    // A key of the page; Declined goes on outwards.
    KeyAnswer press(DetailsKey key);
    // Takes the page's actions from `keys` in the key context "ItemDetails" ("ItemShare" while a
    // sheet or the keep dialog is open) and shows `keymap`'s keystrokes in the footer. Both must
    // outlive the view.
    void bind_keys(framework::KeyDispatcher& keys, const framework::Keymap& keymap);
    // Styles the page for a window with an opaque background (true, the default) or a
    // translucent one: selection colours, the list's bottom margin and the footer's fade.
    void set_opaque_backdrop(bool opaque);
    [[nodiscard]] bool opaque_backdrop() const noexcept { return opaque_; }

    [[nodiscard]] DetailsController& controller() noexcept { return controller_; }
    // The widget of `slot`: the header row, or a full-size layer laid over the page.
    [[nodiscard]] QWidget* slot(DetailsSlot slot) const noexcept;
    // What the backup state reaches: its render is `refresh_item`.
    [[nodiscard]] backup::DetailsPort& keepers_port() noexcept { return keepers_port_; }
    [[nodiscard]] const std::vector<FieldRowWidget*>& rows() const noexcept { return rows_; }
    // The ticker's repaints of the code row so far.
    [[nodiscard]] std::size_t code_repaints() const noexcept { return code_repaints_; }
    [[nodiscard]] const std::vector<FooterButton>& footer() const noexcept { return footer_; }
    // Runs `step` at the end of every render, after the page's own widgets: the parts that fill
    // the slots bring theirs in line there.
    void add_render_step(std::function<void()> step);
    // Runs `bind` with the dispatcher of `bind_keys`: at once when the keys are bound already,
    // else when they are. The parts that fill the slots take their own keys there.
    void add_key_step(std::function<void(framework::KeyDispatcher&)> bind);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void tick();
    // The footer over the list's bottom and the open sheets' backdrops over everything.
    void place_layers();
    void scroll_to_selected();
    void rebuild_notices();
    void rebuild_tags();

    const framework::AppGlobals& globals_;
    framework::Scheduler& scheduler_;
    DetailsController controller_;
    DetailsKeepersPort keepers_port_;
    FooterKeys keys_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* notices_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* rows_layout_ = nullptr;
    QVBoxLayout* column_layout_ = nullptr;
    bool opaque_ = true;
    QWidget* tags_ = nullptr;
    QLabel* dates_ = nullptr;
    DetailsFooter* footer_widget_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* sheets_layer_ = nullptr;
    QWidget* menu_layer_ = nullptr;
    QWidget* keep_dialog_layer_ = nullptr;
    QWidget* share_backdrop_ = nullptr;
    QWidget* keep_backdrop_ = nullptr;
    std::vector<FieldRowWidget*> rows_;
    std::vector<Notice> shown_notices_;
    std::vector<std::string> shown_tags_;
    std::vector<FooterButton> footer_;
    std::vector<std::function<void()>> render_steps_;
    framework::KeyDispatcher* keys_bound_ = nullptr;
    std::vector<std::function<void(framework::KeyDispatcher&)>> key_steps_;
    framework::ForegroundTask ticker_;
    std::size_t code_repaints_ = 0;
};

}  // namespace vorlamen::command::details
